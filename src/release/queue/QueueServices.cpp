// What the upload steps use of the release queue: staged jobs, the draft guard and the single
// setter of a job's state.

#include "release/model/FanqieUploadManager.h"
#include "base/Clock.h"

#include <algorithm>

namespace hv {

FanqieUploadJobList FanqieUploadManager::stagedJobs() const
{
    FanqieUploadJobList out;
    for (const FanqieUploadJob &job : visibleJobs())
        if (job.state == u"待网页提交")
            out.append(job);
    return out;
}

// A batch waiting for authorization counts as a draft by itself, whatever its jobs say. Otherwise
// one unresolved job of the selected account is enough, and jobs without an account do not count.
bool FanqieUploadManager::hasUnresolvedDraft() const
{
    if (!m_authorizationJobIDs.isEmpty())
        return true;
    // The account's jobs, read in place.
    return std::any_of(jobs().cbegin(), jobs().cend(), [this](const FanqieUploadJob &job) {
        return job.accountID && *job.accountID == selectedAccountID() && job.isUnresolvedDraft();
    });
}

// The filters only choose the batch; the result is every cut job in it. With A and B cut in one
// batch and jobIDs holding A, both come back. An unset filter admits all jobs, a set but empty one
// admits none.
FanqieUploadJobList FanqieUploadManager::cutAfterSubmission(const IDSet &recordIDs, const IDSet &jobIDs) const
{
    // The upload was started, yet no work ID, submission time or receipt tells how it ended. A job
    // whose start flag is unset does not count.
    const auto cut = [this](const FanqieUploadJob &job) {
        return job.uploadBatchID && job.materialSubmissionStarted == true && !job.officialWorkID && !job.submittedAt
            && !job.isReleased() && job.state != FanqieUploadJob::cancelledState && !submissionReceipts().contains(job.id);
    };
    const FanqieUploadJobList visible = visibleJobs();
    const auto first = std::find_if(visible.cbegin(), visible.cend(), [&](const FanqieUploadJob &job) {
        return cut(job) && (!jobIDs || jobIDs->contains(job.id)) && (!recordIDs || recordIDs->contains(job.recordID));
    });
    if (first == visible.cend())
        return {};
    FanqieUploadJobList batch;
    for (const FanqieUploadJob &job : visible)
        if (cut(job) && job.uploadBatchID == first->uploadBatchID)
            batch.append(job);
    return batch;
}

void FanqieUploadManager::update(const QString &id, const QString &state, const QString &detail)
{
    if (jobsPending())
        return;
    const bool found = m_stores.jobs.update(id, [&](FanqieUploadJob &job) {
        job.state = state;
        // Going back to the queue drops an earlier failure mark with its time; any other mark
        // stays.
        if ((state == u"待上传" || state == u"处理中") && job.releaseMark == u"发行失败") {
            job.releaseMark.reset();
            job.releaseMarkedAt.reset();
        }
        if (state == u"已提交") {
            job.releaseMark = FanqieUploadJob::releasedMark;
            job.releaseMarkedAt = clock().now();
        }
        job.detail = detail;
        // The first submission time is kept when the state is set again. It also takes the job out
        // of cutAfterSubmission().
        if (state == u"等待授权" && !job.submittedAt)
            job.submittedAt = clock().now();
    });
    // No save is made when the store reports no such job.
    if (found)
        persist();
}

} // namespace hv
