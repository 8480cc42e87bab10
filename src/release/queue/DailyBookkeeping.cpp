// The release side of the daily plans: what holds a daily batch up.

#include "daily/DailyTaskPolicy.h"
#include "generation/RecordStatus.h"
#include "release/model/FanqieUploadManager.h"

#include <QFileInfo>
#include <QLocale>

namespace hv {

QString FanqieUploadManager::artistRunBlocker(const DailyMusicRun &run, const GenerationRecordList &records,
                                              bool autoUpload) const
{
    const QSet<QString> ids(run.requestIDs.cbegin(), run.requestIDs.cend());
    GenerationRecordList own;
    for (const GenerationRecord &record : records)
        if (ids.contains(record.id))
            own.append(record);

    for (const GenerationRecord &record : std::as_const(own)) {
        if (record.status == RecordStatus::succeeded || record.status == RecordStatus::skipped)
            continue;
        QString sentence = QStringLiteral("当前步骤：《") + record.title + QStringLiteral("》") + record.status;
        if (record.error && !record.error->isEmpty())
            sentence += QStringLiteral(" · ") + *record.error;
        return sentence;
    }
    if (!DailyTaskPolicy::readyToUpload(ids, records))
        return QStringLiteral("等待生成记录或两个版本保存完成");
    if (!autoUpload)
        return QStringLiteral("已保存，本任务未开启自动发行");

    FanqieUploadJobList pending;
    qsizetype runJobs = 0;
    for (const FanqieUploadJob &job : jobs()) {
        if (!ids.contains(job.recordID))
            continue;
        ++runJobs;
        if (!job.isReleased())
            pending.append(job);
    }

    std::optional<QDateTime> earliest;
    for (const FanqieUploadJob &job : std::as_const(pending))
        if (job.automaticRetryAfter && (!earliest || *job.automaticRetryAfter < *earliest))
            earliest = job.automaticRetryAfter;
    if (earliest)
        return QStringLiteral("等待自动恢复 · ") + QLocale().toString(earliest->toLocalTime().time(), QLocale::ShortFormat)
            + QStringLiteral(" · 其他批次继续执行");

    for (const FanqieUploadJob &job : std::as_const(pending))
        if (job.isPaused() || !FanqieUploadJob::uploadableStates().contains(job.state))
            return QStringLiteral("发行停在：") + job.state + QStringLiteral(" · ") + job.detail
                + QStringLiteral("；点击继续执行核对并恢复");

    qsizetype savedVersions = 0;
    for (const GenerationRecord &record : std::as_const(own))
        if (record.status == RecordStatus::succeeded)
            savedVersions += record.audioFiles.size();
    if (runJobs < savedVersions) {
        for (const GenerationRecord &record : std::as_const(own)) {
            if (record.status != RecordStatus::succeeded || !record.releaseAccountID)
                continue;
            const auto account = std::find_if(accounts().cbegin(), accounts().cend(),
                                              [&](const FanqieAccount &a) { return a.id == *record.releaseAccountID; });
            if (account == accounts().cend())
                return QStringLiteral("成品已保存，但原发行账号不存在；请恢复账号资料");
            const bool musicianKnown = account->musicians
                && std::any_of(account->musicians->cbegin(), account->musicians->cend(), [&](const FanqieMusician &m) {
                       return record.releaseMusicianID && m.id == *record.releaseMusicianID;
                   });
            if (!musicianKnown)
                return QStringLiteral("成品已保存，但缺少任务绑定的艺人资料；请采集该账号艺人后继续");
            for (const QString &file : record.audioFiles)
                if (!QFileInfo::exists(file))
                    return QStringLiteral("本地音频文件缺失，尚未进入发行队列；请恢复文件或重新同步保存");
        }
        return QStringLiteral("成品尚未进入发行队列，请点击继续执行检查账号、艺人或命名设置");
    }
    if (!pending.isEmpty()) {
        if (chromeLoginRequiredAccounts().contains(pending.first().accountID.value_or(QString())))
            return QStringLiteral("番茄账号登录已过期，请登录后继续执行");
        return QStringLiteral("已进入发行队列，等待当前批次完成");
    }
    return QStringLiteral("全部可发行版本已完成");
}

} // namespace hv
