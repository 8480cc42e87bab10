#include "app/AppModel.h"
#include "creative/TopicDedupPolicy.h"
#include "base/Detach.h"
#include "daily/StoredValues.h"
#include "base/AppIdentity.h"
#include "base/Json.h"

#include <QDir>
#include <QStandardPaths>

#include <QPointer>
#include <QtConcurrent>
#include <qcoro/qcorofuture.h>

namespace hv {

namespace {
// Where older versions kept the history: a key of the settings file.
const QString settingsKey = QStringLiteral("usedTopicRequests");
} // namespace

// What the start found: the history's own file, or (before its first move) the settings' key.
struct StoredUsedTopics
{
    UsedTopicStore::Read file;
    bool fromSettings = false;
    qsizetype skipped = 0; // entries of the settings' key that were no text
};

QString AppModel::usedTopicsFileURL()
{
    const QString support = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(support).filePath(identity::productFolder + QStringLiteral("/选题去重历史.json"));
}

StoredUsedTopics AppModel::readStoredUsedTopics()
{
    StoredUsedTopics stored;
    stored.file = UsedTopicStore::read(usedTopicsFileURL());
    if (stored.file.outcome == UsedTopicStore::Read::Outcome::Missing) {
        Settings settings;
        stored.fromSettings = settings.contains(settingsKey);
        if (stored.fromSettings)
            stored.file.entries = readStringMapLeniently(settings, settingsKey, &stored.skipped);
    }
    return stored;
}

void AppModel::saveUsedTopicRequests()
{
    ensureUsedTopics(); // a save before the stored history is in would replace it
    m_usedTopics.saveSoon();
}

bool AppModel::flushUsedTopics()
{
    const QString failure = m_usedTopics.flush();
    if (!failure.isEmpty())
        appendLog(QStringLiteral("⚠️ 选题去重历史保存失败：") + failure);
    return failure.isEmpty();
}

StringMap &AppModel::usedTopics()
{
    ensureUsedTopics();
    return m_usedTopics.entries();
}

void AppModel::ensureUsedTopics()
{
    // Needed before the read on the worker is done: read here.
    if (m_usedTopicsPending)
        takeStoredUsedTopics(readStoredUsedTopics());
}

void AppModel::takeStoredUsedTopics(StoredUsedTopics stored)
{
    m_usedTopicsPending = false;
    StringMap &entries = m_usedTopics.entries();
    StringMap read = std::move(stored.file.entries);
    const qsizetype before = read.size();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        read.insert(it.key(), it.value());
    const bool added = !entries.isEmpty() && (read.size() != before || read != entries);
    entries = std::move(read);

    if (stored.file.outcome == UsedTopicStore::Read::Outcome::Damaged) {
        // Kept aside before the next save replaces it.
        const QString path = usedTopicsFileURL();
        const QString aside = json::keepUnreadableAside(path);
        appendLog(QStringLiteral("⚠️ ")
                  + (aside.isEmpty() ? QStringLiteral("选题去重历史无法读取，且未能另存副本：") + path
                                     : QStringLiteral("选题去重历史无法读取，原文件已另存为：") + aside));
    }
    if (stored.fromSettings) {
        // Moved once from the settings file: its key goes only once the history's own file is on disk.
        keepSkippedEntriesAside(m_settings, settingsKey, stored.skipped, [this](const QString &m) { appendLog(m); });
        m_usedTopics.saveSoon();
        if (!flushUsedTopics())
            return;
        m_settings.remove(settingsKey);
        m_settings.sync();
        return;
    }
    if (stored.file.outcome == UsedTopicStore::Read::Outcome::Read && m_settings.contains(settingsKey)) {
        // An earlier move wrote the file but did not get to remove the key.
        m_settings.remove(settingsKey);
        m_settings.sync();
    }
    if (added)
        saveUsedTopicRequests();
}

// The start-up read of the history, on a worker.
QCoro::Task<> AppModel::loadUsedTopicsInBackground()
{
    QPointer self(this);
    QFuture<std::shared_ptr<StoredUsedTopics>> reading =
        QtConcurrent::run([] { return std::make_shared<StoredUsedTopics>(readStoredUsedTopics()); });
    const std::shared_ptr<StoredUsedTopics> read = co_await reading;
    if (!self)
        co_return;
    if (m_usedTopicsPending)
        takeStoredUsedTopics(std::move(*read));
}

// Fills the used-topic history in from what was really written or submitted, so the history stays
// complete across restarts and before a cleanup removes records.
void AppModel::migrateUsedTopics()
{
    StringMap &history = usedTopics();
    // Whether anything changed, followed as it happens: a copy of the history to compare with would
    // be a copy of every entry at every start.
    bool changed = false;
    const auto put = [&](const QString &requestID, const QString &key) {
        const auto found = history.find(requestID);
        if (found == history.end())
            history.insert(requestID, key);
        else if (*found != key)
            *found = key;
        else
            return;
        changed = true;
    };
    for (const GenerationRecord &record : generationRecords()) {
        const bool written = record.apiJobId.has_value() || !record.lyrics.value_or(QString()).isEmpty();
        if (written && !history.contains(record.id))
            put(record.id, TopicDedupPolicy::key(record.title));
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
            put(requestID, TopicDedupPolicy::key(topic.title));
        }
    }
    // The history of a long-used app is large enough that rewriting it at every start shows.
    if (changed)
        saveUsedTopicRequests();
}

} // namespace hv
