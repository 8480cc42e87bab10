#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace hv {

using StringMap = QMap<QString, QString>;

// The user defaults: one thin wrapper over QSettings that reads leniently. The INI format loses
// value kinds (numbers and booleans come back as strings, a one-element list as a single string),
// so each reader accepts the forms a value can take on the way back and treats anything else as absent.
//
// Qt reads the file and Qt writes its text, but never over the file itself: Qt 6.4's writer renames
// a partial file over the old one when the disk is full, and says nothing. A save has Qt write the
// whole text beside the file, checks it is all there, and puts it in place through the project's
// atomic writer; a failed save leaves the old file as it was, is told through SettingsEvents, and the
// next change or sync() tries again. The values of the file are shared by every Settings in the
// process and read again when the file changes under them.
class Settings
{
public:
    Settings();
    ~Settings(); // writes what is not written yet, when this one changed something

    bool contains(const QString &key) const;
    // A group goes with its keys.
    void remove(const QString &key);
    // Writes what is not written yet; the failure text, or empty.
    QString sync();
    QStringList allKeys() const;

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

    // The stored value as QSettings gives it, invalid when absent.
    QVariant value(const QString &key) const;
    void setValue(const QString &key, const QVariant &value);

    // The file the settings live in, where the user fills in what has no field in the windows.
    static QString fileName();

private:
    // Whether key is stored, and its value into *value when given.
    bool lookup(const QString &key, QVariant *value) const;

    bool m_changed = false; // this one changed a value: its end writes, as QSettings' did
};

// Where a failed save of the settings is told: the windows and the release side show it.
class SettingsEvents : public QObject
{
    Q_OBJECT
public:
    static SettingsEvents &instance();

Q_SIGNALS:
    // repeated: the save before this one failed too.
    void saveFailed(const QString &reason, bool repeated);
};

} // namespace hv
