#include "ModelFixture.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "generation/RecordPollingPolicy.h"
#include "generation/RecordStatus.h"
#include "generation/ResultDownload.h"

#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {
const QString jobPath = QStringLiteral("GET /v1/generations/job-1");
const QString lyrics = QStringLiteral("[主歌]\n夜色温柔\n");

// Leaves out the address and cover keys when they are empty, so a bare status produces an answer
// with that one field.
QJsonObject jobAnswer(const QString &status, const QStringList &audio = {}, const QJsonObject &covers = {})
{
    QJsonObject o{{QStringLiteral("status"), status}};
    if (!audio.isEmpty())
        o.insert(QStringLiteral("audio_urls"), QJsonArray::fromStringList(audio));
    if (!covers.isEmpty())
        o.insert(QStringLiteral("audio_covers"), covers);
    return o;
}
} // namespace

class TestRecordSync : public QObject
{
    Q_OBJECT
    std::unique_ptr<ModelFixture> fx;
    // Output folder of the fixture. It does not exist until something is saved, which is why
    // several tests take its absence as proof that nothing was written.
    QString base;
    QStringList statuses; // every distinct status the record "r1" went through

    // A workflow record whose attempt starts now and which already has a job ID, so a sync queries
    // "job-1" and submits nothing. Tests that want a submission must reset apiJobId first. Ages
    // are set by moving processingStartedAt back afterwards.
    GenerationRecord record(const QString &id = QStringLiteral("r1"), const QString &title = QStringLiteral("夜色"))
    {
        GenerationRecord r;
        r.id = id;
        r.title = title;
        r.status = RecordStatus::generating;
        r.startedAt = hv::clock().now();
        r.processingStartedAt = r.startedAt;
        r.workflow = true;
        r.lyrics = lyrics;
        r.apiJobId = QStringLiteral("job-1");
        return r;
    }
    // Puts the record in front of those already stored and does not replace one with the same ID.
    // After put(a) and put(b) the order is b, a.
    void put(const GenerationRecord &r) { fx->model->setGenerationRecords(GenerationRecordList{r} + fx->model->generationRecords()); }
    // Dereferences the lookup without a check, so the record must still be in the model. Tests
    // that remove it look at the whole list instead.
    GenerationRecord stored(const QString &id = QStringLiteral("r1")) { return *fx->model->recordByID(id); }
    // Runs one pass to its end. A failed QVERIFY in here returns from this helper alone; the
    // calling test is marked failed but goes on with its next statement.
    void sync(const QString &id = QStringLiteral("r1"))
    {
        const auto outcome = await(fx->model->syncRecord(id));
        QVERIFY(outcome.done);
    }
    // A record whose job already finished: the addresses and covers are stored, so no query is sent.
    GenerationRecord finished(MakerStandin::Job &job, const QString &title = QStringLiteral("夜色"))
    {
        GenerationRecord r = record(QStringLiteral("r1"), title);
        r.remoteAudioURLs = job.audioURLs;
        // The cover table is keyed by audio address. A test that changes an address must move its
        // cover to the new key, or the stored result is no longer complete and the sync queries
        // the job again.
        QMap<QString, QString> covers;
        for (auto it = job.covers.begin(); it != job.covers.end(); ++it)
            covers.insert(it.key(), it->toString());
        r.remoteCoverURLs = covers;
        return r;
    }
    QString songFolder(const QString &name = QStringLiteral("夜色")) const { return base + u'/' + name; }

private slots:
    void initTestCase()
    {
        MakerStandin::audioBytes(QStringLiteral("mp3"));
        MakerStandin::audioBytes(QStringLiteral("mp3"), 15.0);
        MakerStandin::audioBytes(QStringLiteral("wav"));
        MakerStandin::audioBytes(QStringLiteral("m4a"));
    }
    void init()
    {
        fx = std::make_unique<ModelFixture>();
        fx->makeModel();
        base = fx->output;
        statuses.clear();
        // Collects r1's status changes for comparing whole sequences. A notification that leaves
        // the status as it was adds nothing, so unrelated writes to the record don't disturb the
        // list. The connection ends with the model, which cleanup() destroys along with the
        // fixture.
        connect(fx->model.get(), &AppModel::generationRecordsChanged, this, [this] {
            if (const GenerationRecord *r = fx->model->recordByID(QStringLiteral("r1")))
                if (statuses.isEmpty() || statuses.last() != r->status)
                    statuses << r->status;
        });
    }
    void cleanup()
    {
        fx.reset();
    }

    void completedJobIsSavedAsTwoVersions()
    {
        // Two versions, and two pending answers before the job completes: the first and second
        // sync leave the record generating, the third one gets the addresses and saves everything
        // in the same pass. That is why exactly three queries are expected below.
        fx->maker.addJob(QStringLiteral("job-1"), 2, QStringLiteral("mp3"), 2);
        put(record());
        sync();
        sync();
        QCOMPARE(stored().status, RecordStatus::generating);
        sync();
        const GenerationRecord r = stored();
        // The intermediate texts are part of what the user sees, so the sequence is compared
        // whole: obtained 2, saved 1/2, saved 2/2, then success. A missing or doubled step fails
        // here even if the end result is right.
        QCOMPARE(statuses, (QStringList{RecordStatus::generating, QStringLiteral("已取得 2 个成品，正在保存"),
                                        QStringLiteral("已保存 1/2 个成品"), QStringLiteral("已保存 2/2 个成品"),
                                        RecordStatus::succeeded}));
        QVERIFY(r.finishedAt);
        QVERIFY(!r.error);
        QCOMPARE(*r.outputFolder, songFolder());
        QCOMPARE(r.audioFiles, (QStringList{songFolder() + QStringLiteral("/版本1/夜色_1.mp3"),
                                            songFolder() + QStringLiteral("/版本2/夜色_2.mp3")}));
        for (const QString &v : {QStringLiteral("/版本1"), QStringLiteral("/版本2")}) {
            QFile lyricsFile(songFolder() + v + QStringLiteral("/歌词.txt"));
            QVERIFY(lyricsFile.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(lyricsFile.readAll()), lyrics);
            QCOMPARE(QImage(songFolder() + v + QStringLiteral("/封面.jpg")).size(), QSize(1440, 1440));
        }
        const auto queries = fx->maker.received(jobPath);
        QCOMPARE(queries.size(), 3);
        // The bearer key belongs to the service's own calls. File addresses come out of the job's
        // answer and may point to another host, so downloads must go out without it.
        QVERIFY(queries[0].header("authorization").startsWith("Bearer hvs_"));
        for (const StandinRequest &request : fx->maker.requests())
            if (request.path.startsWith(u"/files/"))
                QVERIFY(request.header("authorization").isEmpty());

        // Again: nothing is asked or fetched again, and the song is confirmed with a new end time.
        fx->maker.clearLog();
        // Without moving the clock the second end time could equal the first, and the strict
        // comparison below would fail.
        fx->clock.advance(std::chrono::seconds(5));
        sync();
        QVERIFY(fx->maker.requests().isEmpty());
        QCOMPARE(stored().status, RecordStatus::succeeded);
        QVERIFY(*stored().finishedAt > *r.finishedAt);
        QCOMPARE(stored().audioFiles, r.audioFiles);
    }

