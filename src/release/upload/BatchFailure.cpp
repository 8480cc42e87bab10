// What a batch does when a step throws: marks and texts, a restart of a manual batch, the deferral of
// a scheduled one to the release queue. Never throws; the batch finish follows in every case.

#include "release/model/FanqieUploadManager.h"
#include "release/upload/UploadFailurePolicy.h"

#include <QPointer>

namespace hv {

namespace {

const QString interruptedDetail =
    QStringLiteral("浏览器关闭或刷新中断了本批，尚未进入合同提交；点击重试会打开独立上传页，其他新批次不受影响");
const QString deferredMessage = QStringLiteral("本批等待自动重试；其他批次继续排队");

// A job the user cancelled (a skipped run) keeps that state: the failure the skip caused marks nothing.
bool markable(const FanqieUploadJob *job)
{
    // A job missing from the store is not markable; callers that treat a missing job differently
    // test for null first.
    return job && !job->isReleased() && job->state != FanqieUploadJob::cancelledState;
}

} // namespace

// Works in order: pause, decide on a restart, write marks and texts, then defer a scheduled batch.
// It only records the restart wish; finishBatch() carries it out afterwards.
QCoro::Task<> FanqieUploadManager::handleBatchFailure(std::shared_ptr<UploadBatch> batch, BatchFailure failure)
{
    QPointer self(this);
    const bool after = failure.afterAuthorization;
    // Before the authorization step all unreleased members are paused, including songs not yet
    // begun. After it this general pause is left out.
    if (!after) {
        for (const FanqieUploadJob &member : batch->jobs)
            m_stores.jobs.update(member.id, [](FanqieUploadJob &stored) {
                if (!stored.isReleased())
                    stored.automaticUploadPaused = true;
            });
    }

    const UploadFailurePolicy::Failure kind = UploadFailurePolicy::classify(failure.error, after);
    // Only a start by record IDs counts as scheduled.
    const bool scheduled = batch->recordIDs.has_value();
    batch->restartRequested = UploadFailurePolicy::grantRestart(kind, scheduled, after, batch->stopRequested,
                                                                m_uploadRetryCounts.value(batch->key));
    // The count is kept under the sorted job ids and not in the batch, so it carries over to the
    // new batch that a restart creates for the same songs.
    if (batch->restartRequested)
        m_uploadRetryCounts[batch->key] += 1;

    // An interruption puts every markable member back to retry, whichever song was running. Other
    // failures mark the current song and those already uploaded.
    if (kind.interrupted) {
        for (const FanqieUploadJob &member : batch->jobs) {
            if (!markable(m_stores.jobs.find(member.id)))
                continue;
            m_stores.jobs.update(member.id, [](FanqieUploadJob &j) { j.automaticUploadPaused = true; });
            update(member.id, QStringLiteral("待重试"), interruptedDetail);
        }
    } else {
        const FanqieUploadJob *stored = failure.current ? m_stores.jobs.find(failure.current->id) : nullptr;
        if (failure.current && (!stored || markable(stored))) {
            // The old detail is copied before update() replaces it, because it names the step that
            // failed: "正在上传音频、歌词与封面" becomes the start of the new text.
            const QString stage = stored ? stored->detail : QStringLiteral("上传资料");
            if (kind.text.contains(QStringLiteral("封面裁剪")))
                update(failure.current->id, QStringLiteral("需在 Chrome 上传"), QStringLiteral("封面确认失败：") + kind.text);
            else
                update(failure.current->id, QStringLiteral("待核对"),
                       stage + QStringLiteral("失败；本批已暂停，请核对网页草稿后继续：") + kind.text);
        }
        // Songs uploaded before the failure keep their state and get only the failure mark and a
        // new detail.
        for (const QString &id : std::as_const(batch->uploadedIDs))
            m_stores.jobs.update(id, [&](FanqieUploadJob &stored) {
                if (!markable(&stored))
                    return;
                stored.releaseMark = QStringLiteral("发行失败");
                stored.detail = QStringLiteral("发行步骤未完成，请核对官网草稿后继续：") + kind.text;
            });
    }
    persist();
    // A batch cancelled by a skip keeps the skip's own status line; a stopped song says where it stopped.
    if (!batch->cancel.isCancelled() || batch->songStopped) {
        setBatchProgress(QStringLiteral("已上传 %1/%2 首，遇到问题").arg(batch->uploadedIDs.size()).arg(batch->jobs.size()));
        setMessage(QStringLiteral("批量上传停在当前歌曲：") + kind.text);
    }

    const bool loginRequired = m_sessions.loginRequired.contains(selectedAccountID());
    // Without a deferral the marks above are the final result, and the batch goes on to its
    // finish.
    if (!UploadFailurePolicy::deferScheduled(kind, scheduled, after, batch->stopRequested, batch->cancel.isCancelled(), loginRequired))
        co_return;

    QSet<QString> ids;
    for (const FanqieUploadJob &member : batch->jobs)
        ids.insert(member.id);
    // After the authorization step an unset flag counts as submitted, so in doubt the batch waits
    // for a receipt. Before that step no receipt is asked for.
    bool needsReceipt = false;
    if (after) {
        for (const FanqieUploadJob &job : jobs())
            if (ids.contains(job.id) && (job.materialSubmissionStarted.value_or(true) || submissionReceipts().contains(job.id)))
                needsReceipt = true;
    }
    std::optional<FanqieUploadJob> copy;
    if (failure.current)
        for (const FanqieUploadJob &member : batch->jobs)
            if (member.id == failure.current->id) {
                // Taken from the batch's own list, so the number of attempts is the one from the
                // start of this batch.
                copy = member;
                break;
            }
    // The other branch reads copy, so the policy has to answer true whenever there is no current
    // song.
    if (UploadFailurePolicy::deferWholeBatch(kind, copy.has_value(), copy ? copy->automaticRetryAttempts : std::nullopt)) {
        deferScheduledUpload(ids, kind.text, needsReceipt);
    } else {
        // All versions of the failed record are deferred together. With three records of two
        // versions each, two jobs wait and the other four go back to the queue.
        QSet<QString> song;
        for (const FanqieUploadJob &member : batch->jobs)
            if (member.recordID == copy->recordID)
                song.insert(member.id);
        for (const QString &id : std::as_const(ids)) {
            if (song.contains(id))
                continue;
            // Dropping the tag, pause, retry time and mark lets these jobs be picked for another
            // batch at once.
            m_stores.jobs.update(id, [](FanqieUploadJob &j) {
                j.state = QStringLiteral("待上传");
                j.uploadBatchID.reset();
                j.automaticUploadPaused = false;
                j.automaticRetryAfter.reset();
                j.releaseMark.reset();
            });
        }
        deferScheduledUpload(song, kind.text, false);
    }

    // The upload page is closed only in the last branch. While a receipt is awaited or a login is
    // needed it stays open.
    if (needsReceipt) {
        setMessage(QStringLiteral("已保留本批，等待核对官网回执；其他批次继续排队"));
    } else if (loginRequired) {
        setMessage(deferredMessage);
    } else {
        try {
            const std::shared_ptr<ChromeSession> session = chrome();
            co_await session->closeCurrentUploadPage();
        } catch (...) {
            // A page that cannot be closed changes nothing in the deferral.
        }
        if (!self)
            co_return;
        setMessage(deferredMessage);
    }
}

} // namespace hv
