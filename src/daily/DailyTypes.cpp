/*
 * Turns daily plans and runs into stored JSON and back. On the way in, a whole array is parsed,
 * its objects go one by one to their type's fromJson, and a DecodeError from a field helper drops
 * that one record and counts it. On the way out, toJsonBytes writes a record key by key and
 * encodeEach joins the results into an array. The two directions are tied together by the key
 * strings alone, so a key changed in one must change in the other. No state is kept between calls.
 */
#include "daily/DailyTypes.h"
#include "base/Json.h"
#include "base/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace hv {

using namespace json;

namespace {

// 2001-01-01 00:00:00 UTC in milliseconds since 1970.
constexpr qint64 referenceEpochMs = 978307200000LL;

using W = ObjectWriter;
using L = QLatin1StringView;

QByteArray value(const QJsonValue &v) { return compactText(v); }
QByteArray date(const QDateTime &d) { return value(referenceSeconds(d)); }
QByteArray song(const ReferenceSong &s)
{
    W w;
    w.string(L("mid"), s.mid);
    w.string(L("title"), s.title);
    w.string(L("artist"), s.artist);
    return w.finish();
}
// Joins fragments that write has already turned into JSON. Nothing is escaped or checked here, so
// write must return one complete value. An empty list gives "[]", and items written as 1 and 2
// give "[1,2]".
template<typename T, typename F>
QByteArray list(const QList<T> &items, F write)
{
    QByteArray out = "[";
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i)
            out += ',';
        out += write(items[i]);
    }
    return out + ']';
}
QByteArray songs(const QList<ReferenceSong> &s) { return list(s, song); }
QByteArray musicians(const QList<FanqieMusician> &m)
{
    return list(m, [](const FanqieMusician &x) { return value(x.toJson()); });
}
QByteArray counts(const QMap<QString, qint64> &map)
{
    QJsonObject o;
    for (auto it = map.begin(); it != map.end(); ++it)
        o.insert(it.key(), it.value());
    return value(o);
}

QDateTime asReferenceDate(const QJsonValue &v, const QString &key)
{
    if (!v.isDouble())
        throw DecodeError(QStringLiteral("字段类型不符：") + key);
    const QDateTime d = fromReferenceSeconds(v.toDouble());
    // fromReferenceSeconds signals a number it cannot use with an invalid date; turning that into
    // a DecodeError makes it fail like a field of the wrong type.
    if (!d.isValid())
        throw DecodeError(QStringLiteral("日期格式不符：") + key);
    return d;
}
QDateTime requiredReferenceDate(const QJsonObject &o, const QString &key)
{
    if (isAbsent(o, key))
        throw DecodeError(QStringLiteral("缺少字段：") + key);
    return asReferenceDate(o.value(key), key);
}
// Absence is the one case that gives nullopt. A value that is present but malformed still throws,
// so a bad optional date costs the whole record, just as a bad required one does.
std::optional<QDateTime> optReferenceDate(const QJsonObject &o, const QString &key)
{
    if (isAbsent(o, key))
        return std::nullopt;
    return asReferenceDate(o.value(key), key);
}

