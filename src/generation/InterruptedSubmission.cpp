#include "generation/InterruptedSubmission.h"
#include "generation/RecordStatus.h"

namespace hv::InterruptedSubmission {

bool takeUp(GenerationRecord &r, const QDateTime &now)
{
    if (r.status != RecordStatus::submitting || r.apiJobId)
        return false;
    if (r.lyrics && !r.lyrics->isEmpty()) {
        r.workflow = true;
        r.status = RecordStatus::awaitingAutoRetry;
        r.error = resendError;
        // A new attempt: the old one's clock ran out while the program was not there.
        r.processingStartedAt = now;
        r.networkRetryAfter.reset();
    } else {
        r.status = RecordStatus::skipped;
        r.error = notSentError;
        r.finishedAt = now;
    }
    return true;
}

} // namespace hv::InterruptedSubmission
