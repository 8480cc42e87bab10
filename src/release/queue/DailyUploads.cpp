// The daily-plan upload scheduler: one step per call towards a ready batch's upload.

#include "base/Clock.h"
#include "daily/DailyTaskPolicy.h"
#include "generation/RecordStatus.h"
#include "release/model/FanqieUploadManager.h"

namespace hv {

namespace {

const QString waitingText = QStringLiteral("等待一个音乐人的全部歌曲生成并保存完成，或等待当前账号合同处理完成");

bool readyRun(const DailyMusicRun &run, const QSet<QString> &planIDs, const GenerationRecordList &records)
{
    if (run.state == DailyRunState::skipped || !planIDs.contains(run.planID))
        return false;
    // A given-up slot waits for its second replacement.
    for (qsizetype i = 0; i < run.requestIDs.size(); ++i) {
        const bool givenUp = std::any_of(records.cbegin(), records.cend(), [&](const GenerationRecord &r) {
            return r.id == run.requestIDs.at(i) && r.status == RecordStatus::skipped;
        });
        if (givenUp && (!run.replacementCounts || run.replacementCounts->value(QString::number(i), 0) < 2))
            return false;
    }
    return DailyTaskPolicy::readyToUpload(QSet<QString>(run.requestIDs.cbegin(), run.requestIDs.cend()), records);
}

} // namespace

void FanqieUploadManager::processDailyUploads(const QSet<QString> &planIDs, const QList<DailyMusicPlan> &plans,
                                              const QList<DailyMusicRun> &runs, const GenerationRecordList &records)
{
    if (isWorking() || m_queue.autoProbeInFlight || checkingOfficialStatus()) {
        setDailyUploadStatus(QStringLiteral("发行排队中，等待当前批次完成"));
        return;
    }
    const auto continueRun = [&](const DailyMusicRun &run, bool automatic) {
        if (m_factories.runContinuation)
            m_factories.runContinuation(run, plans, records, QString(), automatic);
        else
            continueArtistRun(run, plans, records, QString(), automatic);
    };
    const QSet<QString> blockedAccounts = [&] {
        QSet<QString> out;
        for (const FanqieUploadJob &job : jobs())
            if (!job.isReleased() && !job.isPaused() && (job.state == u"等待授权" || job.state == u"处理中"))
                out.insert(job.accountID.value_or(QString()));
        return out;
    }();
    const auto accountFree = [&](const FanqieUploadJob &job) {
        const QString account = job.accountID.value_or(QString());
        return !chromeLoginRequiredAccounts().contains(account) && !blockedAccounts.contains(account);
    };

    const QDateTime now = clock().now();
    const DailyMusicRun *resume = nullptr;
    const FanqieUploadJob *chosen = nullptr;
    QSet<QString> chosenSongs;
    for (const DailyMusicRun &run : runs) {
        if (!readyRun(run, planIDs, records))
            continue;
        if (m_queue.resumeRequestedRunIDs.contains(run.id)) {
            continueRun(run, false);
            return;
        }
        const QSet<QString> requested(run.requestIDs.cbegin(), run.requestIDs.cend());
        QSet<QString> saved;
        for (const GenerationRecord &r : records)
            if (requested.contains(r.id) && r.status == RecordStatus::succeeded)
                saved.insert(r.id);

        bool pausedWithoutRetry = false, anyPaused = false;
        for (const FanqieUploadJob &job : jobs()) {
            if (!saved.contains(job.recordID) || job.isReleased() || !job.isPaused())
                continue;
            anyPaused = true;
            pausedWithoutRetry = pausedWithoutRetry || !job.automaticRetryAfter;
        }
        if (anyPaused) {
            if (!resume) {
                const bool due = std::any_of(jobs().cbegin(), jobs().cend(), [&](const FanqieUploadJob &job) {
                    return saved.contains(job.recordID) && !job.isReleased() && job.automaticRetryAfter
                        && *job.automaticRetryAfter <= now && accountFree(job);
                });
                if (due)
                    resume = &run;
            }
            if (pausedWithoutRetry)
                continue;
        }
        for (const FanqieUploadJob &job : jobs()) {
            if (job.isReleased() || job.isPaused() || !FanqieUploadJob::uploadableStates().contains(job.state)
                || !saved.contains(job.recordID) || !accountFree(job))
                continue;
            if (job.state == u"资料不全" && job.preflightIssues && !job.preflightIssues->isEmpty())
                continue;
            chosen = &job;
            break;
        }
        if (chosen) {
            chosenSongs = saved;
            break;
        }
    }

    if (!chosen) {
        if (resume) {
            continueRun(*resume, true);
            return;
        }
        setDailyUploadStatus(waitingText);
        return;
    }
    const FanqieUploadJob job = *chosen;
    if (!job.accountID) {
        setDailyUploadStatus(waitingText);
        return;
    }
    if (*job.accountID != selectedAccountID()) {
        setDailyUploadStatus(QStringLiteral("准备切换任务发行账号"));
        selectAccount(*job.accountID);
        return;
    }
    if (!job.musicianID || *job.musicianID != selectedMusicianID()) {
        setDailyUploadStatus(QStringLiteral("准备切换到任务音乐人：") + job.musicianName.value_or(QString()));
        selectMusician(job.musicianID.value_or(QString()));
        return;
    }
    if (chromeLoginRequiredAccounts().contains(selectedAccountID())) {
        setMessage(accountLabel() + QStringLiteral(" 登录已过期，任务已保留；请重新登录后继续。"));
        return;
    }
    setDailyUploadStatus(QStringLiteral("准备发行：") + job.musicianName.value_or(QString()) + QStringLiteral(" · ")
                         + QString::number(chosenSongs.size()) + QStringLiteral(" 首"));
    startBatchUpload(chosenSongs, std::nullopt);
}

} // namespace hv
