#include "release/model/FanqieUploadJob.h"
#include "base/Errors.h"
#include "base/Json.h"
#include "release/model/ReleaseJson.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace hv {

const QStringList &FanqieUploadJob::releasedStates()
{
    static const QStringList list{QStringLiteral("已提交"), QStringLiteral("审核中"), QStringLiteral("已上架")};
    return list;
}

bool FanqieUploadJob::isReleased() const
{
    return releaseMark == releasedMark || releasedStates().contains(state);
}

const QSet<QString> &FanqieUploadJob::uploadableStates()
{
    static const QSet<QString> set{QStringLiteral("待上传"), QStringLiteral("待重试"), QStringLiteral("资料不全"),
                                   QStringLiteral("预检通过")};
    return set;
}

const QSet<QString> &FanqieUploadJob::namingEligibleStates()
{
    static const QSet<QString> set{QStringLiteral("待上传"), QStringLiteral("资料不全"), QStringLiteral("预检通过")};
    return set;
}

namespace {
QString key(const char *name) { return QString::fromLatin1(name); }
} // namespace

namespace {

using Field = void (*)(FanqieUploadJob &, const QJsonValue &, const QString &key);

// The reader of each key, and the bit of the keys that must be present. One pass over the object's
// keys: a file of 20,000 jobs is read at every start, and a lookup per field cost more than the parse.
struct FieldReader
{
    Field read;
    int requiredBit = -1;
};

const QStringList &requiredKeys()
{
    static const QStringList keys{QStringLiteral("id"),        QStringLiteral("recordID"), QStringLiteral("version"),
                                  QStringLiteral("title"),     QStringLiteral("audioPath"), QStringLiteral("lyrics"),
                                  QStringLiteral("state"),     QStringLiteral("detail")};
    return keys;
}

const QHash<QString, FieldReader> &fieldReaders()
{
    using namespace json;
    using J = FanqieUploadJob;
    using V = const QJsonValue &;
    using K = const QString &;
    static const QHash<QString, FieldReader> readers = [] {
        QHash<QString, Field> fields{
            {key("id"), [](J &j, V v, K k) { j.id = asString(v, k); }},
            {key("accountID"), [](J &j, V v, K k) { j.accountID = asString(v, k); }},
            {key("additionalSingers"), [](J &j, V v, K k) { j.additionalSingers = releasejson::asMusicians(v, k); }},
            {key("recordID"), [](J &j, V v, K k) { j.recordID = asString(v, k); }},
            {key("version"), [](J &j, V v, K k) { j.version = asInt(v, k); }},
            {key("title"), [](J &j, V v, K k) { j.title = asString(v, k); }},
            {key("audioPath"), [](J &j, V v, K k) { j.audioPath = asString(v, k); }},
            {key("lyrics"), [](J &j, V v, K k) { j.lyrics = asString(v, k); }},
            {key("musicianName"), [](J &j, V v, K k) { j.musicianName = asString(v, k); }},
            {key("musicianID"), [](J &j, V v, K k) { j.musicianID = asString(v, k); }},
            {key("state"), [](J &j, V v, K k) { j.state = asString(v, k); }},
            {key("detail"), [](J &j, V v, K k) { j.detail = asString(v, k); }},
            {key("releaseProfile"),
             [](J &j, V v, K k) { j.releaseProfile = FanqieMusicProfile::fromJson(releasejson::asObject(v, k)); }},
            {key("preparedCoverPath"), [](J &j, V v, K k) { j.preparedCoverPath = asString(v, k); }},
            {key("automaticUploadPaused"), [](J &j, V v, K k) { j.automaticUploadPaused = asBool(v, k); }},
            {key("scheduledUpload"), [](J &j, V v, K k) { j.scheduledUpload = asBool(v, k); }},
            {key("automaticRetryAfter"), [](J &j, V v, K k) { j.automaticRetryAfter = releasejson::asDate(v, k); }},
            {key("automaticRetryAttempts"), [](J &j, V v, K k) { j.automaticRetryAttempts = asInt(v, k); }},
            {key("materialSubmissionStarted"), [](J &j, V v, K k) { j.materialSubmissionStarted = asBool(v, k); }},
            {key("uploadBatchID"), [](J &j, V v, K k) { j.uploadBatchID = asString(v, k); }},
            {key("batchCoverPath"), [](J &j, V v, K k) { j.batchCoverPath = asString(v, k); }},
            {key("originalCoverPath"), [](J &j, V v, K k) { j.originalCoverPath = asString(v, k); }},
            {key("audioSHA256"), [](J &j, V v, K k) { j.audioSHA256 = asString(v, k); }},
            {key("officialWorkID"), [](J &j, V v, K k) { j.officialWorkID = asString(v, k); }},
            {key("statusSource"), [](J &j, V v, K k) { j.statusSource = asString(v, k); }},
            {key("statusCheckedAt"), [](J &j, V v, K k) { j.statusCheckedAt = releasejson::asDate(v, k); }},
            {key("createdAt"), [](J &j, V v, K k) { j.createdAt = releasejson::asDate(v, k); }},
            {key("submittedAt"), [](J &j, V v, K k) { j.submittedAt = releasejson::asDate(v, k); }},
            {key("preflightIssues"), [](J &j, V v, K k) { j.preflightIssues = asStringList(v, k); }},
            {key("artistBindingIDs"), [](J &j, V v, K k) { j.artistBindingIDs = releasejson::asStringListMap(v, k); }},
            {key("useAccountSelf"), [](J &j, V v, K k) { j.useAccountSelf = asBool(v, k); }},
            {key("authorizationMode"), [](J &j, V v, K k) { j.authorizationMode = asString(v, k); }},
            {key("signingIdentity"), [](J &j, V v, K k) { j.signingIdentity = asString(v, k); }},
            {key("signingCompany"), [](J &j, V v, K k) { j.signingCompany = asString(v, k); }},
            {key("baseTitle"), [](J &j, V v, K k) { j.baseTitle = asString(v, k); }},
            {key("namingSuffix"), [](J &j, V v, K k) { j.namingSuffix = asString(v, k); }},
            {key("isAIWork"), [](J &j, V v, K k) { j.isAIWork = asBool(v, k); }},
            {key("releaseMark"), [](J &j, V v, K k) { j.releaseMark = asString(v, k); }},
            {key("releaseMarkedAt"), [](J &j, V v, K k) { j.releaseMarkedAt = releasejson::asDate(v, k); }},
            {key("fastReleaseMode"), [](J &j, V v, K k) { j.fastReleaseMode = asBool(v, k); }},
        };
        QHash<QString, FieldReader> out;
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            out.insert(it.key(), {it.value(), int(requiredKeys().indexOf(it.key()))});
        return out;
    }();
    return readers;
}

} // namespace

