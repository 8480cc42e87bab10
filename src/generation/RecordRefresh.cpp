#include "app/AppModel.h"
#include "base/Detach.h"
#include "base/Clock.h"
#include "base/TaskGroup.h"
#include "generation/RecordPollingPolicy.h"
#include "generation/RecordStatus.h"

#include <QPointer>

namespace hv {

using namespace std::chrono_literals;

namespace {

constexpr int maxSyncsAtOnce = 5;

QCoro::Task<bool> syncChild(QPointer<AppModel> model, QString id)
{
    if (model)
        co_await model->syncRecord(id);
    co_return true;
}

} // namespace

QCoro::Task<> AppModel::refreshRecords()
{
    QPointer self(this);
    const QStringList ids = RecordPollingPolicy::select(generationRecords(), clock().now());

    // The group keeps its children alive; the model may go while they wait.
    TaskGroup<bool> syncs;
    for (const QString &id : ids) {
        if (syncs.outstanding() >= maxSyncsAtOnce) {
            co_await syncs.next();
            if (!self)
                co_return;
        }
        syncs.add(syncChild(self, id));
    }
    while (syncs.outstanding() > 0)
        co_await syncs.next();
}

void AppModel::retryRecord(const GenerationRecord &record)
{
    if (!record.isWorkflow() || m_activeRecordSyncs.contains(record.id))
        return;
    // The status tests use the value the caller saw, not the stored one.
    if (recordByID(record.id) && record.status != RecordStatus::succeeded) {
        updateRecord(record.id, [](GenerationRecord &r) {
            r.saveFailures = 0;
            r.transportFailures = 0;
            r.networkRetryAfter.reset();
            r.status = RecordStatus::awaitingAutoRetry;
            r.finishedAt.reset();
            r.processingStartedAt = clock().now();
        });
        saveGenerationRecords();
        if (record.status == RecordStatus::stopped) {
            updateRecord(record.id, [](GenerationRecord &r) {
                r.status = RecordStatus::awaitingSync;
                r.finishedAt.reset();
            });
            saveGenerationRecords();
        }
    }
    detach(syncRecord(record.id), "syncRecord"); // runs on by itself
}

QCoro::Task<> AppModel::runRecordPolling()
{
    QPointer self(this);
    while (self && self->m_isAuthenticated) {
        co_await self->refreshRecords();
        if (!self)
            co_return;
        // A sign-out during the pass or the wait ends the loop at the next check.
        co_await clock().sleep(10s);
    }
    if (self)
        self->m_recordPollingStarted = false;
}

} // namespace hv