// key is the name of the list the song sits in; it is used here only for the error text.
ReferenceSong songFromJson(const QJsonValue &v, const QString &key)
{
    if (!v.isObject())
        throw DecodeError(QStringLiteral("字段类型不符：") + key);
    const QJsonObject o = v.toObject();
    // The values are passed by position, so mid, title and artist must stay in the order
    // ReferenceSong expects.
    return {requiredString(o, QStringLiteral("mid")), requiredString(o, QStringLiteral("title")),
            requiredString(o, QStringLiteral("artist"))};
}
QList<ReferenceSong> asSongs(const QJsonValue &v, const QString &key)
{
    if (!v.isArray())
        throw DecodeError(QStringLiteral("字段类型不符：") + key);
    QList<ReferenceSong> out;
    // A bad element throws out of the loop and fails the whole list. Skipping single elements
    // happens only at record level, in decodeEach.
    for (const QJsonValue &e : v.toArray())
        out.append(songFromJson(e, key));
    return out;
}
// A stored empty array gives an optional holding an empty list, which is not the same as nullopt:
// the two compare unequal and are written back differently.
std::optional<QList<ReferenceSong>> optSongs(const QJsonObject &o, const QString &key)
{
    if (isAbsent(o, key))
        return std::nullopt;
    return asSongs(o.value(key), key);
}
std::optional<QList<FanqieMusician>> optMusicians(const QJsonObject &o, const QString &key)
{
    if (isAbsent(o, key))
        return std::nullopt;
    const QJsonValue v = o.value(key);
    if (!v.isArray())
        throw DecodeError(QStringLiteral("字段类型不符：") + key);
    QList<FanqieMusician> out;
    for (const QJsonValue &e : v.toArray()) {
        if (!e.isObject())
            throw DecodeError(QStringLiteral("字段类型不符：") + key);
        out.append(FanqieMusician::fromJson(e.toObject()));
    }
    return out;
}
std::optional<QMap<QString, qint64>> optCounts(const QJsonObject &o, const QString &key)
{
    if (isAbsent(o, key))
        return std::nullopt;
    const QJsonValue v = o.value(key);
    if (!v.isObject())
        throw DecodeError(QStringLiteral("字段类型不符：") + key);
    QMap<QString, qint64> out;
    const QJsonObject map = v.toObject();
    // Errors are reported under the name of the outer field, not under the entry's own key,
    // because key is what asInt receives.
    for (auto it = map.begin(); it != map.end(); ++it)
        out.insert(it.key(), asInt(it.value(), key));
    return out;
}

// Keeps two kinds of failure apart. If the bytes are no JSON array, unreadable is set and items
// stays empty; this includes empty input. If single elements fail, they only raise skipped. Five
// elements, of which one is a number and one lacks a required id, give three items in their stored
// order, skipped = 2 and unreadable = false.
template<typename T>
DecodedList<T> decodeEach(const QByteArray &data)
{
    DecodedList<T> out;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        out.unreadable = true;
        return out;
    }
    for (const QJsonValue &v : doc.array()) {
        // The try sits inside the loop so that one failure does not end the decoding. Other
        // exception types are not caught and leave the function.
        try {
            if (!v.isObject())
                throw DecodeError(QStringLiteral("不是对象"));
            // append runs only after fromJson has returned, so a half-filled record never gets
            // into items.
            out.items.append(T::fromJson(v.toObject()));
        } catch (const DecodeError &) {
            ++out.skipped;
        }
    }
    return out;
}

// Writes exactly the items given. Elements that decodeEach skipped are not among them, so saving a
// decoded list over its source drops those elements for good.
template<typename T>
QByteArray encodeEach(const QList<T> &items)
{
    return list(items, [](const T &x) { return x.toJsonBytes(); });
}

} // namespace

// The subtraction is done in whole milliseconds before the division, which keeps the fraction
// exact to the millisecond. 2001-01-01 00:00:01.500 UTC is 978307201500 ms, less the epoch 1500,
// which gives 1.5. Earlier dates give negative numbers.
double referenceSeconds(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch() - referenceEpochMs) / 1000.0;
}

// Inverse of referenceSeconds, with the result in UTC. Returns an invalid date for a number that
// is not finite or is too large.
QDateTime fromReferenceSeconds(double seconds)
{
    // Rounding is needed because decimal fractions are inexact in binary: 1.005 * 1000.0 is
    // slightly below 1005, and a plain cast would cut it to 1004 and lose a millisecond.
    const double ms = std::round(seconds * 1000.0);
    // Must come before the cast, since converting NaN, infinity or an oversized double to qint64
    // is undefined. The limit also leaves ample room for adding the epoch without overflow.
    if (!std::isfinite(ms) || std::fabs(ms) > 1e15) // far outside any date a run can carry
        return {};
    return QDateTime::fromMSecsSinceEpoch(qint64(ms) + referenceEpochMs, Qt::UTC);
}

