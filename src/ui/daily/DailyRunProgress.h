#pragma once

#include "daily/DailyTypes.h"
#include "generation/GenerationRecord.h"
#include "release/model/FanqieUploadJob.h"

#include <QString>
#include <functional>

namespace hv {

// The counters of a plan's latest batch as its table row shows them: one pure function of the run,
// the records (looked up by id) and the release jobs.
struct DailyRunProgress
{
    qsizetype total = 0; // the run's request ids
    qsizetype lyrics = 0;
    qsizetype generated = 0;
    qsizetype saved = 0;
    qsizetype skipped = 0;
    qsizetype releasedVersions = 0;
    bool submissionPending = false;
    bool complete = false;

    using RecordLookup = std::function<const GenerationRecord *(const QString &id)>;
    static DailyRunProgress of(const DailyMusicPlan &plan, const DailyMusicRun &run, const RecordLookup &record,
                               const FanqieUploadJobList &jobs);

    QString headline() const;
    QString progressLine(bool autoUpload) const;
};

} // namespace hv
