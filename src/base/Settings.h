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
    ~Settings();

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

    // The stored value as QSettings gives it, invalid when absent.
    QVariant value(const QString &key) const;
    void setValue(const QString &key, const QVariant &value);

    // QSettings itself, past the start-up snapshot (see beginDeferredRead()).
    QSettings &raw() { return real(); }
    // The file the settings live in, where the user fills in what has no field in the windows.
    QString fileName() const { return real().fileName(); }

    // Start-up. QSettings decodes a whole section of the file on the first read of any key in it, and
    // the main section holds the used-topic history, one entry per song. Until endDeferredRead(),
    // every other key is read from a snapshot of the file without the line of deferredKey, and a
    // Settings opens the file itself only to write or to read deferredKey (which waits for the whole
    // file). Reads the file; meant for a worker. False, and nothing deferred, when the file holds no
    // such line in the form QSettings writes, or other settings files could fill in absent keys.
    static bool beginDeferredRead(const QString &deferredKey);
    // Decodes the whole file into QSettings' shared cache, kept until endDeferredRead(); for a worker.
    static void decodeDeferred();
    // Back to reading the file itself; keeper holds the file's decoded form from here on.
    static void endDeferredRead(Settings &keeper);
    static bool readIsDeferred();

private:
    // Whether key is stored, and its value into *value when given.
    bool lookup(const QString &key, QVariant *value) const;
    QSettings &real() const;

    mutable std::unique_ptr<QSettings> m_settings; // opened on first use: see beginDeferredRead()
};

} // namespace hv
