// Continuing a daily batch: restart it from scratch only when nothing of it can be on the site,
// else hand it back to the scheduler or recover it from what the site shows.

#include "daily/DailyTaskPolicy.h"
#include "release/model/FanqieUploadManager.h"

#include <QTimer>

namespace hv {

namespace {

// A state in this set is not enough for a restart; untouched() also asks for the absence of any
// trace of a submission.
const QSet<QString> restartableStates{QStringLiteral("待上传"), QStringLiteral("待重试"), QStringLiteral("预检通过"),
                                      QStringLiteral("待核对"), QStringLiteral("待网页提交"), QStringLiteral("需在 Chrome 上传")};
const QSet<QString> inFlightStates{QStringLiteral("等待授权"), QStringLiteral("处理中")};

// Either the mark or the state alone is enough to close a job.
bool isOpen(const FanqieUploadJob &job)
{
    return job.releaseMark != FanqieUploadJob::releasedMark && !FanqieUploadJob::releasedStates().contains(job.state);
}

// Jobs written before the flag existed count as started once they were stamped with a batch.
bool submissionStarted(const FanqieUploadJob &job)
{
    return job.materialSubmissionStarted ? *job.materialSubmissionStarted : job.uploadBatchID.has_value();
}

// One trace is enough to fail: a job in "待上传" without the flag but with an uploadBatchID counts as
// started and is not sent afresh.
bool untouched(const FanqieUploadJob &job)
{
    return !job.officialWorkID && !job.submittedAt && restartableStates.contains(job.state) && !submissionStarted(job);
}

} // namespace

// Narrows the run to one batch, checks that its signing, account and musician fit, then takes one
// of three ways: a fresh upload when every job is untouched, a recovery from the page when some
// job may have been started, or the daily scheduler for the rest. Several checks return without a
// message, leaving the jobs as they are.
void FanqieUploadManager::continueArtistRun(const DailyMusicRun &run, const QList<DailyMusicPlan> &plans,
                                            const GenerationRecordList &records, const QString &sourceFolder,
                                            bool automatic)
{
    // Noted before the guards, so a manual request survives an early return while busy. It is
    // removed below once the run can really be looked at.
    if (!automatic)
        m_queue.resumeRequestedRunIDs.insert(run.id);
    // A request made while the stored jobs are read is kept, as one made while busy.
    if (jobsPending() || receiptsRefuse())
        return;
    if (isWorking() || checkingOfficialStatus()) {
        setMessage(QStringLiteral("另一个发行任务正在执行，本批保留；完成后可继续执行"));
        return;
    }
    m_queue.resumeRequestedRunIDs.remove(run.id);
    const auto plan = std::find_if(plans.cbegin(), plans.cend(), [&](const DailyMusicPlan &p) { return p.id == run.planID; });
    if (plan == plans.cend())
        return;
    // Comes before the open jobs are gathered, so that the selection sees the store as this call
    // leaves it.
    reconcileDaily(records, plans, sourceFolder);
    const QSet<QString> requestIDs(run.requestIDs.cbegin(), run.requestIDs.cend());
    if (!DailyTaskPolicy::readyToUpload(requestIDs, records) || !plan->autoUpload) {
        setMessage(artistRunBlocker(run, records, plan->autoUpload));
        return;
    }

    // The run's jobs through the store's record index, in list order.
    FanqieUploadJobList open;
    for (qsizetype row : m_stores.jobs.rowsOfRecords(requestIDs))
        if (const FanqieUploadJob &job = m_stores.jobs.at(row); isOpen(job))
            open.append(job);

    // The batch: the open jobs of the earliest due retry's tag, else all open jobs.
    const FanqieUploadJob *due = nullptr;
    // Example: retries at 10:00 with tag A and 09:00 with tag B choose B. The time is not compared
    // with the clock, and a tie keeps the first in list order. due points into open, which must
    // not change from here on.
    for (const FanqieUploadJob &job : std::as_const(open))
        if (job.automaticRetryAfter && (!due || *job.automaticRetryAfter < *due->automaticRetryAfter))
            due = &job;
    std::optional<QString> batchTag;
    // An earliest retry without a tag leaves batchTag empty, and the batch is then every open job
    // of the run.
    if (due && due->uploadBatchID)
        batchTag = due->uploadBatchID;
    FanqieUploadJobList batch;
    for (const FanqieUploadJob &job : std::as_const(open))
        if (!batchTag || job.uploadBatchID == batchTag)
            batch.append(job);
    if (batch.isEmpty()) {
        setMessage(artistRunBlocker(run, records, true));
        return;
    }

    // Jobs without an identity count as "personal". The company is compared only when the plan
    // signs as one, and a single differing job holds back the whole batch.
    if (plan->signingIdentity) {
        for (const FanqieUploadJob &job : std::as_const(batch)) {
            const bool identityDiffers = job.signingIdentity.value_or(QStringLiteral("personal")) != *plan->signingIdentity;
            const bool companyDiffers = *plan->signingIdentity == u"company"
                && job.signingCompany.value_or(QString()) != plan->signingCompany.value_or(QString());
            if (identityDiffers || companyDiffers) {
                setMessage(QStringLiteral("已有授权草稿的签约设置与任务不一致，请先核对或撤回官网草稿，再按当前设置重新发行。"));
                return;
            }
        }
    }

    // The first job speaks for the batch; the plan's account is used only when that job has none.
    const QString accountID = batch.first().accountID.value_or(plan->accountID);
    if (std::none_of(accounts().cbegin(), accounts().cend(), [&](const FanqieAccount &a) { return a.id == accountID; })
        || chromeLoginRequiredAccounts().contains(accountID))
        return;
    QSet<QString> batchIDs;
    for (const FanqieUploadJob &job : std::as_const(batch))
        batchIDs.insert(job.id);
    // Another unpaused job of this account that is waiting for authorization or being processed
    // blocks the run, since a batch started now would mix with it.
    const bool otherInFlight = std::any_of(jobs().cbegin(), jobs().cend(), [&](const FanqieUploadJob &job) {
        return job.accountID == accountID && !batchIDs.contains(job.id) && isOpen(job) && !job.isPaused()
            && inFlightStates.contains(job.state);
    });
    if (otherInFlight)
        return;
    selectAccount(accountID);
    // The selection is read back because the switch may not have taken place; going on would
    // upload under another account. The musician below is handled the same way.
    if (selectedAccountID() != accountID)
        return;
    // After the switch: the slot seen is the selected account's.
    if (std::any_of(m_authorizationJobIDs.cbegin(), m_authorizationJobIDs.cend(),
                    [&](const QString &id) { return !batchIDs.contains(id); }))
        return;
    const QString musicianID = batch.first().musicianID.value_or(plan->musicianID);
    selectMusician(musicianID);
    if (selectedMusicianID() != musicianID)
        return;

    // All or nothing: one touched job keeps the others from being reset here too.
    if (std::all_of(batch.cbegin(), batch.cend(), untouched)) {
        for (qsizetype i : m_stores.jobs.rowsOfRecords(requestIDs)) {
            if (!batchIDs.contains(jobs().at(i).id))
                continue;
            m_stores.jobs.updateAt(i, [](FanqieUploadJob &job) {
                job.state = QStringLiteral("待上传");
                job.automaticUploadPaused = false;
                job.automaticRetryAfter.reset();
                job.releaseMark.reset();
                job.detail = QStringLiteral("恢复发行：未提交版本将在独立页面重新上传");
            });
        }
        releaseAuthorizationSlot(batchIDs);
        persist();
        // Passing record IDs makes this a scheduled batch. Job IDs are added only for a tagged
        // batch; without a tag the batch already holds all the run's open jobs.
        startBatchUpload(requestIDs, batchTag ? IDSet(batchIDs) : std::nullopt);
        return;
    }

    const bool anyStarted = std::any_of(batch.cbegin(), batch.cend(), [](const FanqieUploadJob &job) {
        return !FanqieUploadJob::uploadableStates().contains(job.state) || submissionStarted(job);
    });
    if (anyStarted) {
        const bool scheduled = automatic || std::any_of(batch.cbegin(), batch.cend(), [](const FanqieUploadJob &job) {
            return job.scheduledUpload.value_or(false);
        });
        setMessage(QStringLiteral("正在核对中断的发行页面"));
        // Marked busy before the timer is set, so no other start can slip in ahead of the
        // recovery.
        setIsWorking(true);
        // Set in this turn, run from the next, as a task started on the main actor.
        QTimer::singleShot(0, this, [this, batch, batchIDs, scheduled] { recoverInterruptedBatch(batch, batchIDs, scheduled); });
        return;
    }

    // Reached when no job was started but one is not untouched, for instance because it has a work
    // ID. Pauses and retry times are cleared on all open jobs of the run, not only on the batch,
    // so that the scheduler can consider them.
    for (qsizetype i : m_stores.jobs.rowsOfRecords(requestIDs)) {
        if (!isOpen(jobs().at(i)))
            continue;
        m_stores.jobs.updateAt(i, [](FanqieUploadJob &j) {
            j.automaticUploadPaused = false;
            j.automaticRetryAfter.reset();
        });
    }
    persist();
    processDailyUploads({run.planID}, plans, {run}, records);
}

} // namespace hv
