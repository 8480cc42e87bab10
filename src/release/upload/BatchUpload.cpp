// A release batch: its start and job selection, the song loop and the batch finish.

#include "base/Clock.h"
#include "base/Errors.h"
#include "base/JsonWriter.h"
#include "release/browser/ChromeSession.h"
#include "release/model/FanqieUploadManager.h"
#include "release/upload/UploadFailurePolicy.h"

#include <QDir>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <algorithm>

namespace hv {

using namespace std::chrono_literals;

namespace {

const QString readyState = QStringLiteral("预检通过");
const QStringList signingIdentities{QStringLiteral("personal"), QStringLiteral("soleproprietor"), QStringLiteral("company")};

// Materials may already be on the site: the flag, or a job from before the flag that had a batch.
bool mayBeSubmitted(const FanqieUploadJob &job)
{
    return job.materialSubmissionStarted ? *job.materialSubmissionStarted : job.uploadBatchID.has_value();
}

// Songs chosen again after their release: at least one job matches the chosen records or jobs, and
// every match is released. A second start then says so instead of sending the user to the preflight.
bool allChosenReleased(const FanqieUploadJobList &jobs, const FanqieUploadManager::IDSet &recordIDs,
                       const FanqieUploadManager::IDSet &jobIDs)
{
    // Without any filter nothing was chosen by name, so the question does not apply.
    if (!recordIDs && !jobIDs)
        return false;
    // Stays false when no job matches, so an empty match is not taken for an all-released one.
    bool matched = false;
    for (const FanqieUploadJob &job : jobs) {
        if ((jobIDs && !jobIDs->contains(job.id)) || (recordIDs && !recordIDs->contains(job.recordID)))
            continue;
        if (!job.isReleased())
            return false;
        matched = true;
    }
    return matched;
}

} // namespace

// Sorted so that the order of selection does not matter: "b","a" and "a","b" both give "a|b", and
// thus share one retry count.
QString FanqieUploadManager::batchKey(QStringList ids)
{
    std::sort(ids.begin(), ids.end());
    return ids.join(u'|');
}

// Sets a flag only. The song in flight goes on, and the loop reads the flag before it starts the
// next one.
void FanqieUploadManager::pauseBatchUpload()
{
    if (m_batch)
        m_batch->stopRequested = true;
    setBatchProgress(QStringLiteral("将在当前歌曲处理完后暂停"));
}

// Both flags are set before the cancel, so whatever the cancel wakes already finds that the user
// stopped the song and reports it so, not as a plain cancellation.
void FanqieUploadManager::stopCurrentSong()
{
    if (!m_batch || !batchRunning())
        return;
    m_batch->stopRequested = true;
    m_batch->songStopped = true;
    setBatchProgress(QStringLiteral("正在停止当前歌曲；网页中的草稿请保留并核对"));
    m_batch->cancel.cancel();
}

// Record IDs mean a scheduled start, job IDs a choice of single versions, and neither means all
// visible jobs. The order matters: refuse while busy, recover what may be submitted, run the
// preflight, choose, check, then stamp and save the jobs before the batch task is set.
void FanqieUploadManager::startBatchUpload(IDSet recordIDs, IDSet jobIDs)
{
    if (jobsPending() || receiptsRefuse())
        return;
    if (isWorking() || m_queue.autoProbeInFlight || checkingOfficialStatus())
        return;
    if (hasUnresolvedDraft()) {
        setMessage(QStringLiteral("存在待核对或待提交的网页草稿，请先处理，避免重复提交或混入本批次"));
        return;
    }
    // Songs whose materials the site may already hold are looked for there (the batch's page, the
    // works list) and never sent again.
    if (const FanqieUploadJobList cut = cutAfterSubmission(recordIDs, jobIDs); !cut.isEmpty()) {
        QSet<QString> ids;
        for (const FanqieUploadJob &job : cut)
            ids.insert(job.id);
        setMessage(QStringLiteral("正在核对中断的发行页面"));
        // Busy from this turn on, so that a second start before the timer fires is refused.
        setIsWorking(true);
        // Set in this turn, run from the next, as a task started on the main actor.
        QTimer::singleShot(0, this, [this, cut, ids] { recoverInterruptedBatch(cut, ids, false); });
        return;
    }
    // Must come before the selection, which takes only jobs whose state says that the preflight
    // passed.
    runPreflight(recordIDs, jobIDs);

    FanqieUploadJobList chosen;
    for (const FanqieUploadJob &job : visibleJobs()) {
        if (job.isReleased() || job.automaticRetryAfter || job.state != readyState)
            continue;
        // Pauses hold back scheduled starts only. A start by hand takes a paused job and clears
        // its pause below.
        if (recordIDs && job.isPaused())
            continue;
        if (jobIDs && !jobIDs->contains(job.id))
            continue;
        // A job without a musician ID never equals the selected one, so a scheduled start leaves
        // it out.
        if (recordIDs && (!recordIDs->contains(job.recordID) || job.musicianID != selectedMusicianID()))
            continue;
        chosen.append(job);
    }
    if (chosen.isEmpty()) {
        setMessage(allChosenReleased(visibleJobs(), recordIDs, jobIDs) ? QStringLiteral("所选版本均已发行，无需重复发行")
                                                                       : QStringLiteral("当前账号没有预检通过的歌曲，请查看每首歌的预检问题"));
        return;
    }
    // One song with a possible submission or a receipt refuses the whole start, before any job is
    // stamped.
    for (const FanqieUploadJob &job : chosen) {
        if (mayBeSubmitted(job) || submissionReceipts().contains(job.id)) {
            setMessage(QStringLiteral("本批有未确认的官网进度，请使用继续执行恢复原页面；禁止重新上传"));
            return;
        }
    }
    QSet<QString> identities, companies;
    for (const FanqieUploadJob &job : chosen) {
        identities.insert(job.signingIdentity.value_or(QStringLiteral("personal")));
        companies.insert(job.signingCompany.value_or(QString()));
    }
    // Mixed identities give an empty text, which is not in the list and so is refused. Differing
    // companies matter only when the identity is "company".
    const QString identity = identities.size() == 1 ? *identities.begin() : QString();
    if (!signingIdentities.contains(identity) || (identity == u"company" && companies.size() != 1)) {
        setMessage(QStringLiteral("本批签约身份或公司主体不一致，请分别发行。"));
        return;
    }

    auto batch = std::make_shared<UploadBatch>();
    batch->jobs = chosen;
    // The first song's mode holds for the whole batch; the manager's setting is used only if that
    // song has none.
    batch->fast = chosen.first().fastReleaseMode.value_or(fastReleaseMode());
    batch->id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    batch->recordIDs = recordIDs;
    batch->jobIDs = jobIDs;
    batch->cancel = CancelToken::create();
    QStringList ids;
    QSet<QString> records;
    for (const FanqieUploadJob &job : chosen) {
        ids.append(job.id);
        records.insert(job.recordID);
        // The tag and the false flag belong together. A job with a tag but no flag would count as
        // possibly submitted, whereas an explicit false says that nothing has been sent under this
        // tag yet.
        m_stores.jobs.update(job.id, [&](FanqieUploadJob &stored) {
            stored.automaticUploadPaused = false;
            stored.uploadBatchID = batch->id;
            stored.scheduledUpload = recordIDs.has_value();
            stored.automaticRetryAfter.reset();
            stored.materialSubmissionStarted = false;
        });
    }
    // Saved before the page is opened, so the tags are on file when the upload begins.
    persist();
    batch->activeRecords = records;
    batch->key = batchKey(ids);

    setIsWorking(true);
    setBatchRunning(true);
    setBatchProgress(QStringLiteral("正在准备 0/") + QString::number(chosen.size()));
    // Set before the task runs, so a pause or stop in between already reaches this batch.
    m_batch = batch;
    // The task runs from the next turn of the event loop, like a task started on the main actor.
    QTimer::singleShot(0, this, [this, batch] { runBatch(batch); });
}

// A factory for the materials, when set, replaces the real upload. It is not given the cancel
// token.
QCoro::Task<> FanqieUploadManager::uploadSong(FanqieUploadJob job, bool fast, CancelToken token)
{
    if (m_factories.songMaterials)
        co_await m_factories.songMaterials(std::move(job), fast);
    else
        co_await uploadMaterials(std::move(job), fast, std::move(token));
}

// Failures of the page setup and of the song loop are collected in one value and handled after the
// try block, since co_await is not allowed inside a catch handler. finishBatch() follows success
// and failure alike; it is what clears the busy marks.
QCoro::Task<> FanqieUploadManager::runBatch(std::shared_ptr<UploadBatch> batch)
{
    QPointer self(this);
    std::optional<BatchFailure> failure;
    try {
        co_await ensureUploadPage(batch->cancel);
        if (!self)
            co_return;
        // sessionStorage belongs to the tab, so the tag survives a reload of the page but not the
        // closing of the tab.
        const QString tag = QStringLiteral("sessionStorage.setItem('hvReleaseBatchID', ") + json::jsString(batch->id) + u')';
        co_await m_pageBridge.evaluate(tag);
    } catch (...) {
        // A stop by the user surfaces as a cancellation; it is replaced so that the status line
        // says what happened.
        failure = BatchFailure{batch->songStopped ? std::make_exception_ptr(UploadError(QStringLiteral("用户已停止本批")))
                                                  : std::current_exception(),
                               false, std::nullopt};
    }
    if (!self)
        co_return;
    if (!failure)
        failure = co_await songLoop(batch);
    if (!self)
        co_return;
    if (failure)
        co_await handleBatchFailure(batch, std::move(*failure));
    if (self)
        co_await finishBatch(batch);
}

// An empty result covers a finished batch, a pause and a manager that is gone, so the caller
// checks its own pointer before going on. A failure carries the song it happened in, and whether
// the authorization step had been reached.
QCoro::Task<std::optional<FanqieUploadManager::BatchFailure>> FanqieUploadManager::songLoop(std::shared_ptr<UploadBatch> batch)
{
    QPointer self(this);
    const int size = int(batch->jobs.size());
    for (int i = 0; i < size; ++i) {
        // The user's stop between two songs is a pause; any other cancellation ends the batch.
        if (batch->cancel.isCancelled() && !batch->songStopped)
            co_return BatchFailure{std::make_exception_ptr(CancelledError()), false, std::nullopt};
        if (batch->stopRequested)
            break;
        // The job is read afresh, because the store may have changed since the batch was formed.
        // One that is gone is skipped, which later keeps the batch from the authorization step.
        const FanqieUploadJob *found = m_stores.jobs.find(batch->jobs.at(i).id);
        if (!found)
            continue;
        // A copy, since a pointer into the store may not hold across the suspensions below.
        const FanqieUploadJob job = *found;
        batch->current = i;
        batch->attempt = 0;
        setBatchProgress(QStringLiteral("正在上传 %1/%2：").arg(i + 1).arg(size) + job.title);
        update(job.id, QStringLiteral("处理中"), QStringLiteral("正在上传音频、歌词与封面"));
        // The last song is never fast: of three, the first two may be and the third waits for the
        // page's confirmation. A batch of one is therefore always done in full.
        const bool fast = batch->fast && i != size - 1;
        for (;;) {
            std::exception_ptr error;
            try {
                co_await uploadSong(job, fast, batch->cancel);
            } catch (...) {
                // Kept and looked at outside the handler, where the pause before a retry can be
                // awaited.
                error = std::current_exception();
            }
            if (!self)
                co_return std::nullopt;
            // The user's stop ends the step in flight; the song is left for checking under that word.
            if (error && batch->songStopped)
                error = std::make_exception_ptr(UploadError(QStringLiteral("用户已停止当前歌曲")));
            if (!error) {
                // A skip during the upload has already settled this job.
                if (batch->cancel.isCancelled() && !batch->songStopped)
                    co_return BatchFailure{std::make_exception_ptr(CancelledError()), false, job};
                break;
            }
            // A passing wait is tried again on the same page, twice at most, after a growing pause.
            ++batch->attempt;
            // attempt is already raised here: the first failure asks with 1 and, if granted, waits
            // 2 seconds; the second asks with 2 and waits 4.
            if (!UploadFailurePolicy::retrySong(UploadFailurePolicy::classify(error, false), batch->attempt, batch->stopRequested))
                co_return BatchFailure{error, false, job};
            setBatchProgress(QStringLiteral("网络或上传等待超时，正在重试 %1/2：").arg(batch->attempt) + job.title);
            co_await clock().sleep(std::chrono::seconds(2 * batch->attempt), batch->cancel);
            if (!self)
                co_return std::nullopt;
            // The batch may have been cancelled during the pause; the upload must not begin again
            // then.
            if (batch->cancel.isCancelled())
                co_return BatchFailure{std::make_exception_ptr(CancelledError()), false, job};
        }
        update(job.id, QStringLiteral("待网页提交"),
               fast ? QStringLiteral("快速模式：素材已交给网页，后台上传继续；词曲与歌手 ID 已绑定")
                    : QStringLiteral("音频、歌词与封面已由番茄网页确认；词曲本人署名、歌手 ID 绑定已回读核验"));
        batch->uploadedIDs.append(job.id);
    }

    const QString uploaded = QString::number(batch->uploadedIDs.size());
    // Also reached when the pause came during the last song: even a fully uploaded batch then does
    // not enter the authorization step.
    if (batch->stopRequested) {
        // Songs already uploaded are set to retry as well, because a retry starts the batch on a
        // new page.
        for (const FanqieUploadJob &member : batch->jobs) {
            m_stores.jobs.update(member.id, [](FanqieUploadJob &stored) {
                if (stored.isReleased())
                    return;
                stored.automaticUploadPaused = true;
                stored.state = QStringLiteral("待重试");
                stored.detail = QStringLiteral("用户已暂停本批发行；点击重试可在独立页面重新开始，其他新批次不受影响");
            });
        }
        persist();
        setBatchProgress(QStringLiteral("已暂停，") + uploaded + u'/' + QString::number(size) + QStringLiteral(" 首素材上传完成"));
        setMessage(QStringLiteral("批量上传已暂停；当前页面中的草稿请保留并核对。"));
        co_return std::nullopt;
    }
    // The authorization step takes the whole batch or nothing. If two of three songs were uploaded
    // because one job had gone, the loop ends here without a failure.
    if (batch->uploadedIDs.size() != size)
        co_return std::nullopt;
    setBatchProgress(uploaded + QStringLiteral(" 首素材上传完成，正在进入授权步骤"));
    try {
        co_await advanceBatchToAuthorization(batch->uploadedIDs);
    } catch (...) {
        if (!self)
            co_return std::nullopt;
        // The true tells handleBatchFailure() that materials may have reached the site, which
        // changes its marks and the need for a receipt.
        co_return BatchFailure{std::current_exception(), true, std::nullopt};
    }
    if (!self)
        co_return std::nullopt;
    setBatchProgress(authorizationJobIDs().isEmpty() ? uploaded + QStringLiteral(" 首发行完成 · 官网合同已开始生成")
                                                     : uploaded + QStringLiteral(" 首已进入授权步骤"));
    co_return std::nullopt;
}

// Ends in one of three ways: a restart of the same selection after a failure, a further batch for
// songs of the selection that are still uploadable, or nothing more.
QCoro::Task<> FanqieUploadManager::finishBatch(std::shared_ptr<UploadBatch> batch)
{
    QPointer self(this);
    // A member no longer in the store counts as not released.
    const auto allReleased = [&] {
        return std::all_of(batch->jobs.begin(), batch->jobs.end(), [&](const FanqieUploadJob &member) {
            const FanqieUploadJob *job = m_stores.jobs.find(member.id);
            return job && job->isReleased();
        });
    };
    // The folders stay while any member is unreleased, and the list is kept so that a later batch
    // can clear them.
    if (allReleased()) {
        for (const QString &folder : std::as_const(m_deferredUploadFolders))
            QDir(folder).removeRecursively();
        m_deferredUploadFolders.clear();
    }
    setBatchRunning(false);
    batch->activeRecords.clear();

    if (batch->restartRequested && !batch->stopRequested) {
        for (const FanqieUploadJob &member : batch->jobs)
            m_stores.jobs.update(member.id, [](FanqieUploadJob &stored) {
                if (stored.isReleased())
                    return;
                // Undoes the pause and retry state that the failure handling has just written;
                // otherwise the preflight and the selection could pass these jobs over.
                stored.state = QStringLiteral("待上传");
                stored.automaticUploadPaused = false;
            });
        persist();
        try {
            const std::shared_ptr<ChromeSession> session = chrome();
            co_await session->closeCurrentUploadPage();
        } catch (...) {
            // A page that cannot be closed changes nothing in the restart.
        }
        if (!self)
            co_return;
        // The busy mark is still set during the closing and this wait, so no other batch can take
        // the place of the restart.
        co_await clock().sleep(2s, batch->cancel);
        if (!self)
            co_return;
        // Has to come first, because startBatchUpload() returns at once while the manager is
        // working.
        setIsWorking(false);
        // Asked again: a pause requested during the wait still sets the flag on this batch, and
        // the restart is then dropped.
        if (!batch->stopRequested)
            startBatchUpload(batch->recordIDs, batch->jobIDs);
        co_return;
    }
    setIsWorking(false);
    if (batch->stopRequested || !allReleased())
        co_return;
    for (const FanqieUploadJob &job : visibleJobs()) {
        if (batch->jobIDs && !batch->jobIDs->contains(job.id))
            continue;
        if (batch->recordIDs && !batch->recordIDs->contains(job.recordID))
            continue;
        // One match is enough, since the new start gathers all fitting songs itself. Returning
        // right away also ends the walk over a list that the start may change.
        if (!job.isReleased() && FanqieUploadJob::uploadableStates().contains(job.state)) {
            startBatchUpload(batch->recordIDs, batch->jobIDs);
            co_return;
        }
    }
}

} // namespace hv
