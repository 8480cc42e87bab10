#include "app/AppModel.h"
#include "creative/TopicDedupPolicy.h"

namespace hv {

void AppModel::saveUsedTopicRequests() { m_settings.setStringMap(QStringLiteral("usedTopicRequests"), m_usedTopicRequests); }

// Fills the used-topic history in from what was really written or submitted, so the history stays
// complete across restarts and before a cleanup removes records.
void AppModel::migrateUsedTopics()
{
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
