#pragma once

#include "daily/DailyTypes.h"
#include "generation/GenerationRecord.h"

#include <QSet>
#include <QString>
#include <exception>
#include <optional>

namespace hv {

// The stateless rules of the daily plans: saving, starting, retrying, releasing.
namespace DailyTaskPolicy {

// Whether the plan is complete enough to be saved.
bool validConfiguration(const DailyMusicPlan &plan);

// Whether the plan may start now under day. minuteOfDay is local hour × 60 + minute; forceID names the
// one plan being forced or taken from the queue; run is the plan's run for day, if any.
bool canRun(const DailyMusicPlan &plan, const QString &day, qint64 minuteOfDay, const std::optional<QString> &forceID,
            const std::optional<DailyMusicRun> &run);

// Seconds until an automatic restart after error, or nothing when the failure is not retried.
// attempts: the restarts already scheduled for the run.
std::optional<double> retryDelay(const std::exception_ptr &error, qint64 attempts);

// Every song of the batch is given up or saved in all of its versions (at least two).
bool readyToUpload(const QSet<QString> &requestIDs, const GenerationRecordList &records);

// A plan finishes its uploads on its own only when it asks for it and belongs to the signed-in account.
bool shouldFinishUpload(const DailyMusicPlan &plan, const QString &loginEmail);

} // namespace DailyTaskPolicy

} // namespace hv
