#include "app/AppModel.h"
#include "creative/TopicDedupPolicy.h"
#include "base/Detach.h"
#include "daily/StoredValues.h"

#include <QPointer>
#include <QtConcurrent>
#include <qcoro/qcorofuture.h>

namespace hv {

namespace {
const QString usedTopicsKey = QStringLiteral("usedTopicRequests");

struct StoredUsedTopics
{
    StringMap entries;
    qsizetype skipped = 0;
};
} // namespace

void AppModel::saveUsedTopicRequests() { m_settings.setStringMap(usedTopicsKey, usedTopics()); }

StringMap &AppModel::usedTopics()
{
    ensureUsedTopics();
    return m_usedTopicRequests;
}

void AppModel::ensureUsedTopics()
{
    if (!m_usedTopicsPending)
        return;
    // Needed before the read on the worker is done: read here (waits for the file if the worker is
    // decoding it).
    qsizetype skipped = 0;
    StringMap stored = readStringMapLeniently(m_settings, usedTopicsKey, &skipped);
    takeStoredUsedTopics(std::move(stored), skipped);
}

void AppModel::takeStoredUsedTopics(StringMap stored, qsizetype skipped)
{
    m_usedTopicsPending = false;
    keepSkippedEntriesAside(m_settings, usedTopicsKey, skipped, [this](const QString &m) { appendLog(m); });
    const qsizetype before = stored.size();
    for (auto it = m_usedTopicRequests.cbegin(); it != m_usedTopicRequests.cend(); ++it)
        stored.insert(it.key(), it.value());
    const bool added = !m_usedTopicRequests.isEmpty() && (stored.size() != before || stored != m_usedTopicRequests);
    m_usedTopicRequests = std::move(stored);
    if (added)
        saveUsedTopicRequests();
}

// The start-up read of the history, on a worker, after the window's settings: the file's main section
// decodes it with everything else, and at 50,000 songs that took longer than the window.
QCoro::Task<> AppModel::loadUsedTopicsInBackground()
{
    QPointer self(this);
    QFuture<std::shared_ptr<StoredUsedTopics>> reading = QtConcurrent::run([] {
        Settings::decodeDeferred();
        Settings settings;
        auto read = std::make_shared<StoredUsedTopics>();
        read->entries = readStringMapLeniently(settings, usedTopicsKey, &read->skipped);
        return read;
    });
    const std::shared_ptr<StoredUsedTopics> read = co_await reading;
    if (!self)
        co_return;
    if (m_usedTopicsPending)
        takeStoredUsedTopics(std::move(read->entries), read->skipped);
    m_endsDeferredRead = false;
    Settings::endDeferredRead(m_settings);
}

// Fills the used-topic history in from what was really written or submitted, so the history stays
// complete across restarts and before a cleanup removes records.
void AppModel::migrateUsedTopics()
{
    ensureUsedTopics();
    const StringMap before = m_usedTopicRequests;
    for (const GenerationRecord &record : generationRecords()) {
        const bool written = record.apiJobId.has_value() || !record.lyrics.value_or(QString()).isEmpty();
        if (!written || m_usedTopicRequests.contains(record.id))
            continue;
        m_usedTopicRequests.insert(record.id, TopicDedupPolicy::key(record.title));
    }

    for (const DailyMusicRun &run : std::as_const(m_dailyRuns)) {
        const auto plan = std::find_if(m_dailyPlans.cbegin(), m_dailyPlans.cend(),
                                       [&](const DailyMusicPlan &p) { return p.id == run.planID; });
        if (plan == m_dailyPlans.cend() || !run.references || run.references->isEmpty())
            continue;
        const qsizetype earlierRuns = std::count_if(m_dailyRuns.cbegin(), m_dailyRuns.cend(), [&](const DailyMusicRun &r) {
            return r.planID == plan->id && r.day != run.day && r.day < run.day;
        });
        const qsizetype offset = earlierRuns * run.requestIDs.size();
        const QList<ReferenceSong> &references = *run.references;
        for (qsizetype v = 0; v < run.requestIDs.size(); ++v) {
            const QString &requestID = run.requestIDs[v];
            bool used = v < run.submitted;
            if (!used) {
                const GenerationRecord *record = recordByID(requestID);
                used = record && !record->lyrics.value_or(QString()).isEmpty();
            }
            if (!used)
                continue;
            const ReferenceSong &topic = run.selectedTopics && run.selectedTopics->size() > v
                                             ? run.selectedTopics->at(v)
                                             : references.at((v + offset) % references.size());
            m_usedTopicRequests.insert(requestID, TopicDedupPolicy::key(topic.title));
        }
    }
    // The history of a long-used app is large enough that rewriting it at every start shows.
    if (m_usedTopicRequests != before)
        saveUsedTopicRequests();
}

} // namespace hv
