#include "release/model/FanqieUploadManager.h"

namespace hv {

// The release queue has no jobs to act on yet: release jobs are neither created nor uploaded, so
// every entry point returns at once without effect.

void FanqieUploadManager::reconcile(const GenerationRecordList &records, const QString &sourceFolder)
{
    Q_UNUSED(records);
    Q_UNUSED(sourceFolder);
}

void FanqieUploadManager::reconcileDaily(const GenerationRecordList &records, const QList<DailyMusicPlan> &plans,
                                         const QString &sourceFolder)
{
    Q_UNUSED(records);
    Q_UNUSED(plans);
    Q_UNUSED(sourceFolder);
}

void FanqieUploadManager::processDailyUploads(const QSet<QString> &planIDs, const QList<DailyMusicPlan> &plans,
                                              const QList<DailyMusicRun> &runs, const GenerationRecordList &records)
{
    Q_UNUSED(planIDs);
    Q_UNUSED(plans);
    Q_UNUSED(runs);
    Q_UNUSED(records);
}

void FanqieUploadManager::processAutomaticQueue(const QSet<QString> &excludingRecordIDs)
{
    Q_UNUSED(excludingRecordIDs);
}

} // namespace hv
