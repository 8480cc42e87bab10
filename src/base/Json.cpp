/*
 * Turns members of stored JSON objects into typed values and back, and keeps damaged files aside.
 * A read runs from a required or opt reader through the shared optional template to a reader of
 * one value, which checks the type and throws DecodeError naming the field; a number is never
 * taken from a text, nor a text from a number. Writing goes back through put, which leaves an
 * unset value out, so absent stays absent across a round trip. Dates travel as UTC text in whole
 * seconds. The functions at the end share one naming scheme, by which an earlier copy is found
 * again.
 */
#include "base/Json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <cmath>
#include <cstdio>

namespace hv::json {

// Hand-written: the records file holds several dates per record and is read whole at start.
std::optional<QDateTime> parseIsoDate(const QString &text)
{
    const qsizetype n = text.size();
    // The length picks the form: 20 for a closing Z, 24 for an offset like +0800, 25 for +08:00.
    // It also keeps every fixed index below inside the text. Three fraction digits and a Z make 24
    // characters too; that text fails at index 19, where a point stands instead of a sign.
    if (n != 20 && n != 24 && n != 25)
        return std::nullopt;
    // Gives -1 at the first character that is not an ASCII digit, so a sign or a space inside a
    // field is refused. At most four digits are asked for, so the value cannot overflow.
    auto digits = [&](qsizetype at, qsizetype count) -> int {
        int value = 0;
        for (qsizetype i = at; i < at + count; ++i) {
            const QChar c = text[i];
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c.unicode() - u'0');
        }
        return value;
    };
    if (text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':' || text[16] != u':')
        return std::nullopt;
    const int y = digits(0, 4), mo = digits(5, 2), d = digits(8, 2);
    const int h = digits(11, 2), mi = digits(14, 2), sec = digits(17, 2);
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || sec < 0)
        return std::nullopt;
    int offset = 0;
    if (n == 20) {
        if (text[19] != u'Z')
            return std::nullopt;
    } else {
        const QChar sign = text[19];
        if (sign != u'+' && sign != u'-')
            return std::nullopt;
        const bool colon = n == 25;
        if (colon && text[22] != u':')
            return std::nullopt;
        const int oh = digits(20, 2), om = digits(colon ? 23 : 22, 2);
        if (oh < 0 || om < 0)
            return std::nullopt;
        // The total may reach 18 hours either way: +18:00 passes, +18:01 does not.
        if (om > 59 || oh * 60 + om > 18 * 60)
            return std::nullopt;
        // UTC is local time minus the offset, hence the negation further down: 08:05:09+08:00
        // gives 28800 here and ends as 00:05:09Z.
        offset = (oh * 3600 + om * 60) * (sign == u'-' ? -1 : 1);
    }
    const QDate date(y, mo, d);
    const QTime time(h, mi, sec);
    // Catches what the digit checks let through, such as 30 February, hour 24 or second 60.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Only what the writer can write back: four-digit years of the common era, in UTC.
    const QDateTime utc = QDateTime(date, time, Qt::UTC).addSecs(-offset);
    // Tested after the shift, because the offset can carry an edge date out of range:
    // 9999-12-31T23:00:00-02:00 lands in the year 10000.
    if (utc.date().year() < 1 || utc.date().year() > 9999)
        return std::nullopt;
    return utc;
}

// Converts to UTC before taking the parts, so the fixed Z holds for a date given in another zone.
// Milliseconds are cut off, not rounded: 08:05:09.900 becomes 08:05:09Z. With a four-digit year
// the text has 20 characters, the shortest form parseIsoDate takes.
QString formatIsoDate(const QDateTime &date)
{
    const QDateTime utc = date.toUTC();
    int y = 0, mo = 0, d = 0;
    utc.date().getDate(&y, &mo, &d);
    const QTime t = utc.time();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", y, mo, d, t.hour(), t.minute(), t.second());
    return QString::fromLatin1(buffer);
}

// An empty text, an empty array, zero and false all count as present. The test must agree with the
// one in the optional template, since the required readers rely on both giving the same verdict.
bool isAbsent(const QJsonObject &o, const QString &key)
{
    const auto it = o.constFind(key);
    return it == o.constEnd() || it->isNull() || it->isUndefined();
}

static DecodeError wrongType(const QString &key) { return DecodeError(QStringLiteral("字段类型不符：") + key); }
static DecodeError missing(const QString &key) { return DecodeError(QStringLiteral("缺少字段：") + key); }

// The absence test makes the dereference valid: past it, optString either holds a value or has
// thrown for a wrong type. The other required readers work the same way.
QString requiredString(const QJsonObject &o, const QString &key)
{
    if (isAbsent(o, key))
        throw missing(key);
    return *optString(o, key);
}

QDateTime requiredDate(const QJsonObject &o, const QString &key)
{
    if (isAbsent(o, key))
        throw missing(key);
    return *optDate(o, key);
}

