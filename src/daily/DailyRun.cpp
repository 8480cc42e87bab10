// The daily run task: the credit check, the topic snapshot, one song after another, and the outcome.
#include "app/AppModel.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "base/Json.h"
#include "base/UserLocale.h"
#include "daily/DailyTaskPolicy.h"
#include "daily/TaskTextTitles.h"
#include "generation/RecordStatus.h"
#include "kugou/KugouClient.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace hv {

using namespace std::chrono_literals;

namespace {

// Both throws of this text end the song loop, and the wording holds none of the phrases retryDelay
// looks for. Adding such a phrase would turn the stop into an automatic restart.
const QString snapshotIncomplete = QStringLiteral("当天题材快照不完整，请核对任务");

// The text a daily run keeps of an error. A transport failure's own description may name the request
// address with its query (tokens, the Kugou user id), so the run keeps the program's own words.
QString dailyErrorText(const std::exception_ptr &error)
{
    try {
        // Rethrowing is the way to look at the type behind an exception_ptr. The catch-all below
        // swallows every other type, so errorText words it after the try.
        std::rethrow_exception(error);
    } catch (const TransportError &e) {
        return e.isTimeout() ? QStringLiteral("网络请求超时，请稍后重试") : QStringLiteral("网络连接失败，请稍后重试");
    } catch (...) {
    }
    return errorText(error);
}

// Used when a run ends in attention, to leave finished songs alone. It is wider than the pass-over
// test in runDailySongs, which does not look at succeeded.
bool settled(const GenerationRecord &r)
{
    return r.apiJobId || r.status == RecordStatus::skipped || r.status == RecordStatus::succeeded;
}

} // namespace

// Tested before each song and again just before submission, because the user can sign out or
// switch accounts while the run is suspended in a co_await.
bool AppModel::dailyAccountMatches(const DailyMusicPlan &plan) const
{
    return m_isAuthenticated && m_loginEmail == plan.halvoraEmail;
}

void AppModel::writeRecordsDurably()
{
    // saveSoon hands the change over and flush reports the outcome at once. An empty string means
    // success; any other text becomes an exception, which keeps produceDailySong from reaching
    // syncRecord.
    m_records.saveSoon();
    if (const QString failure = m_records.flush(); !failure.isEmpty())
        throw PelloAppError(QStringLiteral("生成记录保存失败：") + failure);
}