FanqieUploadJob FanqieUploadJob::fromJson(const QJsonObject &o)
{
    FanqieUploadJob j;
    const QHash<QString, FieldReader> &readers = fieldReaders();
    unsigned present = 0;
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        const QJsonValue v = it.value();
        if (v.isNull() || v.isUndefined())
            continue; // absent
        const QString k = it.key();
        const auto reader = readers.constFind(k);
        if (reader == readers.constEnd())
            continue; // a key of no field is ignored
        reader->read(j, v, k);
        if (reader->requiredBit >= 0)
            present |= 1u << reader->requiredBit;
    }
    for (qsizetype bit = 0; bit < requiredKeys().size(); ++bit)
        if (!(present & (1u << bit)))
            throw json::DecodeError(QStringLiteral("缺少字段：") + requiredKeys()[bit]);
    return j;
}

QJsonObject FanqieUploadJob::toJson() const
{
    using json::put;
    using releasejson::putDate;
    QJsonObject o{{key("id"), id},         {key("recordID"), recordID}, {key("version"), version},
                  {key("title"), title},   {key("audioPath"), audioPath}, {key("lyrics"), lyrics},
                  {key("state"), state},   {key("detail"), detail}};
    put(o, key("accountID"), accountID);
    releasejson::putMusicians(o, key("additionalSingers"), additionalSingers);
    put(o, key("musicianName"), musicianName);
    put(o, key("musicianID"), musicianID);
    if (releaseProfile)
        o.insert(key("releaseProfile"), releaseProfile->toJson());
    put(o, key("preparedCoverPath"), preparedCoverPath);
    put(o, key("automaticUploadPaused"), automaticUploadPaused);
    put(o, key("scheduledUpload"), scheduledUpload);
    putDate(o, key("automaticRetryAfter"), automaticRetryAfter);
    put(o, key("automaticRetryAttempts"), automaticRetryAttempts);
    put(o, key("materialSubmissionStarted"), materialSubmissionStarted);
    put(o, key("uploadBatchID"), uploadBatchID);
    put(o, key("batchCoverPath"), batchCoverPath);
    put(o, key("originalCoverPath"), originalCoverPath);
    put(o, key("audioSHA256"), audioSHA256);
    put(o, key("officialWorkID"), officialWorkID);
    put(o, key("statusSource"), statusSource);
    putDate(o, key("statusCheckedAt"), statusCheckedAt);
    putDate(o, key("createdAt"), createdAt);
    putDate(o, key("submittedAt"), submittedAt);
    put(o, key("preflightIssues"), preflightIssues);
    releasejson::putStringListMap(o, key("artistBindingIDs"), artistBindingIDs);
    put(o, key("useAccountSelf"), useAccountSelf);
    put(o, key("authorizationMode"), authorizationMode);
    put(o, key("signingIdentity"), signingIdentity);
    put(o, key("signingCompany"), signingCompany);
    put(o, key("baseTitle"), baseTitle);
    put(o, key("namingSuffix"), namingSuffix);
    put(o, key("isAIWork"), isAIWork);
    put(o, key("releaseMark"), releaseMark);
    putDate(o, key("releaseMarkedAt"), releaseMarkedAt);
    put(o, key("fastReleaseMode"), fastReleaseMode);
    return o;
}