QStringList requiredStringList(const QJsonObject &o, const QString &key)
{
    if (isAbsent(o, key))
        throw missing(key);
    return *optStringList(o, key);
}

bool requiredBool(const QJsonObject &o, const QString &key)
{
    if (isAbsent(o, key))
        throw missing(key);
    return *optBool(o, key);
}

qint64 requiredInt(const QJsonObject &o, const QString &key)
{
    if (isAbsent(o, key))
        throw missing(key);
    return *optInt(o, key);
}

QString asString(const QJsonValue &v, const QString &key)
{
    if (!v.isString())
        throw wrongType(key);
    return v.toString();
}

bool asBool(const QJsonValue &v, const QString &key)
{
    if (!v.isBool())
        throw wrongType(key);
    return v.toBool();
}

std::optional<qint64> integerOf(const QJsonValue &v)
{
    if (!v.isDouble())
        return std::nullopt;
    // NaN differs from its own floor and fails the first test; infinity equals its floor and is
    // stopped by the second. The bound 9.0e15 lies a little under 2^53, which is 9007199254740992.
    // So 3.0 gives 3, and 3.5 gives nullopt.
    const double d = v.toDouble();
    // beyond 2^53 a double no longer names one integer, and the cast would be undefined
    if (d != std::floor(d) || std::abs(d) > 9.0e15)
        return std::nullopt;
    return qint64(d);
}

qint64 asInt(const QJsonValue &v, const QString &key)
{
    const auto n = integerOf(v);
    if (!n)
        throw wrongType(key);
    return *n;
}

// Two failures get different messages: a value that is not a text is a wrong type, while a text
// that parseIsoDate refuses is a bad date format.
QDateTime asDate(const QJsonValue &v, const QString &key)
{
    if (!v.isString())
        throw wrongType(key);
    const auto d = parseIsoDate(v.toString());
    if (!d)
        throw DecodeError(QStringLiteral("日期格式不符：") + key);
    return *d;
}

// One element that is not a text fails the whole list, so a caller never gets part of it. An empty
// array gives an empty list.
QStringList asStringList(const QJsonValue &v, const QString &key)
{
    if (!v.isArray())
        throw wrongType(key);
    QStringList out;
    const QJsonArray array = v.toArray();
    out.reserve(array.size());
    for (const QJsonValue &e : array) {
        if (!e.isString())
            throw wrongType(key);
        out << e.toString();
    }
    return out;
}

// Each element must pass asInt, so a single fraction fails the list. The error names the list's
// key, not the element's position.
QList<qint64> asIntList(const QJsonValue &v, const QString &key)
{
    if (!v.isArray())
        throw wrongType(key);
    QList<qint64> out;
    for (const QJsonValue &e : v.toArray())
        out << asInt(e, key);
    return out;
}

// The error for a bad value names the map's own field, not the inner key it was found under.
QMap<QString, QString> asStringMap(const QJsonValue &v, const QString &key)
{
    if (!v.isObject())
        throw wrongType(key);
    QMap<QString, QString> out;
    const QJsonObject obj = v.toObject();
    for (auto it = obj.begin(); it != obj.end(); ++it)
        out.insert(it.key(), asString(it.value(), key));
    return out;
}

// The one place where absent and null become nullopt for the opt readers. With one lookup it finds
// the value and hands it to read, whose DecodeError passes through to the caller.
template<typename T, typename F>
static std::optional<T> optional(const QJsonObject &o, const QString &key, F read)
{
    const auto it = o.constFind(key);
    if (it == o.constEnd() || it->isNull() || it->isUndefined())
        return std::nullopt;
    return read(*it, key);
}

std::optional<QString> optString(const QJsonObject &o, const QString &key) { return optional<QString>(o, key, asString); }
std::optional<bool> optBool(const QJsonObject &o, const QString &key) { return optional<bool>(o, key, asBool); }
std::optional<qint64> optInt(const QJsonObject &o, const QString &key) { return optional<qint64>(o, key, asInt); }
// Takes fractions and large numbers alike, without the whole-number and range tests of asInt.
std::optional<double> optDouble(const QJsonObject &o, const QString &key)
{
    return optional<double>(o, key, [](const QJsonValue &v, const QString &k) {
        if (!v.isDouble())
            throw wrongType(k);
        return v.toDouble();
    });
}
std::optional<QDateTime> optDate(const QJsonObject &o, const QString &key) { return optional<QDateTime>(o, key, asDate); }
std::optional<QStringList> optStringList(const QJsonObject &o, const QString &key)
{
    return optional<QStringList>(o, key, asStringList);
}
std::optional<QList<qint64>> optIntList(const QJsonObject &o, const QString &key)
{
    return optional<QList<qint64>>(o, key, asIntList);
}
std::optional<QMap<QString, QString>> optStringMap(const QJsonObject &o, const QString &key)
{
    return optional<QMap<QString, QString>>(o, key, asStringMap);
}