DailyMusicPlan DailyMusicPlan::fromJson(const QJsonObject &o)
{
    DailyMusicPlan p;
    p.id = requiredString(o, QStringLiteral("id"));
    p.name = requiredString(o, QStringLiteral("name"));
    p.accountID = requiredString(o, QStringLiteral("accountID"));
    p.musicianID = requiredString(o, QStringLiteral("musicianID"));
    p.musicianName = requiredString(o, QStringLiteral("musicianName"));
    // The list has no required-helper of its own, so absence is checked here; otherwise asSongs
    // would report a missing list as one of the wrong type.
    if (isAbsent(o, QStringLiteral("references")))
        throw DecodeError(QStringLiteral("缺少字段：references"));
    p.references = asSongs(o.value(u"references"), QStringLiteral("references"));
    p.mode = requiredString(o, QStringLiteral("mode"));
    p.style = requiredString(o, QStringLiteral("style"));
    p.outputFolder = requiredString(o, QStringLiteral("outputFolder"));
    p.halvoraEmail = requiredString(o, QStringLiteral("halvoraEmail"));
    p.count = requiredInt(o, QStringLiteral("count"));
    p.hour = requiredInt(o, QStringLiteral("hour"));
    p.minute = requiredInt(o, QStringLiteral("minute"));
    p.enabled = requiredBool(o, QStringLiteral("enabled"));
    p.autoUpload = requiredBool(o, QStringLiteral("autoUpload"));
    // From here on a missing key is accepted. A new field belongs in this group if plans already
    // stored are to stay readable: as a required field it would make decodeEach skip every plan
    // saved without it.
    p.additionalSingers = optMusicians(o, QStringLiteral("additionalSingers"));
    p.weekdays = optIntList(o, QStringLiteral("weekdays"));
    p.taskLyricTemplateID = optString(o, QStringLiteral("taskLyricTemplateID"));
    p.scheduled = optBool(o, QStringLiteral("scheduled"));
    p.executionDay = optString(o, QStringLiteral("executionDay"));
    p.signingIdentity = optString(o, QStringLiteral("signingIdentity"));
    p.signingCompany = optString(o, QStringLiteral("signingCompany"));
    p.fastReleaseMode = optBool(o, QStringLiteral("fastReleaseMode"));
    p.batchCoverPath = optString(o, QStringLiteral("batchCoverPath"));
    p.secondSuffixPool = optStringList(o, QStringLiteral("secondSuffixPool"));
    p.vocalGender = optString(o, QStringLiteral("vocalGender"));
    p.mv = optString(o, QStringLiteral("mv"));
    p.model = optString(o, QStringLiteral("model"));
    p.negativeTags = optString(o, QStringLiteral("negativeTags"));
    p.sourceRankID = optInt(o, QStringLiteral("sourceRankID"));
    p.sourceRankName = optString(o, QStringLiteral("sourceRankName"));
    p.customPrompt = optString(o, QStringLiteral("customPrompt"));
    p.themeCategory = optString(o, QStringLiteral("themeCategory"));
    p.titlesFile = optString(o, QStringLiteral("titlesFile"));
    return p;
}

// The order of the calls is the order of the keys in the output. The writer is used because
// QJsonObject sorts its keys and would lose that order. A new member must be added here as well as
// in fromJson, or it disappears at the next save.
QByteArray DailyMusicPlan::toJsonBytes() const
{
    W w;
    w.string(L("id"), id);
    w.string(L("name"), name);
    w.string(L("accountID"), accountID);
    w.string(L("musicianID"), musicianID);
    w.string(L("musicianName"), musicianName);
    w.raw(L("references"), songs(references));
    w.string(L("mode"), mode);
    w.string(L("style"), style);
    w.string(L("outputFolder"), outputFolder);
    w.string(L("halvoraEmail"), halvoraEmail);
    w.integer(L("count"), count);
    w.integer(L("hour"), hour);
    w.integer(L("minute"), minute);
    w.boolean(L("enabled"), enabled);
    w.boolean(L("autoUpload"), autoUpload);
    // The last argument is either a member function of the writer or, as here, a function that
    // returns finished JSON bytes.
    w.optional(L("additionalSingers"), additionalSingers, musicians);
    w.optional(L("weekdays"), weekdays, &W::integers);
    w.optional(L("taskLyricTemplateID"), taskLyricTemplateID, &W::string);
    w.optional(L("scheduled"), scheduled, &W::boolean);
    w.optional(L("executionDay"), executionDay, &W::string);
    w.optional(L("signingIdentity"), signingIdentity, &W::string);
    w.optional(L("signingCompany"), signingCompany, &W::string);
    w.optional(L("fastReleaseMode"), fastReleaseMode, &W::boolean);
    w.optional(L("batchCoverPath"), batchCoverPath, &W::string);
    w.optional(L("secondSuffixPool"), secondSuffixPool, &W::strings);
    w.optional(L("vocalGender"), vocalGender, &W::string);
    w.optional(L("mv"), mv, &W::string);
    w.optional(L("model"), model, &W::string);
    w.optional(L("negativeTags"), negativeTags, &W::string);
    w.optional(L("sourceRankID"), sourceRankID, &W::integer);
    w.optional(L("sourceRankName"), sourceRankName, &W::string);
    w.optional(L("customPrompt"), customPrompt, &W::string);
    w.optional(L("themeCategory"), themeCategory, &W::string);
    w.optional(L("titlesFile"), titlesFile, &W::string);
    return w.finish();
}

