// The automatic release queue: on each heartbeat, the first waiting job of the selected account
// goes to the single-song upload once its Chrome shows the upload form.

#include "release/model/FanqieUploadManager.h"
#include "release/queue/QueueScripts.h"

#include <QPointer>
#include <QTimer>

namespace hv {

void FanqieUploadManager::processAutomaticQueue(const QSet<QString> &excludingRecordIDs)
{
    if (jobsPending())
        return;
    if (!automaticQueue() || isWorking() || m_queue.autoProbeInFlight || chromeLoginRequiredAccounts().contains(selectedAccountID())
        || artist().isEmpty() || selectedMusicianID().isEmpty() || hasUnresolvedDraft())
        return;
    for (const FanqieUploadJob &job : visibleJobs()) {
        if (job.isReleased() || job.isPaused() || job.state != u"待上传" || job.lyrics.isEmpty()
            || excludingRecordIDs.contains(job.recordID))
            continue;
        if (receiptsRefuse())
            return;
        m_queue.autoProbeInFlight = true;
        // Runs from the next turn of the event loop, as a task started on the main actor.
        QTimer::singleShot(0, this, [this, job] { probeAndUpload(job); });
        return;
    }
}

QCoro::Task<> FanqieUploadManager::probeAndUpload(FanqieUploadJob job)
{
    QPointer self(this);
    bool formOpen = false;
    try {
        const std::optional<QJsonValue> value = co_await javaScript(queuescripts::script(QStringLiteral("upload-form-probe")));
        if (!self)
            co_return;
        // The form counts only on the configured site: a look-alike page is no upload form.
        formOpen = value && value->isBool() && value->toBool();
        if (formOpen)
            formOpen = co_await attachedPageOnSite();
    } catch (...) {
        // Chrome unreachable, the page gone or the script failed: the next heartbeat probes again.
    }
    if (!self)
        co_return;
    if (formOpen)
        upload(job);
    m_queue.autoProbeInFlight = false;
}

} // namespace hv