    void aNewRecordIsSubmittedThenSaved()
    {
        fx->maker.defaultPendingPolls = 1;
        // With neither job ID nor processing start, the first sync has to begin the attempt and
        // submit. No retry was made, so the request ID is the plain record ID.
        GenerationRecord r = record();
        r.apiJobId.reset();
        r.processingStartedAt.reset();
        put(r);
        sync();
        QVERIFY(stored().processingStartedAt);
        QCOMPARE(stored().status, RecordStatus::generating);
        QCOMPARE(*stored().apiJobId, QStringLiteral("job-1"));
        const auto submitted = fx->maker.received(QStringLiteral("POST /v1/generations"));
        QCOMPARE(submitted.size(), 1);
        QCOMPARE(submitted[0].json().value(u"request_id").toString(), QStringLiteral("r1"));
        QCOMPARE(submitted[0].json().value(u"prompt").toString(), lyrics);
        // One pending answer is configured, so a few passes are enough. The bound ends the loop if
        // the record never succeeds, and the check after it then reports the status reached.
        for (int i = 0; i < 3 && stored().status != RecordStatus::succeeded; ++i)
            sync();
        QCOMPARE(stored().status, RecordStatus::succeeded);
        QCOMPARE(stored().audioFiles.size(), 2);
    }

    // Blank lyrics wait for the user: never submitted, never turned into a network wait by the
    // attempt's age, and written once, not again by every pass.
    void blankLyricsAreNotSubmitted()
    {
        GenerationRecord r = record();
        r.apiJobId.reset();
        // Spaces and a line break: the text is not empty, so a plain test for emptiness would let
        // it through to a paid submission.
        r.lyrics = QStringLiteral(" \n ");
        put(r);
        sync();
        QVERIFY(fx->maker.received(QStringLiteral("POST /v1/generations")).isEmpty());
        QCOMPARE(stored().status, RecordStatus::needsAttention);
        QCOMPARE(*stored().error, QStringLiteral("歌词为空，未提交生成；请补充歌词后重试"));

        // Writes out what the first pass changed, so the write count taken next is a settled
        // baseline. A save still pending here would be counted against the passes below.
        fx->model->flushGenerationRecords();
        const GenerationRecord waiting = stored();
        const qint64 writes = fx->model->recordStore().writeCount();
        QSignalSpy changes(fx->model.get(), &AppModel::generationRecordsChanged);
        // Six passes of 3 minutes cover 18 minutes. The second one, at 360 seconds, is already
        // past the 300-second attempt, so the later ones would show a status change or a repeated
        // write if age were applied to this record.
        for (int pass = 0; pass < 6; ++pass) {
            fx->clock.advance(std::chrono::minutes(3)); // past the 300-second attempt and its 30-second wait
            QVERIFY(await(fx->model->refreshRecords()).done);
        }
        QCOMPARE(changes.count(), 0);
        QCOMPARE(stored(), waiting);
        QVERIFY(!fx->model->recordStore().savePending());
        QCOMPARE(fx->model->recordStore().writeCount(), writes);
        QVERIFY(fx->maker.received(QStringLiteral("POST /v1/generations")).isEmpty());
    }

    void failedJobIsResubmittedWithTheRetryID()
    {
        // The failure takes two passes. The first sees the failed job, raises the retry count to 1
        // and drops the job ID, addresses, covers and files. The second finds no job ID and
        // submits again as "r1-retry-1". If the old job ID stayed, the next pass would query the
        // failed job instead of submitting.
        MakerStandin::Job &job = fx->maker.addJob(QStringLiteral("job-1"));
        job.finalStatus = QStringLiteral("failed");
        GenerationRecord r = finished(job);
        r.remoteCoverURLs->remove(r.remoteAudioURLs->first()); // not yet a full stored result
        r.audioFiles = {QStringLiteral("/nowhere/a.mp3")};
        put(r);
        sync();
        const GenerationRecord after = stored();
        QCOMPARE(after.status, RecordStatus::awaitingAutoRetry);
        QCOMPARE(*after.error, QStringLiteral("平台生成失败"));
        QCOMPARE(after.generationRetries, 1);
        QVERIFY(!after.apiJobId && !after.remoteAudioURLs && !after.remoteCoverURLs && after.audioFiles.isEmpty());
        QVERIFY(fx->model->logText().contains(QStringLiteral("《夜色》平台失败，自动重试 1/2")));
        sync();
        const auto submitted = fx->maker.received(QStringLiteral("POST /v1/generations"));
        QCOMPARE(submitted.size(), 1);
        QCOMPARE(submitted[0].json().value(u"request_id").toString(), QStringLiteral("r1-retry-1"));
        QCOMPARE(stored().status, RecordStatus::generating);
    }

    void failedJobsThatEnd_data()
    {
        QTest::addColumn<QString>("jobStatus");
        QTest::addColumn<QString>("serviceError");
        QTest::addColumn<int>("retries");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("finished");
        // Two retries are already used, so the failure is final: the service's own message is kept
        // and the end time set.
        QTest::newRow("failed, retries used") << "failed" << "风格违规" << 2 << "失败已跳过" << "风格违规" << true;
        // A job under review is not resubmitted even with no retry used, since the original may
        // still be settled. The service sent no message, so a general one is stored, and the
        // record gets no end time.
        QTest::newRow("needs review") << "needs_review" << "" << 0 << "等待核对原任务" << "平台生成失败" << false;
    }
    void failedJobsThatEnd()
    {
        QFETCH(QString, jobStatus);
        QFETCH(QString, serviceError);
        QFETCH(int, retries);
        QFETCH(QString, status);
        QFETCH(QString, error);
        QFETCH(bool, finished);
        QJsonObject answer = jobAnswer(jobStatus);
        if (!serviceError.isEmpty())
            answer.insert(QStringLiteral("error"), serviceError);
        fx->maker.script(jobPath, StandinReply::json(answer));
        GenerationRecord r = record();
        r.generationRetries = retries;
        put(r);
        sync();
        QCOMPARE(stored().status, status);
        QCOMPARE(*stored().error, error);
        QCOMPARE(bool(stored().finishedAt), finished);
        QCOMPARE(*stored().apiJobId, QStringLiteral("job-1"));
        if (finished) { // final: never synced again
            sync();
            QCOMPARE(fx->maker.received(jobPath).size(), 1);
        }
    }

