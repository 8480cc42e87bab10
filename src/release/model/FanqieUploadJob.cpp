#include "release/model/FanqieUploadJob.h"
#include "base/Errors.h"
#include "base/Json.h"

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

FanqieUploadJob FanqieUploadJob::fromJson(const QJsonObject &o)
{
    FanqieUploadJob job;
    job.id = json::requiredString(o, QStringLiteral("id"));
    job.recordID = json::requiredString(o, QStringLiteral("recordID"));
    job.version = json::requiredInt(o, QStringLiteral("version"));
    job.title = json::requiredString(o, QStringLiteral("title"));
    job.audioPath = json::requiredString(o, QStringLiteral("audioPath"));
    job.lyrics = json::requiredString(o, QStringLiteral("lyrics"));
    job.state = json::requiredString(o, QStringLiteral("state"));
    job.detail = json::requiredString(o, QStringLiteral("detail"));
    job.releaseMark = json::optString(o, QStringLiteral("releaseMark"));
    return job;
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
