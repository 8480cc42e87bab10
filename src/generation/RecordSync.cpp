// One step of a generation record: submit, query the job, save the versions, or wait with a reason.
#include "app/AppModel.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "generation/RecordStatus.h"
#include "generation/ResultChecks.h"
#include "generation/ResultDownload.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QPointer>

namespace hv {

namespace {

// An absent list counts as 0, so the tests for two versions below need no check of their own.
qsizetype storedAudioCount(const GenerationRecord &r) { return r.remoteAudioURLs ? r.remoteAudioURLs->size() : 0; }

// Keeps first-seen order and drops repeats: ["a","a"] gives one address and so fails the test for
// two versions.
QStringList distinctStrings(const QJsonValue &value)
{
    if (!value.isArray())
        return {};
    QStringList out;
    for (const QJsonValue &v : value.toArray()) {
        // One entry that is no string voids the whole list, so a damaged answer is never taken for
        // a shorter valid one.
        if (!v.isString())
            return {};
        if (!out.contains(v.toString()))
            out.append(v.toString());
    }
    return out;
}

// All or nothing like distinctStrings: a single value that is no string gives an empty table,
// which then fails coversComplete for any audio.
StringMap stringTable(const QJsonValue &value)
{
    if (!value.isObject())
        return {};
    StringMap out;
    const QJsonObject o = value.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!it->isString())
            return {};
        out.insert(it.key(), it->toString());
    }
    return out;
}

// Shapes the stored result like an answer of the service, so that step D reads both the same way.
// Both optionals are dereferenced here; the caller must have checked that they are set.
QJsonObject storedJobState(const GenerationRecord &r)
{
    QJsonObject covers;
    for (auto it = r.remoteCoverURLs->begin(); it != r.remoteCoverURLs->end(); ++it)
        covers.insert(it.key(), *it);
    return {{QStringLiteral("status"), QStringLiteral("completed")},
            {QStringLiteral("audio_urls"), QJsonArray::fromStringList(*r.remoteAudioURLs)},
            {QStringLiteral("audio_covers"), covers}};
}

} // namespace

namespace ResultChecks {

bool coversComplete(const QStringList &audio, const QMap<QString, QString> &covers)
{
    // value() gives an empty string for an address without an entry, so a missing cover and an
    // empty one fail alike.
    return std::all_of(audio.begin(), audio.end(), [&](const QString &u) { return !covers.value(u).isEmpty(); });
}

bool inFolder(const QString &path, const QString &folder)
{
    // canonicalFilePath() is empty for a folder that does not exist; without the test on own, two
    // missing folders would compare equal. With folder /a, the path /a/x.mp3 passes and /a/b/x.mp3
    // does not.
    const QString own = QFileInfo(folder).canonicalFilePath();
    return !path.isEmpty() && !own.isEmpty() && QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath() == own;
}

bool versionPresent(const GenerationRecord &record, qsizetype i, const QString &path, const QString &versionFolder)
{
    // Tested before the disk, because a version the user deleted is not expected to have a file.
    if (record.deletedAudioVersions && record.deletedAudioVersions->contains(i))
        return true;
    return QFileInfo(path).isFile() && inFolder(path, versionFolder);
}

} // namespace ResultChecks

// Marks the id as being synced and returns false if it already was. Whoever claims must release,
// or later syncs of that record return at once.
bool AppModel::claimRecordSync(const QString &id)
{
    if (m_activeRecordSyncs.contains(id))
        return false;
    m_activeRecordSyncs.insert(id);
    return true;
}

QCoro::Task<> AppModel::syncRecord(QString id)
{
    // Nothing is awaited between this test and the claim below, so two syncs started on the same
    // thread cannot both get through for one id.
    if (m_cleanupBusy || m_activeRecordSyncs.contains(id))
        co_return;
    const GenerationRecord *stored = recordByID(id);
    if (!stored)
        co_return;
    // A copy, since the pointer leads into the stored list and must not be held across updates or
    // an await.
    GenerationRecord copy = *stored;
    if (RecordStatus::syncExempt().contains(copy.status))
        co_return;
    // Blank lyrics would still be charged as a song: the record waits for the user (an edit or a
    // retry), with no attempt clock running, and is written only when it is not already waiting so.
    if (!copy.apiJobId && (!copy.lyrics || copy.lyrics->trimmed().isEmpty())) {
        const QString reason = QStringLiteral("歌词为空，未提交生成；请补充歌词后重试");
        if (copy.status != RecordStatus::needsAttention || copy.error != reason) {
            updateRecord(id, [&](GenerationRecord &r) {
                r.status = RecordStatus::needsAttention;
                r.error = reason;
            });
            saveGenerationRecords();
        }
        co_return;
    }
    const QDateTime now = clock().now();
    if (copy.status == RecordStatus::awaitingNetwork) {
        // Steps A and H set this time 30 s ahead. A record can also wait for the network without
        // one, after a third failure or exhausted downloads, and then goes on at the next pass.
        if (copy.networkRetryAfter && *copy.networkRetryAfter > now)
            co_return;
        if (GenerationFailurePolicy::expired(copy, now)) {
            // Without a fresh start, step A would find the attempt still over and send the record
            // back to waiting each time.
            copy.processingStartedAt = now; // a new attempt
            updateRecord(id, [&](GenerationRecord &r) { r = copy; });
            saveGenerationRecords();
        }
    }
    if (!copy.apiJobId && !copy.processingStartedAt) {
        // Set in the copy for the step about to run and in the stored record, so that a restart of
        // the program goes on with the same clock.
        copy.processingStartedAt = now;
        updateRecord(id, [&](GenerationRecord &r) { r.processingStartedAt = now; });
        saveGenerationRecords();
    }

    // Held across the whole step, so a polling pass or a manual retry meanwhile leaves this record
    // alone.
    claimRecordSync(id);
    QPointer self(this);
    try {
        co_await syncRecordContents(id, copy);
    } catch (...) {
        // The step handles its own failures; this only keeps the id from staying blocked.
    }
    if (self)
        self->releaseRecordSync(id);
}

