// The controls that act on release batches as a whole: restarting unsubmitted drafts, skipping a
// daily batch, and deferring a failed scheduled batch.

#include "base/Clock.h"
#include "base/Detach.h"
#include "base/Errors.h"
#include "release/model/FanqieUploadManager.h"

#include <QPointer>
#include <QTimer>

namespace hv {

namespace {

// Only jobs in these states, and without an officialWorkID, are taken for unsubmitted by
// restartUnsubmittedDrafts.
const QSet<QString> unsubmittedStates{QStringLiteral("待网页提交"), QStringLiteral("待核对"), QStringLiteral("需在 Chrome 上传")};

} // namespace

void FanqieUploadManager::restartUnsubmittedDrafts()
{
    if (jobsPending())
        return;
    if (isWorking())
        return;
    // Ids are gathered first, so that update() does not change jobs while the list is being
    // walked.
    QStringList ids;
    for (const FanqieUploadJob &job : visibleJobs())
        if (!job.officialWorkID && unsubmittedStates.contains(job.state))
            ids.append(job.id);
    if (ids.isEmpty())
        return;
    for (const QString &id : std::as_const(ids))
        update(id, QStringLiteral("待上传"), QStringLiteral("未提交草稿已重新准备；本地素材保留"));

    // The reload runs from the next turn, as a task started on the main actor; the count shows first.
    QTimer::singleShot(0, this, [this] {
        // Looked up in the later turn, so it is the session current at that time. Without one the
        // jobs stay reset and no reload happens.
        const std::shared_ptr<ChromeSession> session = chrome();
        if (!session)
            return;
        // The coroutine takes its values as parameters, which are copied into its frame; captures
        // would die with the temporary lambda at the first suspension. The QPointer shows whether
        // the manager outlived the reload.
        detach([](QPointer<FanqieUploadManager> self, std::shared_ptr<ChromeSession> session) -> QCoro::Task<> {
            try {
                co_await session->reload();
                if (!self)
                    co_return;
                self->setChromeConnected(true);
                self->collectMusicianInfo();
            } catch (const std::exception &error) {
                if (self)
                    self->setMessage(errorText(error));
            }
        }(QPointer(this), session), "reload after draft restart");
    });
    setMessage(QStringLiteral("已重新准备 ") + QString::number(ids.size()) + QStringLiteral(" 首未提交草稿；已提交作品保持原状态。"));
}

void FanqieUploadManager::skipArtistBatch(const DailyMusicRun &run)
{
    // The daily side skips the run at once: its jobs must not be released once they are in.
    if (!m_jobsLoaded) {
        // The run is captured by value because the call is repeated after the load, when the
        // caller's reference may be gone.
        m_afterJobsLoad.append([this, run] { skipArtistBatch(run); });
        return;
    }
    const QSet<QString> records(run.requestIDs.cbegin(), run.requestIDs.cend());
    // The running batch is interrupted only if it holds a song of this run; a batch of other songs
    // goes on.
    if (m_batch && m_batch->activeRecords.intersects(records)) {
        m_batch->stopRequested = true;
        m_batch->cancel.cancel();
        // Commands in flight fail as interrupted; Chrome itself keeps running.
        if (const std::shared_ptr<ChromeSession> session = chrome())
            session->disconnect();
    }

    QSet<QString> runJobIDs;
    for (const FanqieUploadJob &job : jobs())
        if (records.contains(job.recordID))
            runJobIDs.insert(job.id);
    // Takes this run's jobs out of a list and tells whether that changed it, so contracts that
    // held none of them keep their ready flag.
    const auto dropRunJobs = [&](QStringList &ids) {
        const qsizetype before = ids.size();
        ids.removeIf([&](const QString &id) { return runJobIDs.contains(id); });
        return ids.size() != before;
    };
    dropRunJobs(m_authorizationJobIDs);
    for (ContractState &contract : m_sessions.contracts)
        if (dropRunJobs(contract.authorizationJobIDs))
            contract.ready = false;
    if (m_authorizationJobIDs.isEmpty())
        setContractReady(false);
    m_queue.resumeRequestedRunIDs.remove(run.id);

    for (qsizetype i = 0; i < jobs().size(); ++i) {
        const FanqieUploadJob &job = jobs().at(i);
        if (!records.contains(job.recordID) || job.isReleased())
            continue;
        m_stores.jobs.updateAt(i, [](FanqieUploadJob &j) {
            j.automaticUploadPaused = true;
            j.automaticRetryAfter.reset();
            // The two authorization states are kept and only paused. The others become cancelled,
            // which deferScheduledUpload passes over, so a later deferral does not put them back
            // in line for a retry.
            if (j.state != u"等待授权" && j.state != u"合同预览")
                j.state = FanqieUploadJob::cancelledState;
            j.detail = QStringLiteral("用户跳过本批；成品、草稿及提交凭据保留");
        });
    }
    persist();
    setMessage(QStringLiteral("已跳过本批，其他任务继续排队"));
}

// Waiting times in seconds, by attempt; the list's length is also the cap on the stored attempt
// count.
const QList<int> &FanqieUploadManager::retryDelays()
{
    static const QList<int> delays{30, 60, 120, 240, 300};
    return delays;
}

void FanqieUploadManager::deferScheduledUpload(const QSet<QString> &jobIDs, const QString &detail, bool needsReceipt)
{
    if (jobsPending())
        return;
    // The highest count among the jobs decides, so the whole batch shares one attempt number and
    // one retry time.
    qint64 previous = 0;
    for (const FanqieUploadJob &job : jobs())
        if (jobIDs.contains(job.id))
            previous = std::max(previous, job.automaticRetryAttempts.value_or(0));
    // Counts from 1 and stops at 5: a first failure waits 30 seconds, a third 120, and a stored 5
    // stays 5 and waits 300 again. The cap keeps the index below in range.
    const qint64 attempt = std::min<qint64>(previous + 1, retryDelays().size());
    const QDateTime retryAt = clock().now().addSecs(retryDelays().at(attempt - 1));

    for (qsizetype i = 0; i < jobs().size(); ++i) {
        const FanqieUploadJob &job = jobs().at(i);
        // Released and cancelled jobs keep their state even when their ids were passed in.
        if (!jobIDs.contains(job.id) || job.isReleased() || job.state == FanqieUploadJob::cancelledState)
            continue;
        m_stores.jobs.updateAt(i, [&](FanqieUploadJob &j) {
            j.automaticUploadPaused = true;
            j.automaticRetryAfter = retryAt;
            j.automaticRetryAttempts = attempt;
            // When a receipt is still awaited the state stays as it was and only the detail
            // changes; otherwise the job is marked for another upload of its materials.
            if (needsReceipt) {
                j.detail = QStringLiteral("等待核对官网回执，保留原批次：") + detail;
            } else {
                j.state = QStringLiteral("待重试");
                j.detail = QStringLiteral("等待自动重试素材上传：") + detail;
            }
        });
    }
    releaseAuthorizationSlot(jobIDs);
    persist();
}

} // namespace hv