// Parses the written bytes again, so the fields are listed in one place only. The resulting object
// has the same content, but its keys are sorted.
QJsonObject DailyMusicPlan::toJson() const { return QJsonDocument::fromJson(toJsonBytes()).object(); }

DailyMusicRun DailyMusicRun::fromJson(const QJsonObject &o)
{
    DailyMusicRun r;
    r.id = requiredString(o, QStringLiteral("id"));
    r.planID = requiredString(o, QStringLiteral("planID"));
    r.day = requiredString(o, QStringLiteral("day"));
    r.requestIDs = requiredStringList(o, QStringLiteral("requestIDs"));
    r.submitted = requiredInt(o, QStringLiteral("submitted"));
    r.state = requiredString(o, QStringLiteral("state"));
    r.detail = requiredString(o, QStringLiteral("detail"));
    r.lastAttempt = requiredReferenceDate(o, QStringLiteral("lastAttempt"));
    // Optional here although a plan requires the same key, so a run without references still
    // decodes.
    r.references = optSongs(o, QStringLiteral("references"));
    r.selectedTopics = optSongs(o, QStringLiteral("selectedTopics"));
    r.failedRequestIDs = optStringList(o, QStringLiteral("failedRequestIDs"));
    r.replacementCounts = optCounts(o, QStringLiteral("replacementCounts"));
    r.retryAfter = optReferenceDate(o, QStringLiteral("retryAfter"));
    r.retryAttempts = optInt(o, QStringLiteral("retryAttempts"));
    return r;
}

QByteArray DailyMusicRun::toJsonBytes() const
{
    W w;
    w.string(L("id"), id);
    w.string(L("planID"), planID);
    w.string(L("day"), day);
    w.strings(L("requestIDs"), requestIDs);
    w.integer(L("submitted"), submitted);
    w.string(L("state"), state);
    w.string(L("detail"), detail);
    // Written as a bare number, not a date string: 2001-01-02 00:00:00 UTC becomes 86400. It is
    // read back in UTC, and QDateTime compares instants, so a local time still equals its reread
    // value to the millisecond.
    w.raw(L("lastAttempt"), date(lastAttempt));
    w.optional(L("references"), references, songs);
    w.optional(L("selectedTopics"), selectedTopics, songs);
    w.optional(L("failedRequestIDs"), failedRequestIDs, &W::strings);
    w.optional(L("replacementCounts"), replacementCounts, counts);
    w.optional(L("retryAfter"), retryAfter, date);
    w.optional(L("retryAttempts"), retryAttempts, &W::integer);
    return w.finish();
}

QJsonObject DailyMusicRun::toJson() const { return QJsonDocument::fromJson(toJsonBytes()).object(); }

// The templates are local to this source, so these four functions are how other code reaches them.
// Another record type needs fromJson, toJsonBytes and a pair like these.
DecodedList<DailyMusicPlan> decodeDailyPlans(const QByteArray &data) { return decodeEach<DailyMusicPlan>(data); }
DecodedList<DailyMusicRun> decodeDailyRuns(const QByteArray &data) { return decodeEach<DailyMusicRun>(data); }
QByteArray encodeDailyPlans(const QList<DailyMusicPlan> &plans) { return encodeEach(plans); }
QByteArray encodeDailyRuns(const QList<DailyMusicRun> &runs) { return encodeEach(runs); }

} // namespace hv
