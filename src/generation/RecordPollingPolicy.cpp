#include "generation/RecordPollingPolicy.h"
#include "generation/RecordStatus.h"

namespace hv::RecordPollingPolicy {

bool needsSync(const GenerationRecord &r, const QDateTime &now)
{
    if (r.assetsCleared() || !r.isWorkflow())
        return false;
    if (!r.apiJobId && (!r.lyrics || r.lyrics->isEmpty()))
        return false;
    if (RecordStatus::syncExempt().contains(r.status))
        return false;
    if (r.status != RecordStatus::succeeded)
        return true;
    const bool versionsMissing = r.remoteAudioURLs && r.audioFiles.size() < r.remoteAudioURLs->size();
    const bool coversUnknown = !r.remoteCoverURLs && r.startedAt > now.addSecs(-24 * 3600);
    return versionsMissing || coversUnknown;
}

QStringList select(const GenerationRecordList &records, const QDateTime &now)
{
    QStringList ids;
    for (const GenerationRecord &r : records) {
        if (ids.size() >= recordsPerPass)
            break;
        if (needsSync(r, now))
            ids.append(r.id);
    }
    return ids;
}

} // namespace hv::RecordPollingPolicy
