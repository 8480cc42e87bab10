#pragma once

#include <QByteArray>
#include <QMap>
#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

namespace hv {

using StringMap = QMap<QString, QString>;

// The user defaults: one thin wrapper over QSettings that reads leniently. The INI format loses
// value kinds (numbers and booleans come back as strings, a one-element list as a single string),
// so each reader accepts the forms a value can take on the way back and treats anything else as absent.
class Settings
{
public:
    Settings();

    bool contains(const QString &key) const;
    void remove(const QString &key);
    void sync();

    std::optional<QString> string(const QString &key) const;
    QString string(const QString &key, const QString &fallback) const { return string(key).value_or(fallback); }
    std::optional<qint64> integer(const QString &key) const;
    std::optional<double> number(const QString &key) const;
    std::optional<bool> boolean(const QString &key) const;
    std::optional<QStringList> stringList(const QString &key) const;
    std::optional<StringMap> stringMap(const QString &key) const;
    std::optional<QByteArray> data(const QString &key) const;
    // The stored value as it stands, whatever its kind, for keeping a value that does not decode:
    // lists and maps as JSON, anything else as its text.
    QByteArray storedForm(const QString &key) const;

    void setString(const QString &key, const QString &value);
    void setInteger(const QString &key, qint64 value);
    void setNumber(const QString &key, double value);
    void setBoolean(const QString &key, bool value);
    void setStringList(const QString &key, const QStringList &value);
    void setStringMap(const QString &key, const StringMap &value);
    void setData(const QString &key, const QByteArray &value);

    QSettings &raw() { return *m_settings; }
    // The file the settings live in, where the user fills in what has no field in the windows.
    QString fileName() const { return m_settings->fileName(); }

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace hv
