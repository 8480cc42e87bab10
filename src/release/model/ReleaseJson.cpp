/*
 * Converts release record fields to and from JSON. The opt readers turn an absent key into nullopt
 * and hand the rest to the matching as reader, which throws json::DecodeError on a wrong type. The
 * put writers leave the object untouched for nullopt, so an absent field stays absent over a round
 * trip.
 */
#include "release/model/ReleaseJson.h"
#include "base/Json.h"

#include <QJsonArray>
#include <QTimeZone>
#include <cmath>

namespace hv::releasejson {

namespace {
const QDateTime &referenceDate()
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return reference;
}

json::DecodeError wrongType(const QString &key) { return json::DecodeError(QStringLiteral("字段类型不符：") + key); }
} // namespace

// Dates before the reference come out negative; 2001-01-02 00:00:01.5 UTC gives 86401.5.
double secondsSinceReference(const QDateTime &date)
{
    return double(referenceDate().msecsTo(date)) / 1000.0;
}

// Rounds to the nearest millisecond, because a decimal fraction times 1000 can land just under the
// whole number and truncation would lose a millisecond.
QDateTime dateFromReference(double seconds)
{
    return referenceDate().addMSecs(std::llround(seconds * 1000.0));
}

// Rejects non-finite numbers as well as other types, since they have no meaningful rounding to
// milliseconds.
QDateTime asDate(const QJsonValue &v, const QString &key)
{
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        throw wrongType(key);
    return dateFromReference(v.toDouble());
}

std::optional<QDateTime> optDate(const QJsonObject &o, const QString &key)
{
    if (json::isAbsent(o, key))
        return std::nullopt;
    return asDate(o.value(key), key);
}

void putDate(QJsonObject &o, const QString &key, const std::optional<QDateTime> &v)
{
    if (v)
        o.insert(key, secondsSinceReference(*v));
}

std::optional<QList<FanqieMusician>> optMusicians(const QJsonObject &o, const QString &key)
{
    if (json::isAbsent(o, key))
        return std::nullopt;
    return asMusicians(o.value(key), key);
}

// One element that is not an object fails the whole list, so a partial list is never returned.
QList<FanqieMusician> asMusicians(const QJsonValue &v, const QString &key)
{
    if (!v.isArray())
        throw wrongType(key);
    QList<FanqieMusician> out;
    for (const QJsonValue &e : v.toArray()) {
        if (!e.isObject())
            throw wrongType(key);
        out.append(FanqieMusician::fromJson(e.toObject()));
    }
    return out;
}

// An empty list is still written, as [], which keeps it distinct from an absent one.
void putMusicians(QJsonObject &o, const QString &key, const std::optional<QList<FanqieMusician>> &v)
{
    if (!v)
        return;
    QJsonArray array;
    for (const FanqieMusician &m : *v)
        array.append(m.toJson());
    o.insert(key, array);
}

std::optional<QMap<QString, QStringList>> optStringListMap(const QJsonObject &o, const QString &key)
{
    if (json::isAbsent(o, key))
        return std::nullopt;
    return asStringListMap(o.value(key), key);
}

// Errors inside an entry are reported under the outer field's key, not the entry's own.
QMap<QString, QStringList> asStringListMap(const QJsonValue &v, const QString &key)
{
    if (!v.isObject())
        throw wrongType(key);
    QMap<QString, QStringList> out;
    const QJsonObject map = v.toObject();
    for (auto it = map.begin(); it != map.end(); ++it)
        out.insert(it.key(), json::asStringList(it.value(), key));
    return out;
}

void putStringListMap(QJsonObject &o, const QString &key, const std::optional<QMap<QString, QStringList>> &v)
{
    if (!v)
        return;
    QJsonObject map;
    for (auto it = v->begin(); it != v->end(); ++it)
        map.insert(it.key(), json::toArray(it.value()));
    o.insert(key, map);
}

std::optional<QJsonObject> optObject(const QJsonObject &o, const QString &key)
{
    if (json::isAbsent(o, key))
        return std::nullopt;
    return asObject(o.value(key), key);
}

QJsonObject asObject(const QJsonValue &v, const QString &key)
{
    if (!v.isObject())
        throw wrongType(key);
    return v.toObject();
}

} // namespace hv::releasejson