    void jobStatesThatKeepWaiting_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("status");
        const QString a = QStringLiteral("http://127.0.0.1:1/a.mp3"), b = QStringLiteral("http://127.0.0.1:1/b.mp3");
        const QJsonObject coverA{{a, QStringLiteral("http://c/1")}};
        QTest::newRow("no status") << QJsonObject{{QStringLiteral("id"), QStringLiteral("job-1")}} << "生成中";
        QTest::newRow("pending") << jobAnswer(QStringLiteral("pending")) << "生成中";
        QTest::newRow("status not a string") << QJsonObject{{QStringLiteral("status"), 3}} << "生成中";
        // The same address listed twice is one song, not two versions. The job says it is
        // completed, but the record goes on waiting for links.
        QTest::newRow("one address twice") << jobAnswer(QStringLiteral("completed"), {a, a}, coverA) << "等待成品链接";
        QTest::newRow("a cover missing") << jobAnswer(QStringLiteral("completed"), {a, b}, coverA) << "等待成品链接";
        // An empty cover address counts like a missing one. Inserting into the copy leaves coverA
        // unchanged for the row above.
        QJsonObject emptyB = coverA;
        emptyB.insert(b, QString());
        QTest::newRow("a cover empty") << jobAnswer(QStringLiteral("completed"), {a, b}, emptyB) << "等待成品链接";
    }
    void jobStatesThatKeepWaiting()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, status);
        fx->maker.script(jobPath, StandinReply::json(answer));
        GenerationRecord r = record();
        // An error left from an earlier pass must go once the service answers normally, or the
        // user would see a failure on a record that is merely waiting.
        r.error = QStringLiteral("旧错误");
        put(r);
        sync();
        QCOMPARE(stored().status, status);
        QVERIFY(!stored().error);
        QVERIFY(stored().remoteCoverURLs); // the cover table is kept after every query, even empty
        QVERIFY(!QFileInfo::exists(base));
    }

    void gatesThatLeaveTheRecordAlone_data()
    {
        QTest::addColumn<QString>("gate");
        QTest::newRow("cleanup running") << "cleanup";
        QTest::newRow("skipped") << "skipped";
        QTest::newRow("stopped") << "stopped";
        QTest::newRow("network wait not over") << "wait";
        QTest::newRow("gone") << "gone";
    }
    void gatesThatLeaveTheRecordAlone()
    {
        // Every row must end with no request sent and r1 equal, field by field, to what was
        // stored. The "gone" row syncs an ID that is not in the model and checks that r1 is not
        // touched instead.
        QFETCH(QString, gate);
        GenerationRecord r = record();
        if (gate == u"skipped")
            r.status = RecordStatus::skipped;
        if (gate == u"stopped")
            r.status = RecordStatus::stopped;
        if (gate == u"wait") {
            r.status = RecordStatus::awaitingNetwork;
            // The attempt is 400 seconds old, past its 300, but the wait has 10 seconds to run.
            // Until then the record must neither be queried nor be given a new attempt.
            r.processingStartedAt = hv::clock().now().addSecs(-400);
            r.networkRetryAfter = hv::clock().now().addSecs(10);
        }
        put(r);
        fx->model->setCleanupBusy(gate == u"cleanup");
        sync(gate == u"gone" ? QStringLiteral("other") : QStringLiteral("r1"));
        QVERIFY(fx->maker.requests().isEmpty());
        QCOMPARE(stored(), r);
    }

    void anOverNetworkWaitStartsANewAttempt()
    {
        fx->maker.script(jobPath, StandinReply::json(jobAnswer(QStringLiteral("pending"))));
        GenerationRecord r = record();
        r.status = RecordStatus::awaitingNetwork;
        r.processingStartedAt = hv::clock().now().addSecs(-400);
        // Same age as in the gate test, but the wait ended a second ago. The pass must renew the
        // processing start before it queries: with the old one, 400 seconds, the attempt would
        // count as expired at once and no query would be sent.
        r.networkRetryAfter = hv::clock().now().addSecs(-1);
        put(r);
        sync();
        QCOMPARE(fx->maker.received(jobPath).size(), 1);
        QVERIFY(*stored().processingStartedAt > hv::clock().now().addSecs(-60));
        QCOMPARE(stored().status, RecordStatus::generating);
    }

    void anExpiredAttemptWaitsWithoutAQuery()
    {
        GenerationRecord r = record();
        r.processingStartedAt = hv::clock().now().addSecs(-301);
        // One address without a cover is not a full result, so the age of 301 seconds decides and
        // the pass stops before any request. The job ID stays, which lets the next attempt go on
        // with the same job.
        r.remoteAudioURLs = QStringList{QStringLiteral("http://127.0.0.1:1/a.mp3")};
        put(r);
        sync();
        QVERIFY(fx->maker.requests().isEmpty());
        QCOMPARE(stored().status, RecordStatus::awaitingNetwork);
        QCOMPARE(*stored().error, QStringLiteral("本轮查询超时；保留原任务，30 秒后自动继续同步"));
        // The wait is 30 seconds from the moment of the pass. Two seconds of tolerance allow for
        // clock movement during the sync.
        QVERIFY(qAbs(hv::clock().now().secsTo(*stored().networkRetryAfter) - 30) <= 2);
        QCOMPARE(*stored().apiJobId, QStringLiteral("job-1"));
    }

    void anExpiredAttemptWithStoredResultsStillSaves()
    {
        GenerationRecord r = finished(fx->maker.addJob(QStringLiteral("job-1")));
        // Just as old as in the test before, but with both addresses and covers stored there is
        // nothing left to ask the service. The age limits waiting for a result, not saving one, so
        // the record goes straight to the downloads.
        r.processingStartedAt = hv::clock().now().addSecs(-301);
        put(r);
        sync();
        QVERIFY(fx->maker.received(jobPath).isEmpty());
        QCOMPARE(stored().status, RecordStatus::succeeded);
    }

    void aQuerySlowerThanItsDeadline_data()
    {
        QTest::addColumn<bool>("storedAddresses");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("networkWait");
        QTest::newRow("rest of the attempt") << false << "等待网络恢复" << true;
        QTest::newRow("150 s with stored addresses") << true << "保存待重试" << false;
    }
    void aQuerySlowerThanItsDeadline()
    {
        QFETCH(bool, storedAddresses);
        QFETCH(QString, status);
        QFETCH(bool, networkWait);
        fx->maker.addJob(QStringLiteral("job-1"));
        // An answer after 1200 seconds is far beyond both deadlines, so the record can only change
        // status in time if the query is given up.
        fx->maker.statusDelayMs.insert(QStringLiteral("job-1"), 1200 * 1000);
        GenerationRecord r = record();
        // 60 s of the attempt left
        r.processingStartedAt = hv::clock().now().addSecs(-240);
        if (storedAddresses) {
            // This replaces the whole record, including the start time moved back above, so here
            // the attempt begins now. Removing one cover keeps the result incomplete; otherwise
            // the sync would save without sending the query under test.
            r = finished(fx->maker.jobs[QStringLiteral("job-1")]);
            r.remoteCoverURLs->remove(r.remoteAudioURLs->last());
        }
        put(r);
        const qint64 started = fx->clock.monotonicMs();
        qint64 endedAt = -1;
        // Takes the time when the expected status first appears, not when sync() returns, and
        // keeps that first value through later notifications. The comparison below therefore
        // measures the deadline alone.
        connect(fx->model.get(), &AppModel::generationRecordsChanged, this, [&] {
            if (endedAt < 0 && fx->model->recordByID(QStringLiteral("r1"))->status == status)
                endedAt = fx->clock.monotonicMs();
        });
        sync();
        QVERIFY(endedAt >= 0 && endedAt - started < 1200 * 1000); // abandoned, not waited for
        QCOMPARE(stored().status, status);
        QCOMPARE(*stored().error, QStringLiteral("Suno等待成品超过5分钟，已跳过；平台任务号保留"));
        // A query that used up the attempt leads to a network wait with a retry time. The one cut
        // off by the shorter limit leaves part of the attempt unused, so the record is merely
        // marked for another try and gets no retry time.
        QCOMPARE(bool(stored().networkRetryAfter), networkWait);
        QCOMPARE(stored().saveFailures.value_or(0) + stored().transportFailures.value_or(0), 1);
        QCOMPARE(*stored().apiJobId, QStringLiteral("job-1"));
    }

    void serviceFailuresCountUpToANetworkWait()
    {
        // Three error answers and one dropped connection go into the same counter. Failures 1 and
        // 2 leave the record to be retried, and from the third on it shows the network wait; the
        // fourth shows that the count goes on past that limit.
        for (int i = 0; i < 3; ++i)
            fx->maker.script(jobPath, StandinReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("服务繁忙")}}, 500));
        fx->maker.script(jobPath, StandinReply::dropped());
        put(record());
        QStringList seen;
        for (int i = 0; i < 4; ++i) {
            sync();
            seen << stored().status;
        }
        QCOMPARE(seen, (QStringList{QStringLiteral("保存待重试"), QStringLiteral("保存待重试"),
                                    QStringLiteral("等待网络恢复"), QStringLiteral("等待网络恢复")}));
        QCOMPARE(stored().transportFailures, 4);
        QVERIFY(!stored().networkRetryAfter); // early in the attempt: no wait, the next sync retries
        QVERIFY(!stored().error->isEmpty());
    }

    void aCoverFailureStopsTheRunAndIsCounted()
    {
        MakerStandin::Job &job = fx->maker.addJob(QStringLiteral("job-1"));
        // The first version's audio can be fetched but its cover can't. Each pass therefore fails
        // at the same cover, before it gets to version 2.
        const QString badCover = fx->maker.serveErrorPage(QStringLiteral("missing.jpg"));
        job.covers.insert(job.audioURLs[0], badCover);
        put(finished(job));
        QStringList seen;
        for (int i = 0; i < 3; ++i) {
            sync();
            seen << stored().status;
        }
        QCOMPARE(seen, (QStringList{QStringLiteral("保存待重试"), QStringLiteral("保存待重试"), QStringLiteral("等待网络恢复")}));
        QCOMPARE(*stored().error, QStringLiteral("原始封面下载失败或超过 10MB，请重试"));
        QCOMPARE(stored().saveFailures, 3);
        // The audio saved in the first pass stays on the record although its cover failed. Later
        // passes find it and repeat only the cover, which is why the log below holds a single
        // request for version 1's audio.
        QCOMPARE(stored().audioFiles.size(), 1);
        QVERIFY(fx->maker.received(QStringLiteral("GET /files/job-1-2.mp3")).isEmpty()); // version 2 never tried
        QCOMPARE(fx->maker.received(QStringLiteral("GET /files/job-1-1.mp3")).size(), 1);  // nor version 1 again
    }

    void aGivenUpAudioDownloadWaitsAndResumes()
    {
        MakerStandin::Job &job = fx->maker.addJob(QStringLiteral("job-1"));
        // Keeps the working reply, because the error page is served under the same file name and
        // replaces it. Putting it back later lets the download succeed.
        const StandinReply good = fx->maker.files.value(QStringLiteral("job-1-2.mp3"));
        fx->maker.serveErrorPage(QStringLiteral("job-1-2.mp3"));
        put(finished(job));
        sync();
        // Unlike a failed cover, which is retried twice first, audio that could not be downloaded
        // puts the record into the network wait after a single pass. Version 1 stays listed, so
        // the next sync has just version 2 to fetch.
        QCOMPARE(stored().status, RecordStatus::awaitingNetwork);
        QVERIFY(stored().error->startsWith(QStringLiteral("音频下载重试两次仍失败：")));
        QCOMPARE(stored().saveFailures, 1);
        QCOMPARE(stored().audioFiles, QStringList{songFolder() + QStringLiteral("/版本1/夜色_1.mp3")});

        fx->maker.files.insert(QStringLiteral("job-1-2.mp3"), good);
        fx->maker.clearLog();
        sync();
        QCOMPARE(stored().status, RecordStatus::succeeded);
        QVERIFY(fx->maker.received(QStringLiteral("GET /files/job-1-1.mp3")).isEmpty());
        QCOMPARE(fx->maker.received(QStringLiteral("GET /files/job-1-2.mp3")).size(), 1);
    }

    void anUnusableAddressNeverShiftsTheVersions()
    {
        MakerStandin::Job &job = fx->maker.addJob(QStringLiteral("job-1"));
        const QString ftp = QStringLiteral("ftp://127.0.0.1/job-1-1.mp3");
        // The order matters: the cover is copied to the new key and the old key removed while
        // audioURLs[0] still holds the old address. The result stays complete, with two addresses
        // that each have a cover, so the unusable scheme is the one thing wrong.
        job.covers.insert(ftp, job.covers.value(job.audioURLs[0]));
        job.covers.remove(job.audioURLs[0]);
        job.audioURLs[0] = ftp;
        put(finished(job));
        for (int pass = 0; pass < 2; ++pass) {
            sync();
            QCOMPARE(stored().status, QStringLiteral("生成中 · 已保存 1 个成品"));
            // Position in the list is the version number less one. The unusable first address
            // leaves an empty entry at 0 so that version 2 stays at 1; closing the gap would
            // present it as version 1. The second pass must neither shift the list nor fetch
            // version 2 again.
            QCOMPARE(stored().audioFiles, (QStringList{QString(), songFolder() + QStringLiteral("/版本2/夜色_2.mp3")}));
            QVERIFY(!QFileInfo::exists(songFolder() + QStringLiteral("/版本1")));
        }
        QCOMPARE(fx->maker.received(QStringLiteral("GET /files/job-1-2.mp3")).size(), 1);
        QCOMPARE(fx->maker.received(QStringLiteral("GET /files/job-1-1.jpg")).size(), 0);
    }

    void aFileInAnotherVersionsFolderDoesNotCount()
    {
        // An earlier pass left version 2's file at position 0.
        MakerStandin::Job &job = fx->maker.addJob(QStringLiteral("job-1"));
        const QString second = songFolder() + QStringLiteral("/版本2/夜色_2.mp3");
        QDir().mkpath(QFileInfo(second).absolutePath());
        QFile f(second);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(MakerStandin::audioBytes(QStringLiteral("mp3")));
        f.close();
        GenerationRecord r = finished(job);
        r.audioFiles = {second};
        put(r);
        sync();
        QCOMPARE(stored().status, RecordStatus::succeeded);
        // A playable file on disk is not enough: the entry at position 0 lies in version 2's
        // folder, so version 1 is still missing and its audio and cover are fetched. The old file
        // ends up at position 1, where it belongs.
        QCOMPARE(stored().audioFiles, (QStringList{songFolder() + QStringLiteral("/版本1/夜色_1.mp3"), second}));
        QCOMPARE(fx->maker.received(QStringLiteral("GET /files/job-1-1.mp3")).size(), 1);
        QCOMPARE(fx->maker.received(QStringLiteral("GET /files/job-1-1.jpg")).size(), 1);
    }

    void aDeletedOrMissingVersion_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<int>("downloads");
        QTest::newRow("deleted by the user") << true << 1;
        QTest::newRow("removed from disk") << false << 2;
    }
    void aDeletedOrMissingVersion()
    {
        QFETCH(bool, deleted);
        QFETCH(int, downloads);
        GenerationRecord r = finished(fx->maker.addJob(QStringLiteral("job-1")));
        r.audioFiles = {songFolder() + QStringLiteral("/版本1/夜色_1.mp3")}; // not on disk
        // Deleted versions are numbered from 0, so this marks version 1. It is not downloaded
        // again, but its path keeps its place in the list, and one download is expected. Without
        // the mark the missing file is replaced, which makes two.
        if (deleted)
            r.deletedAudioVersions = QList<qint64>{0};
        put(r);
        sync();
        QCOMPARE(stored().status, RecordStatus::succeeded);
        QCOMPARE(stored().audioFiles.size(), 2);
        QCOMPARE(QFileInfo::exists(stored().audioFiles[0]), !deleted);
        int fetched = 0;
        for (const StandinRequest &request : fx->maker.requests())
            fetched += request.path.endsWith(u".mp3");
        QCOMPARE(fetched, downloads);
    }

    void titlesLandInsideTheBaseFolder_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("folder");
        // The title becomes a folder name below the output folder, so it must not act as a path.
        // "..", which would climb out, falls back to "song", separators and the colon become "_",
        // and 300 characters are cut to 120.
        QTest::newRow("parent") << QStringLiteral("..") << QStringLiteral("song");
        QTest::newRow("slash") << QStringLiteral("/") << QStringLiteral("_");
        QTest::newRow("path") << QStringLiteral("a/b:c") << QStringLiteral("a_b_c");
        QTest::newRow("300 characters") << QString(300, u'x') << QString(120, u'x');
    }
    void titlesLandInsideTheBaseFolder()
    {
        QFETCH(QString, title);
        QFETCH(QString, folder);
        put(finished(fx->maker.addJob(QStringLiteral("job-1")), title));
        sync();
        QCOMPARE(stored().status, RecordStatus::succeeded);
        QCOMPARE(*stored().outputFolder, base + u'/' + folder);
        // Lists all that lies in the output folder: a title taken as a path would leave a second
        // entry, or none at all.
        QCOMPARE(QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{folder});
        QCOMPARE(stored().audioFiles[0], base + u'/' + folder + QStringLiteral("/版本1/") + folder + QStringLiteral("_1.mp3"));
    }

    void aSongFolderLinkedOutsideIsRefused()
    {
        const QString outside = fx->home.path() + QStringLiteral("/elsewhere");
        QDir().mkpath(outside);
        // The link needs an existing parent, and nothing has been saved yet that would have
        // created the output folder.
        QDir().mkpath(base);
        // By its text the song folder is inside the output folder, but it leads elsewhere.
        // Comparing path strings would accept it, so the refusal depends on where the link really
        // points. The untouched target shows that the check comes before the first write.
        QVERIFY(QFile::link(outside, songFolder()));
        put(finished(fx->maker.addJob(QStringLiteral("job-1"))));
        sync();
        QCOMPARE(stored().status, RecordStatus::saveRetry);
        QVERIFY(stored().error->contains(QStringLiteral("不在输出文件夹内")));
        QVERIFY(QDir(outside).isEmpty());
    }

    // Titles repeat, and many clean to one folder name: each record keeps its own song, whether the
    // two are saved one after the other or at the same time.
    void recordsOfOneTitleKeepTheirOwnSongs_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("together");
        QTest::newRow("one title") << QStringLiteral("夜色") << QStringLiteral("夜色") << QStringLiteral("夜色") << false;
        QTest::newRow("one title, saved together") << QStringLiteral("夜色") << QStringLiteral("夜色") << QStringLiteral("夜色") << true;
        QTest::newRow("dot and dots") << QStringLiteral(".") << QStringLiteral("..") << QStringLiteral("song") << false;
        QTest::newRow("empty and blanks") << QString() << QStringLiteral("   ") << QStringLiteral("song") << false;
        // The length of 3 keeps the zero byte in the title; without it the conversion would stop
        // there and give just "a". The line break and the zero byte both become "_", so the two
        // titles end in the same folder name.
        QTest::newRow("line break and NUL") << QStringLiteral("a\nb") << QString::fromUtf8("a\0b", 3) << QStringLiteral("a_b") << false;
    }
    void recordsOfOneTitleKeepTheirOwnSongs()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, folder);
        QFETCH(bool, together);
        GenerationRecord a = finished(fx->maker.addJob(QStringLiteral("job-1")), first);
        GenerationRecord b = finished(fx->maker.addJob(QStringLiteral("job-2")), second);
        b.id = QStringLiteral("r2");
        b.lyrics = QStringLiteral("另一首歌\n");
        // The second song is longer, so neither can pass for the other.
        for (const QString &address : *b.remoteAudioURLs)
            fx->maker.serveAudio(QUrl(address).fileName(), QStringLiteral("mp3"), 15.0);
        put(a);
        put(b);
        if (together) {
            // Starts the first record without waiting for it, so both syncs are under way when the
            // folder is chosen. r1 begins first and gets the titled folder; r2 must notice that
            // and move to a subfolder named after its ID.
            auto one = fx->model->syncRecord(QStringLiteral("r1"));
            sync(QStringLiteral("r2"));
            QVERIFY(await(std::move(one)).done);
        } else {
            sync(QStringLiteral("r1"));
            sync(QStringLiteral("r2"));
        }
        const GenerationRecord savedA = stored(QStringLiteral("r1"));
        const GenerationRecord savedB = stored(QStringLiteral("r2"));
        QCOMPARE(savedA.status, RecordStatus::succeeded);
        QCOMPARE(savedB.status, RecordStatus::succeeded);
        const QString titled = base + u'/' + folder;
        QCOMPARE(*savedA.outputFolder, titled);
        QCOMPARE(*savedB.outputFolder, titled + QStringLiteral("/r2"));

        // A file that can't be opened yields an empty array, which no SHA-256 digest equals, so a
        // missing song fails the comparison instead of passing unnoticed.
        const auto digest = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
        };
        const auto lyricsBeside = [](const QString &audio) {
            QFile f(QFileInfo(audio).absolutePath() + QStringLiteral("/歌词.txt"));
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        const QByteArray firstSong = QCryptographicHash::hash(MakerStandin::audioBytes(QStringLiteral("mp3")), QCryptographicHash::Sha256);
        const QByteArray longerSong = QCryptographicHash::hash(MakerStandin::audioBytes(QStringLiteral("mp3"), 15.0), QCryptographicHash::Sha256);
        QCOMPARE(savedA.audioFiles.size(), 2);
        QCOMPARE(savedB.audioFiles.size(), 2);
        // Remembers the second record's files by content. r2's folder lies inside r1's, so another
        // sync of r1 could overwrite or clear them without changing any path.
        QMap<QString, QByteArray> before;
        for (int i = 0; i < 2; ++i) {
            QVERIFY(savedA.audioFiles[i].startsWith(titled + QStringLiteral("/版本")));
            QVERIFY(savedB.audioFiles[i].startsWith(titled + QStringLiteral("/r2/版本")));
            QCOMPARE(digest(savedA.audioFiles[i]), firstSong);
            QCOMPARE(digest(savedB.audioFiles[i]), longerSong);
            QVERIFY(qAbs(*ResultDownload::audioSeconds(savedA.audioFiles[i]) - 12.0) < 0.5);
            QVERIFY(qAbs(*ResultDownload::audioSeconds(savedB.audioFiles[i]) - 15.0) < 0.5);
            QCOMPARE(lyricsBeside(savedA.audioFiles[i]), lyrics);
            QCOMPARE(lyricsBeside(savedB.audioFiles[i]), QStringLiteral("另一首歌\n"));
            before.insert(savedB.audioFiles[i], digest(savedB.audioFiles[i]));
        }

        // Syncing the first again changes nothing of the second.
        fx->maker.clearLog();
        fx->clock.advance(std::chrono::seconds(5));
        sync(QStringLiteral("r1"));
        QCOMPARE(stored(QStringLiteral("r1")).audioFiles, savedA.audioFiles);
        QCOMPARE(stored(QStringLiteral("r2")), savedB);
        for (auto it = before.begin(); it != before.end(); ++it)
            QCOMPARE(digest(it.key()), it.value());
        QVERIFY(fx->maker.requests().isEmpty());
    }

    void dailyRecordsSaveUnderTheirOwnFolder()
    {
        GenerationRecord r = finished(fx->maker.addJob(QStringLiteral("job-1")));
        // A daily record saves under its own output folder and gets a subfolder with its ID from
        // the start, here "夜色/r1", even though no other record has that title. The normal output
        // folder must not be created.
        r.dailyPlanID = QStringLiteral("plan-1");
        r.dailyOutputFolder = fx->home.path() + QStringLiteral("/每日任务");
        put(r);
        sync();
        QCOMPARE(stored().status, RecordStatus::succeeded);
        QCOMPARE(*stored().outputFolder, fx->home.path() + QStringLiteral("/每日任务/夜色/r1"));
        QVERIFY(QFileInfo::exists(fx->home.path() + QStringLiteral("/每日任务/夜色/r1/版本2/夜色_2.mp3")));
        QVERIFY(!QFileInfo::exists(base));
    }

    void theJobIDIsOnePathSegment()
    {
        GenerationRecord r = record();
        r.apiJobId = QStringLiteral("a/../b?c d#");
        put(r);
        sync();
        QCOMPARE(fx->maker.requests().size(), 1);
        // Compares the undecoded target, since decoding would hide the difference. The slashes,
        // question mark, space and hash are escaped, so the ID stays one segment and its ".."
        // can't climb to another address.
        QCOMPARE(fx->maker.requests()[0].rawTarget, QByteArray("/v1/generations/a%2F..%2Fb%3Fc%20d%23"));
    }

    // An empty id would address the list of jobs: the step fails without asking the service.
    void anEmptyJobIDIsNeverQueried()
    {
        GenerationRecord r = record();
        // An ID that is present but empty, unlike a reset one. A reset ID means "not submitted
        // yet" and leads to a submission, so the two cases must be told apart; here neither a
        // query nor a submission may go out.
        r.apiJobId = QString();
        put(r);
        sync();
        QVERIFY(fx->maker.requests().isEmpty());
        QCOMPARE(fx->model->generationRecords().first().error.value_or(QString()).contains(QStringLiteral("未返回任务号")), true);
    }

    void oneSyncPerRecordAtATime()
    {
        fx->maker.addJob(QStringLiteral("job-1"), 2, QStringLiteral("mp3"), 5);
        // The delayed answer keeps the first sync in flight while the second is called. That one
        // has to return without sending a query of its own, so the log holds one request at the
        // end.
        fx->maker.statusDelayMs.insert(QStringLiteral("job-1"), 300);
        put(record());
        auto first = fx->model->syncRecord(QStringLiteral("r1"));
        QVERIFY(fx->model->activeRecordSyncs().contains(QStringLiteral("r1")));
        sync();
        QTRY_VERIFY(!fx->model->activeRecordSyncs().contains(QStringLiteral("r1")));
        QCOMPARE(fx->maker.received(jobPath).size(), 1);
    }

    void aRecordRemovedMeanwhileIsNotWritten()
    {
        fx->maker.addJob(QStringLiteral("job-1"));
        fx->maker.statusDelayMs.insert(QStringLiteral("job-1"), 300);
        fx->clock.setIdleAdvance(false); // the answer waits until the record is gone
        put(record());
        auto running = fx->model->syncRecord(QStringLiteral("r1"));
        QTRY_COMPARE(fx->maker.received(jobPath).size(), 1);
        // The query has reached the service, so the sync is past its checks and holds data of a
        // record that no longer exists. When the answer comes, after the 300 ms, writing it back
        // must not bring the record into the list again.
        fx->model->setGenerationRecords({});
        fx->clock.advance(std::chrono::seconds(1));
        QTRY_VERIFY(!fx->model->activeRecordSyncs().contains(QStringLiteral("r1")));
        QVERIFY(fx->model->generationRecords().isEmpty());
    }

    void aPassSyncsOnlyWhatNeedsTheService_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("selected");
        QTest::newRow("running job") << "running" << true;
        QTest::newRow("saved, all versions, covers known") << "saved" << false;
        QTest::newRow("saved, a version missing, old") << "missing" << true;
        QTest::newRow("saved, no cover table, 23 h") << "recent" << true;
        QTest::newRow("saved, no cover table, 25 h") << "old" << false;
        QTest::newRow("no job and empty lyrics") << "nolyrics" << false;
        QTest::newRow("assets cleared") << "cleared" << false;
        QTest::newRow("not a workflow record") << "manual" << false;
        QTest::newRow("skipped") << "skipped" << false;
    }
    void aPassSyncsOnlyWhatNeedsTheService()
    {
        QFETCH(QString, kind);
        QFETCH(bool, selected);
        const QDateTime now = hv::clock().now();
        GenerationRecord r = record();
        if (kind != u"running") {
            // The base case for the other rows: both versions listed, a cover table present, 3
            // days old, and so no sync. Each row then changes what it is named after. The paths
            // are never created, so selection goes by the record and not by the disk.
            r.status = RecordStatus::succeeded;
            r.remoteAudioURLs = QStringList{QStringLiteral("a"), QStringLiteral("b")};
            r.remoteCoverURLs = QMap<QString, QString>{{QStringLiteral("a"), QStringLiteral("c")}};
            r.audioFiles = {QStringLiteral("/x/1.mp3"), QStringLiteral("/x/2.mp3")};
            r.startedAt = now.addDays(-3);
        }
        if (kind == u"missing")
            r.audioFiles.removeLast();
        if (kind == u"recent" || kind == u"old") {
            r.remoteCoverURLs.reset();
            // A missing cover table is worth another query for one day after the start: 23 hours
            // is selected, 25 hours is not.
            r.startedAt = now.addSecs((kind == u"recent" ? -23 : -25) * 3600);
        }
        if (kind == u"nolyrics") {
            r.status = RecordStatus::awaitingSubmission;
            r.apiJobId.reset();
            r.lyrics = QString();
        }
        if (kind == u"cleared")
            r.localAssetsCleared = true;
        if (kind == u"manual")
            r.workflow.reset();
        if (kind == u"skipped")
            r.status = RecordStatus::skipped;
        QCOMPARE(RecordPollingPolicy::needsSync(r, now), selected);
    }

    void aPassTakesTheFirstHundred()
    {
        GenerationRecordList list;
        // IDs run from r0 to r100, one more than a pass takes. The first hundred in list order are
        // chosen, so r99 is the last and r100 is left out.
        for (int i = 0; i < 101; ++i)
            list.append(record(QStringLiteral("r%1").arg(i)));
        const QStringList ids = RecordPollingPolicy::select(list, hv::clock().now());
        QCOMPARE(ids.size(), 100);
        QCOMPARE(ids.last(), QStringLiteral("r99"));
    }

    void deadlineBudgets_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("storedAddresses");
        QTest::addColumn<int>("age");
        QTest::addColumn<bool>("runs");
        QTest::newRow("saved, ten minutes old") << "生成成功" << 0 << 600 << true;
        // With both addresses stored, age no longer stops the action, and 600 seconds still runs.
        // One address doesn't lift the limit, as the next row has to stay below 300 seconds.
        QTest::newRow("two stored addresses") << "生成中" << 2 << 600 << true;
        QTest::newRow("299 s with one address") << "生成中" << 1 << 299 << true;
        QTest::newRow("300 s") << "生成中" << 0 << 300 << false;
    }
    void deadlineBudgets()
    {
        QFETCH(QString, status);
        QFETCH(int, storedAddresses);
        QFETCH(int, age);
        QFETCH(bool, runs);
        GenerationRecord r = record();
        r.status = status;
        r.processingStartedAt = hv::clock().now().addSecs(-age);
        if (storedAddresses)
            r.remoteAudioURLs = QStringList{QStringLiteral("a"), QStringLiteral("b")}.mid(0, storedAddresses);
        // Tells an action that was never started from one that was started and cancelled. At 300
        // seconds the deadline error must come without the action being called at all.
        bool ran = false;
        const auto outcome = await(fx->model->withinSunoDeadline<QString>(r, [&ran](CancelToken) -> QCoro::Task<QString> {
            ran = true;
            co_return QStringLiteral("ok");
        }));
        QCOMPARE(ran, runs);
        QCOMPARE(outcome.value.value_or(QString()), runs ? QStringLiteral("ok") : QString());
        if (!runs)
            QCOMPARE(errorOf(outcome.error), QStringLiteral("Suno等待成品超过5分钟，已跳过；平台任务号保留"));
    }

    void theActionsOwnErrorWins()
    {
        const auto outcome = await(fx->model->withinSunoDeadline<QString>(record(), [](CancelToken) -> QCoro::Task<QString> {
            throw APIRequestError(500, QStringLiteral("服务繁忙"));
            // Never reached, but needed: this co_return is what makes the lambda a coroutine.
            // Without it the exception would be thrown directly from the call instead of being
            // carried by the task, and the test would no longer cover an action that fails while
            // running.
            co_return QString();
        }));
        QCOMPARE(errorOf(outcome.error), QStringLiteral("服务繁忙"));
    }

    // Whichever finishes first answers; the other is cancelled and has ended by then: an action
    // that lost sees its token cancelled, a timer that lost sleeps no longer.
    void theLoserIsCancelledAndAwaited_data()
    {
        QTest::addColumn<int>("actionSeconds");
        QTest::addColumn<bool>("deadlineWins");
        QTest::newRow("the deadline wins") << 600 << true;
        QTest::newRow("the action wins") << 1 << false;
    }
    void theLoserIsCancelledAndAwaited()
    {
        QFETCH(int, actionSeconds);
        QFETCH(bool, deadlineWins);
        GenerationRecord r = record();
        // With 10 seconds left, an action of 600 seconds loses to the deadline and one of 1 second
        // beats it.
        r.processingStartedAt = hv::clock().now().addSecs(-290); // 10 s of the attempt left
        bool cancelled = false, ended = false;
        const auto outcome = await(fx->model->withinSunoDeadline<QString>(
            r, [&, actionSeconds](CancelToken token) -> QCoro::Task<QString> {
                // Sleeping on the token lets cancellation end the wait early. The lines after it
                // still run, so the flags show both that the action was cancelled and that it came
                // to its end. They are captured by reference, so an action outliving this test
                // would write to dead variables.
                co_await hv::clock().sleep(std::chrono::seconds(actionSeconds), token);
                cancelled = token.isCancelled();
                ended = true;
                co_return QStringLiteral("ok");
            }));
        QVERIFY(outcome.done);
        QVERIFY(ended);
        QCOMPARE(cancelled, deadlineWins);
        // If the action wins, the deadline's own timer must be gone too; one left behind would
        // show up here as a pending sleep.
        QCOMPARE(fx->clock.pendingSleeps(), 0);
        if (deadlineWins)
            QCOMPARE(errorOf(outcome.error), QStringLiteral("Suno等待成品超过5分钟，已跳过；平台任务号保留"));
        else
            QCOMPARE(outcome.value.value_or(QString()), QStringLiteral("ok"));
    }

    // A submission the service answers only after the deadline has answered: the request is
    // abandoned, and nothing of it reaches the credit line later.
    void aSubmissionBeatenByItsDeadlineLeavesTheCreditLine()
    {
        StandinReply late = StandinReply::json(QJsonObject{{QStringLiteral("id"), QStringLiteral("job-late")}});
        // The answer would come after 120 seconds, but the attempt has just 60 left, so the
        // deadline error is stored while the submission is still open.
        late.delayMs = 120 * 1000;
        fx->maker.script(QStringLiteral("POST /v1/generations"), late);
        GenerationRecord r = record();
        r.apiJobId.reset();
        r.processingStartedAt = hv::clock().now().addSecs(-240); // 60 s of the attempt left
        put(r);
        // A known text to compare with at the end. Together with the absence of a balance request,
        // it shows that the late answer did not start a credit update.
        fx->model->setBalanceText(QStringLiteral("可用积分：7"));
        sync();
        QCOMPARE(*stored().error, QStringLiteral("Suno等待成品超过5分钟，已跳过；平台任务号保留"));
        QCOMPARE(fx->maker.received(QStringLiteral("POST /v1/generations")).size(), 1);
        // Moves past the moment of the late answer and then lets outstanding work finish. Checking
        // right after the sync would prove nothing, as the answer would not have been due yet.
        fx->clock.advance(std::chrono::minutes(5)); // well past the service's late answer
        QVERIFY(settle());
        QVERIFY(fx->maker.received(QStringLiteral("GET /v1/balance")).isEmpty());
        QCOMPARE(fx->model->balanceText(), QStringLiteral("可用积分：7"));
        QVERIFY(!stored().apiJobId);
    }

    void batchSongFollowUp_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("songStatus");
        QTest::addColumn<QString>("recordStatus"); // empty: no record is left
        // A stop is seen before the next sync; a deleted record is not copied into the song.
        QTest::newRow("saved") << "saved" << true << "生成成功" << "生成成功";
        QTest::newRow("stopped by the user") << "stop" << false << "生成中" << "已停止";
        QTest::newRow("record deleted") << "deleted" << false << "等待" << "";
    }
    void batchSongFollowUp()
    {
        QFETCH(QString, ending);
        QFETCH(bool, result);
        QFETCH(QString, songStatus);
        QFETCH(QString, recordStatus);
        fx->model->setStyle(QStringLiteral("民谣"));
        fx->maker.addJob(QStringLiteral("job-1"), 2, QStringLiteral("mp3"), 1);
        SongItem song;
        fx->model->setSongs({song});
        GenerationRecord r = record();
        // Processing start and workflow mark are removed because the follow-up has to set what it
        // needs itself: at the end the record must count as a workflow record and carry the
        // model's current style.
        r.processingStartedAt.reset();
        r.workflow.reset();
        put(r);
        // Both interruptions happen when the first request arrives, so the follow-up is already
        // running and must notice the change between its steps. The job has one pending answer, so
        // it can't be finished by then.
        if (ending == u"stop")
            connect(&fx->maker, &StandinServer::requestReceived, this, [this] { fx->model->setStopRequested(true); });
        if (ending == u"deleted")
            connect(&fx->maker, &StandinServer::requestReceived, this, [this] { fx->model->setGenerationRecords({}); });
        const auto outcome = await(fx->model->monitorAndDownload(0, QStringLiteral("r1"), QStringLiteral("job-1"), base));
        QCOMPARE(*outcome.value, result);
        QCOMPARE(fx->model->songs()[0].status, songStatus);
        // The deleted case has to end here, since stored() would dereference a record that is
        // gone. Its song still shows the initial waiting status, as there was no record left to
        // copy from.
        if (recordStatus.isEmpty()) {
            QVERIFY(fx->model->generationRecords().isEmpty());
            return;
        }
        QCOMPARE(stored().status, recordStatus);
        QVERIFY(stored().isWorkflow());
        QCOMPARE(*stored().dailyStyle, QStringLiteral("民谣"));
        // The song points to the first version's file, and only after success. A stopped run
        // leaves the path empty.
        QCOMPARE(fx->model->songs()[0].localFile, result ? stored().audioFiles[0] : QString());
    }
};

QTEST_GUILESS_MAIN(TestRecordSync)
#include "tst_recordsync.moc"