QByteArray encodeFanqieUploadJobs(const FanqieUploadJobList &jobs)
{
    QJsonArray array;
    for (const FanqieUploadJob &j : jobs)
        array.append(j.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

FanqieUploadJobList decodeFanqieUploadJobs(QByteArray data)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &parseError);
    data = QByteArray(); // a file of 20,000 jobs (17 MB) need not stay beside its parsed form
    if (parseError.error != QJsonParseError::NoError)
        throw json::DecodeError(QStringLiteral("不是有效的 JSON：") + parseError.errorString());
    if (!doc.isArray())
        throw json::DecodeError(QStringLiteral("不是任务数组"));
    FanqieUploadJobList jobs;
    const QJsonArray array = doc.array();
    jobs.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (!array.at(i).isObject())
            throw json::DecodeError(QStringLiteral("第 %1 项不是任务").arg(i + 1));
        try {
            jobs.append(FanqieUploadJob::fromJson(array.at(i).toObject()));
        } catch (const json::DecodeError &e) {
            throw json::DecodeError(QStringLiteral("第 %1 项").arg(i + 1) + QString::fromUtf8(e.what()));
        }
    }
    return jobs;
}

std::optional<FanqieUploadJobList> readFanqieUploadJobsFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        throw PelloAppError(QStringLiteral("发行任务文件无法读取：") + path
                            + (info.isDir() ? QString() : QStringLiteral("（") + file.errorString() + QStringLiteral("）")));
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw PelloAppError(QStringLiteral("发行任务文件无法读取：") + path + QStringLiteral("（") + file.errorString()
                            + QStringLiteral("）"));
    try {
        return decodeFanqieUploadJobs(std::move(data));
    } catch (const json::DecodeError &e) {
        throw PelloAppError(QStringLiteral("发行任务文件无法解析：") + path + QStringLiteral("（")
                            + QString::fromUtf8(e.what()) + QStringLiteral("）"));
    }
}

} // namespace hv