// Takes the record one stage further: the first of the steps A to G that applies writes its
// outcome and returns, and the next pass goes on from there. r is the state at the start; changes
// go through updateRecord by id, because the stored record may change or vanish during an await.
QCoro::Task<> AppModel::syncRecordContents(QString id, GenerationRecord r)
{
    QPointer self(this);
    // Carries the exception out of the handler, so that step H can test its type and also turn it
    // into text.
    std::exception_ptr failure;
    try {
        const QDateTime now = clock().now();

        // A: the attempt is over before anything is stored to save from.
        if (r.status != RecordStatus::succeeded && storedAudioCount(r) < 2 && GenerationFailurePolicy::expired(r, now)) {
            // Two stored addresses exempt a record from this limit, since saving can still go on
            // from them. apiJobId stays, so after the wait the same job is queried and no second
            // song is submitted.
            updateRecord(id, [&](GenerationRecord &x) {
                x.networkRetryAfter = now.addSecs(30);
                x.status = RecordStatus::awaitingNetwork;
                x.error = QStringLiteral("本轮查询超时；保留原任务，30 秒后自动继续同步");
            });
            saveGenerationRecords();
            co_return;
        }

        // B: submission.
        if (!r.apiJobId) {
            // A copy of the plan, as m_dailyPlans may change while the request runs; it stays
            // empty when no plan has the id.
            std::optional<DailyMusicPlan> plan;
            if (r.dailyPlanID) {
                for (const DailyMusicPlan &p : m_dailyPlans)
                    if (p.id == *r.dailyPlanID) {
                        plan = p;
                        break;
                    }
            }
            // Named, not a temporary: g++ 12 mishandles temporaries with destructors inside co_await.
            const std::function<QCoro::Task<QString>(CancelToken)> submit = [this, r, plan](CancelToken token) {
                // The request id depends on generationRetries, which a transport failure does not
                // raise. A submission whose answer was lost is therefore repeated under the same
                // id, for example "a-retry-1" again.
                return generate(r.title, r.lyrics.value_or(QString()), GenerationFailurePolicy::requestID(r),
                                r.dailyStyle, plan, token);
            };
            const QString jobId = co_await withinSunoDeadline<QString>(r, submit);
            if (!self)
                co_return;
            // Stored as soon as it is known: without the job id the next pass would submit again
            // instead of querying.
            updateRecord(id, [&](GenerationRecord &x) {
                x.status = RecordStatus::generating;
                x.error.reset();
                x.apiJobId = jobId;
            });
            saveGenerationRecords();
            co_return;
        }

        // C: the job's state, from the stored result when it is complete, else from the service.
        QJsonObject state;
        if (storedAudioCount(r) >= 2 && r.remoteCoverURLs
            && ResultChecks::coversComplete(*r.remoteAudioURLs, *r.remoteCoverURLs)) {
            // Needs no request: the status reads "completed", so D and F run as after a query and
            // saving resumes.
            state = storedJobState(r);
        } else {
            // An empty id would address the list of jobs, not this one.
            if (r.apiJobId->isEmpty())
                throw PelloAppError(QStringLiteral("澜禾API未返回任务号"));
            // The job id is one path segment, whatever characters it holds.
            ServiceRequest query = serviceRequest(QStringLiteral("/v1/generations/"), 60);
            if (query.request.url().isValid()) {
                QUrl address = query.request.url();
                // An id "a/b" is appended as "a%2Fb". StrictMode takes the path as already
                // encoded; the default mode would encode the percent sign again.
                address.setPath(address.path(QUrl::FullyEncoded) + QString::fromLatin1(QUrl::toPercentEncoding(*r.apiJobId)),
                                QUrl::StrictMode);
                query.request.setUrl(address);
            }
            addAuth(query);
            const std::function<QCoro::Task<QJsonObject>(CancelToken)> poll = [this, query](CancelToken token) {
                return sendRequest(query, token);
            };
            state = co_await withinSunoDeadline<QJsonObject>(r, poll);
            if (!self)
                co_return;
        }

        // D: reading it.
        const QJsonValue statusValue = state.value(u"status");
        // A missing status counts as still running and ends in step G, as does a text the steps
        // below do not know.
        const QString s = statusValue.isString() ? statusValue.toString() : QStringLiteral("processing");
        const QStringList audio = distinctStrings(state.value(u"audio_urls"));
        const StringMap covers = stringTable(state.value(u"audio_covers"));
        // Replaces the earlier table with each answer, even by an empty one.
        updateRecord(id, [&](GenerationRecord &x) { x.remoteCoverURLs = covers; });
        saveGenerationRecords();

        // E: a failed job.
        if (s == u"failed" || s == u"needs_review") {
            const QJsonValue errorValue = state.value(u"error");
            const QString message = errorValue.isString() ? errorValue.toString() : QStringLiteral("平台生成失败");
            // Only "failed" is resubmitted; a job that needs review is kept. The clock is read
            // anew because the query itself took time.
            if (s == u"failed" && GenerationFailurePolicy::canRetry(r, clock().now())) {
                // Absent gives 1 and 1 gives 2; at 2 canRetry refuses and the record is skipped
                // below.
                const qint64 n = r.generationRetries.value_or(0) + 1;
                if (!updateRecord(id, [&](GenerationRecord &x) {
                        x.generationRetries = n;
                        // Without a job id the next pass goes to step B, where the raised count
                        // makes a new request id. The failed job's addresses and files go too, or
                        // they would pass for results of the new one.
                        x.apiJobId.reset();
                        x.remoteAudioURLs.reset();
                        x.audioFiles.clear();
                        x.remoteCoverURLs.reset();
                        x.status = RecordStatus::awaitingAutoRetry;
                        x.error = message;
                    }))
                    co_return;
                saveGenerationRecords();
                appendLog(QStringLiteral("《") + r.title + QStringLiteral("》平台失败，自动重试 ") + QString::number(n)
                          + QStringLiteral("/2"));
                co_return;
            }
            const bool review = s == u"needs_review";
            if (!updateRecord(id, [&](GenerationRecord &x) {
                    // Skipped is exempt from syncing and ends the polling of this record, hence
                    // the finish time; a record awaiting review gets none.
                    x.status = review ? RecordStatus::awaitingReview : RecordStatus::skipped;
                    x.error = message;
                    if (!review)
                        x.finishedAt = clock().now();
                }))
                co_return;
            saveGenerationRecords();
            co_return;
        }

        // F: finished, with enough versions and a cover for each.
        if (s == u"completed" && audio.size() >= 2 && ResultChecks::coversComplete(audio, covers)) {
            // Awaited inside the try, so a failed download or save also reaches step H.
            co_await saveGenerationResults(id, r, audio, covers);
            co_return;
        }

        // G: still running, or finished without what saving needs.
        updateRecord(id, [&](GenerationRecord &x) {
            // "completed" with two songs but one cover waits for links; "processing" stays
            // generating.
            x.status = s == u"completed" ? RecordStatus::awaitingLinks : RecordStatus::generating;
            x.error.reset();
        });
        saveGenerationRecords();
        co_return;
    } catch (const CancelledError &) {
        // A cancellation is no failure: it raises no counter and leaves the status as it is.
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }

    // H: every failure becomes a waiting status with its text.
    if (!self)
        co_return;
    const GenerationRecord *stored = recordByID(id);
    if (!stored)
        co_return;
    // Read from the stored record and not from r, so addresses stored during this very call
    // already make it a failure of saving.
    const bool savingStage = storedAudioCount(*stored) >= 2;
    bool exhausted = false;
    try {
        // Rethrown only to learn its type: exhausted downloads wait for the network at once,
        // without three failures.
        std::rethrow_exception(failure);
    } catch (const DownloadAttemptsExhausted &) {
        exhausted = true;
    } catch (...) {
    }
    const QString text = errorText(failure);
    const QDateTime now = clock().now();
    updateRecord(id, [&](GenerationRecord &x) {
        qint64 count = 0;
        // Saving and transport are counted apart. With 0 before, the count is 1 and the status
        // saveRetry; with 2 before, it is 3 and the status awaitingNetwork.
        if (savingStage)
            x.saveFailures = count = r.saveFailures.value_or(0) + 1;
        else
            x.transportFailures = count = r.transportFailures.value_or(0) + 1;
        const bool high = count >= 3;
        // Judged by the time now: a query begun at 290 s that fails at 310 s gets the 30 s wait,
        // whatever its count. While saving, the attempt clock does not matter.
        if (!savingStage && GenerationFailurePolicy::expired(r, now)) {
            x.networkRetryAfter = now.addSecs(30);
            x.status = RecordStatus::awaitingNetwork;
        } else {
            x.status = exhausted || high ? RecordStatus::awaitingNetwork : RecordStatus::saveRetry;
        }
        x.error = text;
    });
    saveGenerationRecords();
}

} // namespace hv
