#include "release/model/FanqieUploadManager.h"
#include "daily/DailyTaskPolicy.h"
#include "generation/RecordStatus.h"

namespace hv {

FanqieUploadManager::FanqieUploadManager(QObject *parent) : QObject(parent) {}

FanqieUploadManager::~FanqieUploadManager() = default;

FanqieUploadJobList FanqieUploadManager::visibleJobs() const
{
    return {};
}

bool FanqieUploadManager::artistRunComplete(const DailyMusicRun &run, const GenerationRecordList &records,
                                            bool autoUpload) const
{
    const QSet<QString> ids(run.requestIDs.cbegin(), run.requestIDs.cend());
    if (!DailyTaskPolicy::readyToUpload(ids, records))
        return false;
    if (!autoUpload)
        return true;
    for (const GenerationRecord &record : records) {
        if (!ids.contains(record.id) || record.status != RecordStatus::succeeded)
            continue;
        for (qint64 version = 0; version < record.audioFiles.size(); ++version) {
            const bool released = std::any_of(m_jobs.cbegin(), m_jobs.cend(), [&](const FanqieUploadJob &job) {
                return job.recordID == record.id && job.version == version && job.isReleased();
            });
            if (!released)
                return false;
        }
    }
    return true;
}

} // namespace hv
