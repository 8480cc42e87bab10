// Batch preparation and replenishment: the run of a plan for a day with its placeholder records, and
// fresh slots for songs that were given up.
#include "app/AppModel.h"
#include "base/Clock.h"
#include "base/FileNames.h"
#include "daily/TaskTextTitles.h"
#include "generation/RecordStatus.h"

#include <QDir>
#include <QUuid>

namespace hv {

namespace {

// Outside data (account id, the site's musician id, the day key) as exactly one harmless path component
// that the file system can hold.
QString cleanComponent(QString text)
{
    text.replace(u'/', u'_');
    text.replace(u'\\', u'_');
    text.replace(QChar(u'\0'), u'_');
    // An empty component would drop a folder level and dots would be resolved by cleanPath, so
    // both become underscores: ".." gives "__" and an empty text gives "_".
    if (text.isEmpty() || text == u"." || text == u"..")
        text = QString(qMax<qsizetype>(1, text.size()), u'_');
    return fileNames::fittedStem(text);
}

} // namespace

QString newDailyRequestID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// Copies the plan's release settings into a new record. An unset signing identity becomes
// "personal" and an unset fast release mode becomes true. prepareDailyRecords calls this only for
// records it creates, so an existing record is not refreshed there when the plan changes.
void AppModel::takePlanRelease(GenerationRecord &record, const DailyMusicPlan &plan)
{
    record.releaseAccountID = plan.accountID;
    record.releaseMusicianID = plan.musicianID;
    record.signingIdentity = plan.signingIdentity.value_or(QStringLiteral("personal"));
    record.signingCompany = plan.signingCompany;
    record.fastReleaseMode = plan.fastReleaseMode.value_or(true);
    record.batchCoverPath = plan.batchCoverPath;
    record.secondSuffixPool = plan.secondSuffixPool;
    record.dailyPlanID = plan.id;
}

// Nests account, musician and day below the plan's output folder, so batches with different day
// keys get folders of their own.
QString AppModel::dailyOutputFolder(const DailyMusicPlan &plan, const QString &day)
{
    const QString root = QDir::cleanPath(QDir(plan.outputFolder).filePath(QStringLiteral("每日任务")));
    const QString folder = QDir::cleanPath(root + u'/' + cleanComponent(plan.accountID) + u'/'
                                           + cleanComponent(plan.musicianID) + u'/' + cleanComponent(day));
    // Clean components cannot climb out; the check keeps it so if the cleaning ever changes.
    if (!folder.startsWith(root + u'/'))
        return root;
    return folder;
}

// Can be called again for the same plan and day: it creates the run only if none matches, and a
// record only for request IDs that have none. That is how it serves both a new batch and one in
// which replenishFailedDailySongs has swapped some IDs.
void AppModel::prepareDailyRecords(const DailyMusicPlan &plan, const QString &day, const QDateTime &now)
{
    const auto matches = [&](const DailyMusicRun &r) { return r.planID == plan.id && r.day == day; };
    if (std::none_of(m_dailyRuns.cbegin(), m_dailyRuns.cend(), matches)) {
        DailyMusicRun run;
        run.id = plan.id + u'-' + day;
        run.planID = plan.id;
        run.day = day;
        // The plan's count is read only here, when the run is created. A plan later changed from
        // 10 to 20 songs leaves an existing run at its 10 slots.
        for (qint64 i = 0; i < plan.count; ++i)
            run.requestIDs.append(newDailyRequestID());
        run.state = DailyRunState::waiting;
        run.detail = QStringLiteral("已排队，等待开始");
        run.lastAttempt = now;
        m_dailyRuns.append(run);
        emit dailyRunsChanged();
    }
    // The block above has made sure that a match exists, so the result is dereferenced unchecked.
    // The copy stays valid whatever happens to the run list afterwards.
    const DailyMusicRun run = *std::find_if(m_dailyRuns.cbegin(), m_dailyRuns.cend(), matches);

    const QString folder = dailyOutputFolder(plan, day);
    for (qsizetype i = 0; i < run.requestIDs.size(); ++i) {
        if (recordByID(run.requestIDs[i]))
            continue;
        GenerationRecord r;
        r.id = run.requestIDs[i];
        r.title = plan.name + QStringLiteral(" · 第 ") + QString::number(i + 1) + QStringLiteral(" 首");
        r.status = RecordStatus::queued;
        r.startedAt = now;
        r.workflow = true;
        takePlanRelease(r, plan);
        r.dailyOutputFolder = folder;
        m_records.prepend(r);
    }
    saveGenerationRecords();
    flushGenerationRecords(); // the run's placeholders reach the disk with the run
    saveDailyState();
}

// Gives slots whose song was skipped a new request ID and queues their plans; true if at least one
// slot was refilled. It only prepares and queues, and does not start the processing itself.
bool AppModel::replenishFailedDailySongs()
{
    if (!m_isAuthenticated || m_dailyRunning)
        return false;
    const auto givenUp = [this](const QString &id) {
        const GenerationRecord *r = recordByID(id);
        return r && r->status == RecordStatus::skipped;
    };
    // A slot has taken its title from the file once its song was written, submitted or given up.
    const auto titleTaken = [this](const QString &id) {
        const GenerationRecord *r = recordByID(id);
        return r && (r->apiJobId || !r->lyrics.value_or(QString()).isEmpty() || r->status == RecordStatus::skipped);
    };

    bool changed = false;
    // Loops over a copy, because the body changes m_dailyPlans and emits signals. The plan seen
    // here therefore keeps its values from before the loop.
    for (const DailyMusicPlan &plan : QList<DailyMusicPlan>(m_dailyPlans)) {
        if (!plan.enabled || plan.halvoraEmail != m_loginEmail)
            continue;
        qsizetype at = -1;
        // Searches from the end for the newest run. If the plan has an execution day, only the run
        // of that batch counts.
        for (qsizetype i = m_dailyRuns.size() - 1; i >= 0; --i) {
            const DailyMusicRun &r = m_dailyRuns[i];
            if (r.planID == plan.id && (!plan.executionDay || r.day == *plan.executionDay)) {
                at = i;
                break;
            }
        }
        if (at < 0 || m_dailyRuns[at].state == DailyRunState::skipped)
            continue;
        // Edited as a copy and written back once all slots are done, so a run without a refill
        // stays as it was.
        DailyMusicRun run = m_dailyRuns[at];

        const bool titleFile = plan.titlesFile && !plan.titlesFile->isEmpty();
        QStringList titles;
        if (titleFile) {
            try {
                titles = TaskTextTitles::read(*plan.titlesFile);
            } catch (const std::exception &) {
                // An unreadable title file holds up only this plan; the others still get their
                // turn.
                continue;
            }
            // A slot not yet titled would take the file's first line as well: wait until every slot but
            // the given-up ones has taken its title, so no two slots share one line.
            if (!std::all_of(run.requestIDs.cbegin(), run.requestIDs.cend(), titleTaken))
                continue;
        }

        const QStringList before = run.requestIDs;
        for (qsizetype i = 0; i < run.requestIDs.size(); ++i) {
            if (!givenUp(run.requestIDs[i]))
                continue;
            // Counted by slot position, since the request ID changes with each refill. Slot 0 is
            // refilled at counts 0 and 1; at 2 it stays given up.
            const QString key = QString::number(i);
            if (run.replacementCounts.value_or(QMap<QString, qint64>{}).value(key, 0) >= 2)
                continue;
            if (titleFile) {
                // The new title is stored at index i, so the topic list must run parallel to the
                // request IDs. Without that, or with no title left, the slot stays given up.
                if (titles.isEmpty() || !run.selectedTopics || run.selectedTopics->size() != run.requestIDs.size())
                    continue;
                // Taken off the local list, so two slots refilled in one pass get successive
                // titles.
                const QString t = titles.takeFirst();
                (*run.selectedTopics)[i] = ReferenceSong{t, t, QString()};
            }
            if (!run.replacementCounts)
                run.replacementCounts.emplace();
            (*run.replacementCounts)[key] += 1;
            if (!run.failedRequestIDs)
                run.failedRequestIDs.emplace();
            // The old ID must be noted before the next line overwrites it; afterwards the run
            // would have no link to the failed record.
            run.failedRequestIDs->append(run.requestIDs[i]);
            run.requestIDs[i] = newDailyRequestID();
            // Clears the topics of the whole batch, not just of slot i. With a title file the list
            // stays, as its entry for this slot has just been replaced.
            if (!titleFile)
                run.selectedTopics.reset();
            run.state = DailyRunState::waiting;
            run.detail = QStringLiteral("失败歌曲自动补位，保留已完成歌曲；每个位置最多补位两次");
            changed = true;
        }
        if (run.requestIDs == before)
            continue;
        // The new IDs have no record yet, so they count as not submitted.
        run.submitted = std::count_if(run.requestIDs.cbegin(), run.requestIDs.cend(), [this](const QString &id) {
            const GenerationRecord *r = recordByID(id);
            return r && r->apiJobId;
        });
        // Must come before prepareDailyRecords, which looks the run up in m_dailyRuns and creates
        // placeholders for the IDs it finds there.
        m_dailyRuns[at] = run;
        emit dailyRunsChanged();
        prepareDailyRecords(plan, run.day, clock().now());
        // The loop variable is a copy, so the real plan is found by its ID. Its execution day is
        // set to this run's day, which makes the refilled batch the current one.
        for (DailyMusicPlan &p : m_dailyPlans) {
            if (p.id == plan.id) {
                p.executionDay = run.day;
                break;
            }
        }
        emit dailyPlansChanged();
        if (!m_queuedDailyPlanIDs.contains(plan.id)) {
            m_queuedDailyPlanIDs.append(plan.id);
            emit queuedDailyPlanIDsChanged();
        }
    }
    // prepareDailyRecords saved before the execution day and the queue were changed, so one more
    // save follows.
    if (changed)
        saveDailyState();
    return changed;
}

} // namespace hv
