#include "release/model/FanqieUploadJob.h"
#include "base/Errors.h"
#include "base/Json.h"
#include "release/model/ReleaseJson.h"

#include <QFile>
#include <QFileInfo>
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

FanqieUploadJob FanqieUploadJob::fromJson(const QJsonObject &o)
{
    using namespace json;
    FanqieUploadJob j;
    j.id = requiredString(o, key("id"));
    j.accountID = optString(o, key("accountID"));
    j.additionalSingers = releasejson::optMusicians(o, key("additionalSingers"));
    j.recordID = requiredString(o, key("recordID"));
    j.version = requiredInt(o, key("version"));
    j.title = requiredString(o, key("title"));
    j.audioPath = requiredString(o, key("audioPath"));
    j.lyrics = requiredString(o, key("lyrics"));
    j.musicianName = optString(o, key("musicianName"));
    j.musicianID = optString(o, key("musicianID"));
    j.state = requiredString(o, key("state"));
    j.detail = requiredString(o, key("detail"));
    if (const auto profile = releasejson::optObject(o, key("releaseProfile")))
        j.releaseProfile = FanqieMusicProfile::fromJson(*profile);
    j.preparedCoverPath = optString(o, key("preparedCoverPath"));
    j.automaticUploadPaused = optBool(o, key("automaticUploadPaused"));
    j.scheduledUpload = optBool(o, key("scheduledUpload"));
    j.automaticRetryAfter = releasejson::optDate(o, key("automaticRetryAfter"));
    j.automaticRetryAttempts = optInt(o, key("automaticRetryAttempts"));
    j.materialSubmissionStarted = optBool(o, key("materialSubmissionStarted"));
    j.uploadBatchID = optString(o, key("uploadBatchID"));
    j.batchCoverPath = optString(o, key("batchCoverPath"));
    j.originalCoverPath = optString(o, key("originalCoverPath"));
    j.audioSHA256 = optString(o, key("audioSHA256"));
    j.officialWorkID = optString(o, key("officialWorkID"));
    j.statusSource = optString(o, key("statusSource"));
    j.statusCheckedAt = releasejson::optDate(o, key("statusCheckedAt"));
    j.createdAt = releasejson::optDate(o, key("createdAt"));
    j.submittedAt = releasejson::optDate(o, key("submittedAt"));
    j.preflightIssues = optStringList(o, key("preflightIssues"));
    j.artistBindingIDs = releasejson::optStringListMap(o, key("artistBindingIDs"));
    j.useAccountSelf = optBool(o, key("useAccountSelf"));
    j.authorizationMode = optString(o, key("authorizationMode"));
    j.signingIdentity = optString(o, key("signingIdentity"));
    j.signingCompany = optString(o, key("signingCompany"));
    j.baseTitle = optString(o, key("baseTitle"));
    j.namingSuffix = optString(o, key("namingSuffix"));
    j.isAIWork = optBool(o, key("isAIWork"));
    j.releaseMark = optString(o, key("releaseMark"));
    j.releaseMarkedAt = releasejson::optDate(o, key("releaseMarkedAt"));
    j.fastReleaseMode = optBool(o, key("fastReleaseMode"));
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

FanqieUploadJobList decodeFanqieUploadJobs(const QByteArray &data)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw json::DecodeError(QStringLiteral("不是有效的 JSON：") + parseError.errorString());
    if (!doc.isArray())
        throw json::DecodeError(QStringLiteral("不是任务数组"));
    FanqieUploadJobList jobs;
    const QJsonArray array = doc.array();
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
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw PelloAppError(QStringLiteral("发行任务文件无法读取：") + path + QStringLiteral("（") + file.errorString()
                            + QStringLiteral("）"));
    try {
        return decodeFanqieUploadJobs(data);
    } catch (const json::DecodeError &e) {
        throw PelloAppError(QStringLiteral("发行任务文件无法解析：") + path + QStringLiteral("（")
                            + QString::fromUtf8(e.what()) + QStringLiteral("）"));
    }
}

} // namespace hv
