#pragma once

#include "base/CancelToken.h"
#include "release/model/FanqieUploadJob.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace hv {

// The batch upload in progress: everything that lives only as long as one run of the batch. The
// release manager owns at most one; it is dropped when the batch ends, so nothing of one run leaks
// into the next.
struct UploadBatch
{
    // uploadBatchID of the batch's jobs: a new upper-case UUID per start.
    QString id;
    // Copies of the chosen jobs, in job-list order, as they were before the stamping.
    FanqieUploadJobList jobs;
    // Songs but the last go in fast mode.
    bool fast = false;
    // The start's filters, passed on to the next batch or a restart.
    std::optional<QSet<QString>> recordIDs;
    std::optional<QSet<QString>> jobIDs;
    // The job ids sorted and joined with "|": the key of the retry counts.
    QString key;
    // Ids of the jobs whose materials went into the form in this run, in upload order.
    QStringList uploadedIDs;
    // Position of the current song, and its failed attempts so far.
    int current = -1;
    int attempt = 0;
    // Set by the failure handling: start the same batch again after the finish.
    bool restartRequested = false;
    // Record ids of the batch's songs.
    QSet<QString> activeRecords;
    // Upload attempts per job id in this run.
    QHash<QString, int> retryCounts;
    // The user asked the batch to pause after the current song.
    bool stopRequested = false;
    // The user stopped the song in flight (the cancel below ends its current step).
    bool songStopped = false;
    CancelToken cancel;
    // The running batch task.
    std::optional<QCoro::Task<>> operation;
};

} // namespace hv
