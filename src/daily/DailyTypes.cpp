#include "daily/DailyTypes.h"
#include "base/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace hv {

using namespace json;

namespace {

// 2001-01-01 00:00:00 UTC in milliseconds since 1970.
constexpr qint64 referenceEpochMs = 978307200000LL;

// Writes one JSON object with its keys in the order given, so the stored text follows the
// declaration order of the record (QJsonObject would sort the keys).
class ObjectWriter
{
public:
    void field(QLatin1StringView key, const QByteArray &value)
    {
        m_out += m_first ? '{' : ',';
        m_first = false;
        appendQuoted(m_out, key);
        m_out += ':';
        m_out += value;
    }
    template<typename T, typename F>
    void optional(QLatin1StringView key, const std::optional<T> &value, F write)
    {
        if (value)
            field(key, write(*value));
    }
    QByteArray finish()
    {
        if (m_first)
            m_out += '{';
        m_out += '}';
        return m_out;
    }

private:
    QByteArray m_out;
    bool m_first = true;
};

// Qt's own formatting of one value (numbers in the shortest form that reads back exactly).
QByteArray value(const QJsonValue &v)
{
    const QByteArray text = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}
QByteArray str(const QString &s)
{
    QByteArray out;
    appendQuoted(out, s);
    return out;
}
QByteArray integer(qint64 n) { return QByteArray::number(n); }
QByteArray boolean(bool b) { return b ? QByteArrayLiteral("true") : QByteArrayLiteral("false"); }
QByteArray date(const QDateTime &d) { return value(referenceSeconds(d)); }
QByteArray strings(const QStringList &list) { return value(toArray(list)); }
QByteArray integers(const QList<qint64> &list)
{
    QJsonArray a;
    for (qint64 n : list)
        a.append(n);
    return value(a);
}
QByteArray song(const ReferenceSong &s)
{
    ObjectWriter w;
    w.field(QLatin1StringView("mid"), str(s.mid));
    w.field(QLatin1StringView("title"), str(s.title));
    w.field(QLatin1StringView("artist"), str(s.artist));
    return w.finish();
}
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
std::optional<QDateTime> optReferenceDate(const QJsonObject &o, const QString &key)
{
    if (isAbsent(o, key))
        return std::nullopt;
    return asReferenceDate(o.value(key), key);
}

ReferenceSong songFromJson(const QJsonValue &v, const QString &key)
{
    if (!v.isObject())
        throw DecodeError(QStringLiteral("字段类型不符：") + key);
    const QJsonObject o = v.toObject();
    return {requiredString(o, QStringLiteral("mid")), requiredString(o, QStringLiteral("title")),
            requiredString(o, QStringLiteral("artist"))};
}
QList<ReferenceSong> asSongs(const QJsonValue &v, const QString &key)
{
    if (!v.isArray())
        throw DecodeError(QStringLiteral("字段类型不符：") + key);
    QList<ReferenceSong> out;
    for (const QJsonValue &e : v.toArray())
        out.append(songFromJson(e, key));
    return out;
}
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
    for (auto it = map.begin(); it != map.end(); ++it)
        out.insert(it.key(), asInt(it.value(), key));
    return out;
}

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
        try {
            if (!v.isObject())
                throw DecodeError(QStringLiteral("不是对象"));
            out.items.append(T::fromJson(v.toObject()));
        } catch (const DecodeError &) {
            ++out.skipped;
        }
    }
    return out;
}

template<typename T>
QByteArray encodeEach(const QList<T> &items)
{
    return list(items, [](const T &x) { return x.toJsonBytes(); });
}

} // namespace

double referenceSeconds(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch() - referenceEpochMs) / 1000.0;
}

QDateTime fromReferenceSeconds(double seconds)
{
    const double ms = std::round(seconds * 1000.0);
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

QByteArray DailyMusicPlan::toJsonBytes() const
{
    using L = QLatin1StringView;
    ObjectWriter w;
    w.field(L("id"), str(id));
    w.field(L("name"), str(name));
    w.field(L("accountID"), str(accountID));
    w.field(L("musicianID"), str(musicianID));
    w.field(L("musicianName"), str(musicianName));
    w.field(L("references"), songs(references));
    w.field(L("mode"), str(mode));
    w.field(L("style"), str(style));
    w.field(L("outputFolder"), str(outputFolder));
    w.field(L("halvoraEmail"), str(halvoraEmail));
    w.field(L("count"), integer(count));
    w.field(L("hour"), integer(hour));
    w.field(L("minute"), integer(minute));
    w.field(L("enabled"), boolean(enabled));
    w.field(L("autoUpload"), boolean(autoUpload));
    w.optional(L("additionalSingers"), additionalSingers, musicians);
    w.optional(L("weekdays"), weekdays, integers);
    w.optional(L("taskLyricTemplateID"), taskLyricTemplateID, str);
    w.optional(L("scheduled"), scheduled, boolean);
    w.optional(L("executionDay"), executionDay, str);
    w.optional(L("signingIdentity"), signingIdentity, str);
    w.optional(L("signingCompany"), signingCompany, str);
    w.optional(L("fastReleaseMode"), fastReleaseMode, boolean);
    w.optional(L("batchCoverPath"), batchCoverPath, str);
    w.optional(L("secondSuffixPool"), secondSuffixPool, strings);
    w.optional(L("vocalGender"), vocalGender, str);
    w.optional(L("mv"), mv, str);
    w.optional(L("model"), model, str);
    w.optional(L("negativeTags"), negativeTags, str);
    w.optional(L("sourceRankID"), sourceRankID, integer);
    w.optional(L("sourceRankName"), sourceRankName, str);
    w.optional(L("customPrompt"), customPrompt, str);
    w.optional(L("themeCategory"), themeCategory, str);
    w.optional(L("titlesFile"), titlesFile, str);
    return w.finish();
}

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
    using L = QLatin1StringView;
    ObjectWriter w;
    w.field(L("id"), str(id));
    w.field(L("planID"), str(planID));
    w.field(L("day"), str(day));
    w.field(L("requestIDs"), strings(requestIDs));
    w.field(L("submitted"), integer(submitted));
    w.field(L("state"), str(state));
    w.field(L("detail"), str(detail));
    w.field(L("lastAttempt"), date(lastAttempt));
    w.optional(L("references"), references, songs);
    w.optional(L("selectedTopics"), selectedTopics, songs);
    w.optional(L("failedRequestIDs"), failedRequestIDs, strings);
    w.optional(L("replacementCounts"), replacementCounts, counts);
    w.optional(L("retryAfter"), retryAfter, date);
    w.optional(L("retryAttempts"), retryAttempts, integer);
    return w.finish();
}

QJsonObject DailyMusicRun::toJson() const { return QJsonDocument::fromJson(toJsonBytes()).object(); }

DecodedList<DailyMusicPlan> decodeDailyPlans(const QByteArray &data) { return decodeEach<DailyMusicPlan>(data); }
DecodedList<DailyMusicRun> decodeDailyRuns(const QByteArray &data) { return decodeEach<DailyMusicRun>(data); }
QByteArray encodeDailyPlans(const QList<DailyMusicPlan> &plans) { return encodeEach(plans); }
QByteArray encodeDailyRuns(const QList<DailyMusicRun> &runs) { return encodeEach(runs); }

} // namespace hv
