#pragma once

#include "base/CancelToken.h"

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
    // uploadBatchID of the batch's jobs.
    QString id;
    // Record ids of the batch's songs.
    QSet<QString> activeRecords;
    // Upload attempts per job id in this run.
    QHash<QString, int> retryCounts;
    // Temporary folders of upload copies, removed when the batch ends.
    QStringList deferredUploadFolders;
    // The user asked the batch to pause after the current song.
    bool stopRequested = false;
    CancelToken cancel;
    // The running batch task.
    std::optional<QCoro::Task<>> operation;
};

} // namespace hv