// Runs credit check, topics and songs in that order, and turns whatever they throw into the run's
// final state after the try. The outcomes are submitted, waiting with a retry time, attention, or
// an untouched skipped. Nothing is thrown on to launchDailyRun from the three steps.
QCoro::Task<> AppModel::runDailyTask(DailyRunStart start)
{
    // The model can be destroyed while this coroutine is suspended, so self is tested after each
    // co_await before a member is touched.
    QPointer self(this);
    std::exception_ptr failure;
    try {
        const qint64 balance = co_await fetchBalance();
        if (!self)
            co_return;
        if (balance < 1)
            throw PelloAppError(QStringLiteral("积分不足，请充值后继续本日任务"));
        const QList<ReferenceSong> topics = co_await dailyTopics(start);
        if (!self)
            co_return;
        co_await runDailySongs(start, topics);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Looked up by id only now, since m_dailyRuns may have changed during the awaits and an older
    // pointer or index could be stale.
    DailyMusicRun *run = dailyRunByID(start.runID);
    if (!run) // gone while the task worked: nothing to report on
        co_return;
    if (!failure) {
        // Submitted means the song loop ended without throwing, not that each song has a job: a
        // batch of five with one skipped song still ends here.
        run->state = DailyRunState::submitted;
        run->retryAfter.reset();
        run->detail = QStringLiteral("本日生成任务已提交；生成、保存及发行分别跟踪。");
    } else if (run->state == DailyRunState::skipped) {
        // The skipped state and its detail stay as they are; the cancellation that ended the work
        // is not reported as an error.
        saveDailyState();
        co_return;
    } else {
        const QString message = publicText(dailyErrorText(failure));
        const qint64 attempts = run->retryAttempts.value_or(0);
        // The original exception is judged here, not the reworded message, so a transport failure
        // is still recognised by its type.
        if (const auto delay = DailyTaskPolicy::retryDelay(failure, attempts)) {
            const QDateTime retryAt = clock().now().addMSecs(qint64(*delay * 1000));
            run->state = DailyRunState::waiting;
            run->retryAfter = retryAt;
            // The first failure finds 0 attempts, waits 30 s and stores 1; the next waits 60 s and
            // stores 2. The count stops at 5, and from 4 on the delay is 300 s.
            run->retryAttempts = std::min<qint64>(attempts + 1, 5);
            run->detail = QStringLiteral("等待自动恢复 ") + standardTimeText(retryAt) + QStringLiteral(" · ") + message;
        } else {
            // A copy, so the loop does not depend on run still pointing into m_dailyRuns while
            // records are updated and saved.
            const QStringList ids = run->requestIDs;
            run->state = DailyRunState::attention;
            run->retryAfter.reset();
            run->detail = message;
            for (const QString &id : ids) {
                const bool done = std::any_of(generationRecords().cbegin(), generationRecords().cend(),
                                              [&](const GenerationRecord &r) { return r.id == id && settled(r); });
                // Only unsettled songs take the error. If the first of two songs has a job id and
                // the second has none, just the second becomes needsAttention. The waiting branch
                // above leaves the records alone, as the run will come back to them.
                if (!done && updateRecord(id, [&](GenerationRecord &r) {
                        r.status = RecordStatus::needsAttention;
                        r.error = message;
                    }))
                    saveGenerationRecords();
            }
        }
    }
    emit dailyRunsChanged();
    setDailyMessage(start.plan.name + QStringLiteral("：") + dailyRunByID(start.runID)->detail);
    saveDailyState();
}

// Works through the request ids strictly in order and can be entered again for the same run: songs
// already submitted or skipped are passed over. A failing song is either skipped or ends the whole
// run, depending on where its title came from.
QCoro::Task<> AppModel::runDailySongs(DailyRunStart start, QList<ReferenceSong> topics)
{
    QPointer self(this);
    const DailyMusicPlan &plan = start.plan;
    // Copied because liveDailyRun returns a reference into m_dailyRuns, which must not be held
    // across the awaits in the loop.
    const QStringList requestIDs = liveDailyRun(start.runID).requestIDs;
    for (qsizetype i = 0; i < requestIDs.size(); ++i) {
        const QString &id = requestIDs[i];
        start.token.throwIfCancelled();
        if (liveDailyRun(start.runID).state == DailyRunState::skipped)
            throw CancelledError();
        if (!dailyAccountMatches(plan))
            throw PelloAppError(QStringLiteral("澜禾账号已切换或退出，任务暂停"));
        // start.plan is a snapshot from the start of the run, so disabling or deleting the plan
        // can be seen only in the live list.
        const auto live = std::find_if(m_dailyPlans.cbegin(), m_dailyPlans.cend(),
                                       [&](const DailyMusicPlan &p) { return p.id == plan.id; });
        if (live == m_dailyPlans.cend() || !live->enabled)
            throw PelloAppError(QStringLiteral("每日计划已暂停，已提交歌曲继续生成"));
        if (const GenerationRecord *r = recordByID(id); r && (r->apiJobId || r->status == RecordStatus::skipped))
            continue;

        // The snapshot of a title-file plan may hold fewer topics than songs. With 3 topics, i = 3
        // reads the file again and appends the fourth; i = 4 would mean slot 3 never got one, and
        // the run stops.
        if (plan.titlesFile && i >= topics.size()) {
            // A title for every earlier song is in the list; a gap would give this song another's title.
            if (i > topics.size())
                throw PelloAppError(snapshotIncomplete);
            const QStringList titles = TaskTextTitles::read(*plan.titlesFile);
            if (titles.isEmpty())
                throw PelloAppError(QStringLiteral("TXT 已用完，本批暂停；补充歌名后继续执行"));
            topics.append(ReferenceSong{titles.first(), titles.first(), QString()});
            // Stored before the song is produced, so a restart finds the same title in the same
            // slot instead of reading another from the file.
            liveDailyRun(start.runID).selectedTopics = topics;
            emit dailyRunsChanged();
            saveDailyState();
        }
        if (i >= topics.size())
            throw PelloAppError(snapshotIncomplete);
        const ReferenceSong topic = topics[i];
        liveDailyRun(start.runID).detail = QStringLiteral("写词并提交 ") + QString::number(i + 1) + u'/' + QString::number(plan.count);
        emit dailyRunsChanged();
        saveDailyState();

        // The exception is carried out of the try, so self is checked first and the choice between
        // cancel, stop and skip is made in one place.
        std::exception_ptr songFailure;
        try {
            co_await produceDailySong(start, id, topic);
            if (!self)
                co_return;
            DailyMusicRun &run = liveDailyRun(start.runID);
            // Recounted from the records rather than incremented, so a resumed run includes
            // earlier submissions: two from before and one now give 3.
            run.submitted = std::count_if(run.requestIDs.cbegin(), run.requestIDs.cend(), [this](const QString &rid) {
                const GenerationRecord *r = recordByID(rid);
                return r && r->apiJobId;
            });
            emit dailyRunsChanged();
            saveDailyState();
            startRecordPolling();
            co_await clock().sleep(2s, start.token);
            if (!self)
                co_return;
            start.token.throwIfCancelled();
        } catch (...) {
            songFailure = std::current_exception();
        }
        if (!self)
            co_return;
        if (!songFailure)
            continue;
        // Must come before the skip below, or a cancelled run would mark its current song as
        // skipped and later restarts would pass it over.
        if (start.token.isCancelled())
            throw CancelledError();
        if (plan.titlesFile) // a title-file song is never skipped, so no consumed title is lost
            std::rethrow_exception(songFailure);
        // Even a timeout costs only this song: retryDelay is not asked, and the loop goes on with
        // the next id.
        const QString text = dailyErrorText(songFailure);
        if (updateRecord(id, [&](GenerationRecord &r) {
                r.status = RecordStatus::skipped;
                r.error = text;
                r.finishedAt = clock().now();
            }))
            saveGenerationRecords();
        appendLog(QStringLiteral("《") + topic.title + QStringLiteral("》处理失败，已跳过，继续下一首"));
    }
}

// Two stages: write the lyrics and store them in the record, then submit the record. A record that
// already has lyrics goes straight to the second stage, so a restart after a failed submission
// does not write them again.
QCoro::Task<> AppModel::produceDailySong(DailyRunStart start, QString id, ReferenceSong topic)
{
    QPointer self(this);
    const DailyMusicPlan &plan = start.plan;
    const GenerationRecord *existing = recordByID(id);
    if (!existing || !existing->lyrics) {
        const bool original = plan.mode == u"original";
        // Comes before the first co_await of this song. A retry that still has no lyrics calls it
        // again with the same id and title.
        if (plan.titlesFile && !plan.titlesFile->isEmpty())
            TaskTextTitles::consume(*plan.titlesFile, id, topic.title);
        const auto markStatus = [&](const QString &status) {
            if (updateRecord(id, [&](GenerationRecord &r) {
                    r.status = status;
                    // Clears the error of an earlier attempt, so a retried song does not show it
                    // beside its new status.
                    r.error.reset();
                }))
                saveGenerationRecords();
        };
        markStatus(original ? RecordStatus::writingLyrics : RecordStatus::readingReference);
        QString referenceLyrics;
        OptionalReferenceSong reference;
        if (!original) {
            referenceLyrics = co_await KugouClient::lyrics(topic.mid, topic.title, topic.artist, start.token);
            if (!self)
                throw CancelledError();
            reference = topic;
        }
        markStatus(RecordStatus::writingLyrics);

        // Every argument named: g++ 12 destroys some temporaries of a co_await expression twice.
        const QString topicText = original ? QStringLiteral("以《") + topic.title + QStringLiteral("》为题，创作全新故事与歌词")
                                           : QString();
        const QString desiredTitle = original ? topic.title : QString();
        const OptionalString mode = plan.mode;
        const OptionalString arrangement = plan.style;
        // Derived from the song's id, so a repeated attempt at the same song sends the same
        // request id.
        const OptionalString lyricRequestID = id + QStringLiteral("-lyrics");
        const OptionalString templateID = plan.taskLyricTemplateID;
        const QJsonObject answer = co_await requestCreativeDraft(topicText, reference, referenceLyrics, mode, arrangement,
                                                                 desiredTitle, lyricRequestID, templateID, start.token);
        if (!self)
            throw CancelledError();

        // The answer's fields are type-checked: a missing or non-string title or lyrics becomes
        // empty and is refused below.
        const QJsonValue titleValue = answer.value(u"title");
        const QJsonValue lyricsValue = answer.value(u"lyrics");
        const QJsonValue styleValue = answer.value(u"stylePrompt");
        const QString title = titleValue.isString() ? titleValue.toString() : QString();
        const QString lyrics = lyricsValue.isString() ? lyricsValue.toString() : QString();
        // Style precedence: a non-blank customPrompt, then the answer's stylePrompt, then
        // plan.style. A customPrompt of spaces only counts as absent.
        QString style = plan.style;
        if (plan.customPrompt && !plan.customPrompt->trimmed().isEmpty())
            style = *plan.customPrompt;
        else if (styleValue.isString())
            style = styleValue.toString();
        if (title.isEmpty() || lyrics.isEmpty())
            throw PelloAppError(QStringLiteral("写词结果不完整"));

        // Replaces the whole record, so a field not set here falls back to its default, including
        // an earlier error.
        GenerationRecord record;
        record.id = id;
        record.title = title;
        record.status = RecordStatus::awaitingSubmission;
        record.startedAt = start.startedAt;
        record.workflow = true;
        record.lyrics = lyrics;
        takePlanRelease(record, plan);
        // Uses the run's day, not the current date, so a run resumed after midnight keeps its
        // folder.
        record.dailyOutputFolder = dailyOutputFolder(plan, start.day);
        record.dailyStyle = style;
        if (!updateRecord(id, [&](GenerationRecord &r) { r = record; }))
            m_records.prepend(record);
        saveGenerationRecords();
    }

    if (!dailyAccountMatches(plan))
        throw PelloAppError(QStringLiteral("澜禾账号已退出，任务暂停"));
    writeRecordsDurably(); // a song is never submitted before its record is on disk
    const QDateTime now = clock().now();
    if (updateRecord(id, [&](GenerationRecord &r) {
            // Set once: a later attempt on the same record keeps the first time.
            if (!r.processingStartedAt)
                r.processingStartedAt = now;
        }))
        saveGenerationRecords();
    // No member is used after this await, so the self check is left to runDailySongs.
    co_await syncRecord(id);
}

} // namespace hv