// An unset value leaves the object untouched: a key already in it keeps its old value and is not
// removed. The same holds for the other overloads.
void put(QJsonObject &o, const QString &key, const std::optional<QString> &v)
{
    if (v)
        o.insert(key, *v);
}
void put(QJsonObject &o, const QString &key, const std::optional<bool> &v)
{
    if (v)
        o.insert(key, *v);
}
void put(QJsonObject &o, const QString &key, const std::optional<qint64> &v)
{
    if (v)
        o.insert(key, *v);
}
void put(QJsonObject &o, const QString &key, const std::optional<double> &v)
{
    if (v)
        o.insert(key, *v);
}
void put(QJsonObject &o, const QString &key, const std::optional<QDateTime> &v)
{
    if (v)
        o.insert(key, formatIsoDate(*v));
}
// A list that is set but empty is written as [], so it reads back as empty and not as absent.
void put(QJsonObject &o, const QString &key, const std::optional<QStringList> &v)
{
    if (v)
        o.insert(key, toArray(*v));
}
void put(QJsonObject &o, const QString &key, const std::optional<QList<qint64>> &v)
{
    if (!v)
        return;
    QJsonArray a;
    for (qint64 n : *v)
        a.append(n);
    o.insert(key, a);
}
void put(QJsonObject &o, const QString &key, const std::optional<QMap<QString, QString>> &v)
{
    if (!v)
        return;
    QJsonObject m;
    for (auto it = v->begin(); it != v->end(); ++it)
        m.insert(it.key(), it.value());
    o.insert(key, m);
}

QJsonArray toArray(const QStringList &list)
{
    QJsonArray a;
    for (const QString &s : list)
        a.append(s);
    return a;
}

// An object without members passes, as it holds no value of another type. A missing value, a value
// that is no array and a mixed list all give the same empty result.
QJsonArray textObjects(const std::optional<QJsonValue> &value)
{
    if (!value || !value->isArray())
        return {};
    const QJsonArray array = value->toArray();
    for (const QJsonValue &entry : array) {
        if (!entry.isObject())
            return {};
        const QJsonObject o = entry.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!it.value().isString())
                return {};
    }
    return array;
}

namespace {
// Used both to build the names and to search for them; the two must match or earlier copies are no
// longer found.
const QString asideMarker = QStringLiteral(".无法读取-");

// Puts the copy beside the original and keeps its last suffix: records.json gets the marker and
// 20250131-080509 before .json. If that name is taken within the same second, -2 is added, then
// -3, until a free one is found.
QString asidePath(const QFileInfo &info)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = info.dir().filePath(info.completeBaseName() + asideMarker + stamp + u'.' + info.suffix());
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = info.dir().filePath(info.completeBaseName() + asideMarker + stamp + u'-' + QString::number(n) + u'.'
                                     + info.suffix());
    return target;
}

// A copy kept aside earlier that holds exactly these bytes: the same damage found again at a later
// start is not copied again.
QString asideHolding(const QFileInfo &info, const QByteArray &bytes)
{
    // The star covers the time stamp and a possible counter. Hidden files are listed too, because
    // the copy of a file whose name starts with a dot is itself hidden.
    const QString pattern = info.completeBaseName() + asideMarker + u'*' + u'.' + info.suffix();
    const QFileInfoList copies = info.dir().entryInfoList({pattern}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &copy : copies) {
        // Comparing sizes first spares reading copies that cannot match.
        if (copy.isSymLink() || copy.size() != bytes.size())
            continue;
        QFile file(copy.filePath());
        if (file.open(QIODevice::ReadOnly) && file.readAll() == bytes)
            return copy.filePath();
    }
    return {};
}
} // namespace

QString copyAside(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // Looked up before a new name is made, so repeated calls on unchanged content add no further
    // files.
    if (const QString earlier = asideHolding(info, bytes); !earlier.isEmpty())
        return earlier;
    const QString target = asidePath(info);
    return QFile::copy(path, target) ? target : QString();
}

// Works from bytes in memory, so path itself need not exist; its folder is made when missing.
// writeAtomically reports success as an empty text, so the test reads the other way round from the
// copy in copyAside.
QString keepBytesAside(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return {};
    if (const QString earlier = asideHolding(info, bytes); !earlier.isEmpty())
        return earlier;
    const QString target = asidePath(info);
    return writeAtomically(target, bytes).isEmpty() ? target : QString();
}

// After a copy the original stays at path; after the rename path is free. An empty result can mean
// that there was no file or that both attempts failed.
QString keepUnreadableAside(const QString &path)
{
    if (!QFileInfo::exists(path))
        return {};
    if (const QString copy = copyAside(path); !copy.isEmpty())
        return copy;
    // What cannot be read cannot be copied: move it aside instead, so nothing overwrites it.
    const QString target = asidePath(QFileInfo(path));
    return QFile::rename(path, target) ? target : QString();
}

} // namespace hv::json
