#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <optional>

// Strict JSON field readers for the stored records: a present key of the wrong type is an error,
// absent and null are both "absent".
namespace hv::json {

class DecodeError : public std::runtime_error
{
public:
    explicit DecodeError(const QString &what) : std::runtime_error(what.toStdString()) {}
};

// A JSON number that is a whole number within the exactly representable range, else nullopt.
std::optional<qint64> integerOf(const QJsonValue &v);

// ISO 8601 in whole seconds: "2025-01-31T08:05:09Z" or with a numeric offset. Fractions are refused.
std::optional<QDateTime> parseIsoDate(const QString &text);
QString formatIsoDate(const QDateTime &date);

bool isAbsent(const QJsonObject &o, const QString &key);

QString requiredString(const QJsonObject &o, const QString &key);
QDateTime requiredDate(const QJsonObject &o, const QString &key);
QStringList requiredStringList(const QJsonObject &o, const QString &key);
bool requiredBool(const QJsonObject &o, const QString &key);
qint64 requiredInt(const QJsonObject &o, const QString &key);

std::optional<QString> optString(const QJsonObject &o, const QString &key);
std::optional<bool> optBool(const QJsonObject &o, const QString &key);
std::optional<qint64> optInt(const QJsonObject &o, const QString &key);
std::optional<double> optDouble(const QJsonObject &o, const QString &key);
std::optional<QDateTime> optDate(const QJsonObject &o, const QString &key);
std::optional<QStringList> optStringList(const QJsonObject &o, const QString &key);
std::optional<QList<qint64>> optIntList(const QJsonObject &o, const QString &key);
std::optional<QMap<QString, QString>> optStringMap(const QJsonObject &o, const QString &key);

// Readers of one present, non-null value; key names the field in the error.
QString asString(const QJsonValue &v, const QString &key);
bool asBool(const QJsonValue &v, const QString &key);
qint64 asInt(const QJsonValue &v, const QString &key);
QDateTime asDate(const QJsonValue &v, const QString &key);
QStringList asStringList(const QJsonValue &v, const QString &key);
QList<qint64> asIntList(const QJsonValue &v, const QString &key);
QMap<QString, QString> asStringMap(const QJsonValue &v, const QString &key);

void put(QJsonObject &o, const QString &key, const std::optional<QString> &v);
void put(QJsonObject &o, const QString &key, const std::optional<bool> &v);
void put(QJsonObject &o, const QString &key, const std::optional<qint64> &v);
void put(QJsonObject &o, const QString &key, const std::optional<double> &v);
void put(QJsonObject &o, const QString &key, const std::optional<QDateTime> &v);
void put(QJsonObject &o, const QString &key, const std::optional<QStringList> &v);
void put(QJsonObject &o, const QString &key, const std::optional<QList<qint64>> &v);
void put(QJsonObject &o, const QString &key, const std::optional<QMap<QString, QString>> &v);
QJsonArray toArray(const QStringList &list);

// A page script's list of records: the array when every element is an object whose every value is
// a text, else the empty array (a mixed list is read as nothing, not in part).
QJsonArray textObjects(const std::optional<QJsonValue> &value);

// The one atomic writer (AtomicWrite.cpp): synced, renamed over the file. Returns an error text or empty.
// ownerOnly: the file is mode 0600 whatever the umask; otherwise an older file's mode is kept.
QString writeAtomically(const QString &path, const QByteArray &data, bool ownerOnly = false);

// Keeps a file that exists but cannot be read or decoded aside before it would be overwritten;
// returns the backup's path, or empty when nothing was copied.
QString keepUnreadableAside(const QString &path);
// Copies a file aside under the same kind of name and leaves it in place; returns the copy's path,
// or empty when nothing was copied. A copy kept aside earlier with the same content is not made
// again: its path is returned.
QString copyAside(const QString &path);
// Keeps bytes that stood for path's content aside under the same kind of name, or returns the
// earlier copy that holds them.
QString keepBytesAside(const QString &path, const QByteArray &bytes);

} // namespace hv::json
