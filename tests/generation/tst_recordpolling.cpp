#include "ModelFixture.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "base/Clock.h"
#include "generation/RecordStatus.h"

#include <QtTest>

using namespace hv;
using namespace hv::test;
using namespace std::chrono_literals;

namespace {
// Builds a record that already has a job: id "r" gets the job id "job-r", the key under which
// requestsFor later finds its status queries.
GenerationRecord workflowRecord(const QString &id, const QString &status)
{
    GenerationRecord r;
    r.id = id;
    r.title = id;
    r.status = status;
    r.startedAt = hv::clock().now();
    r.processingStartedAt = hv::clock().now();
    r.workflow = true;
    r.apiJobId = QStringLiteral("job-") + id;
    return r;
}
} // namespace

class TestRecordPolling : public QObject
{
    Q_OBJECT
    std::unique_ptr<ModelFixture> fx;

    // Requests the stand-in got for this record: its job's status, or a submission under its id.
    int requestsFor(const GenerationRecord &r) const
    {
        int n = 0;
        for (const StandinRequest &q : fx->maker.requests()) {
            // r is the test's own copy, so a job id that the model assigns later is not looked for
            // here. One request can match only one of the two conditions, since the first needs a
            // GET and the second a POST.
            if (r.apiJobId && q.key() == QStringLiteral("GET /v1/generations/") + *r.apiJobId)
                ++n;
            if (q.key() == u"POST /v1/generations" && q.json().value(u"request_id").toString() == r.id)
                ++n;
        }
        return n;
    }
    // Counts status queries for all jobs together, which shows the size of a pass and not which
    // records were in it.
    int statusQueries() const
    {
        int n = 0;
        for (const StandinRequest &q : fx->maker.requests())
            n += q.key().startsWith(u"GET /v1/generations/");
        return n;
    }

private slots:
    void init()
    {
        fx = std::make_unique<ModelFixture>();
        fx->makeModel();
    }
    void cleanup() { fx.reset(); }

    // The rule itself is tested with the polling policy; this shows a pass acting on it.
    void passSelectsRecordsThatNeedTheService_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("selected");
        QTest::newRow("generating") << "生成中" << "" << true;
        QTest::newRow("not a workflow record") << "生成中" << "no workflow" << false;
        QTest::newRow("stopped") << "已停止" << "" << false;
        // With no job id there is nothing to query, so the one request expected for this row is a
        // submission carrying the record's id.
        QTest::newRow("lyrics, no job") << "等待自动重试" << "lyrics only" << true;
        QTest::newRow("no lyrics, no job") << "等待自动重试" << "no job" << false;
        QTest::newRow("saved, empty cover table") << "生成成功" << "empty covers" << false;
    }
    void passSelectsRecordsThatNeedTheService()
    {
        QFETCH(QString, status);
        QFETCH(QString, shape);
        QFETCH(bool, selected);
        GenerationRecord r = workflowRecord(QStringLiteral("r"), status);
        const QStringList remote{fx->maker.baseUrl().toString() + "/files/a.mp3", fx->maker.baseUrl().toString() + "/files/b.mp3"};
        // A saved record is first filled in completely, with remote audio, local paths and covers,
        // so that the shape applied afterwards is its only gap.
        if (status == RecordStatus::succeeded) {
            r.remoteAudioURLs = remote;
            r.audioFiles = QStringList{fx->home.path() + "/a.mp3", fx->home.path() + "/b.mp3"};
            r.remoteCoverURLs = QMap<QString, QString>{{remote[0], remote[0] + ".jpg"}, {remote[1], remote[1] + ".jpg"}};
            r.startedAt = hv::clock().now().addSecs(-48 * 3600);
        }
        if (shape == u"no workflow")
            r.workflow.reset();
        if (shape == u"lyrics only" || shape == u"no job")
            r.apiJobId.reset();
        if (shape == u"lyrics only")
            r.lyrics = QStringLiteral("故事的小黄花");
        // Runs after the block above and replaces its covers. The table is then present but empty,
        // which is different from an unset one, and must not cause a request.
        if (shape == u"empty covers")
            r.remoteCoverURLs = QMap<QString, QString>{};
        fx->model->setGenerationRecords({r});

        QVERIFY(await(fx->model->refreshRecords()).done);
        QCOMPARE(requestsFor(r), selected ? 1 : 0);
        // A record that was passed over must come out equal in every compared field, not merely
        // without a request.
        if (!selected)
            QCOMPARE(fx->model->generationRecords().first(), r);
    }

    void passTakesTheFirstHundredFiveAtATime()
    {
        GenerationRecordList records;
        // One record more than a pass takes, so the last one shows where the limit lies.
        for (int i = 1; i <= 101; ++i) {
            records << workflowRecord(QString::number(i), RecordStatus::generating);
            StandinReply slow = StandinReply::json(QJsonObject{{"id", "x"}, {"status", "pending"}});
            slow.delayMs = 20;
            fx->maker.script(QStringLiteral("GET /v1/generations/job-%1").arg(i), slow);
        }
        fx->model->setGenerationRecords(records);
        QVERIFY(await(fx->model->refreshRecords()).done);
        QCOMPARE(statusQueries(), 100);
        QCOMPARE(requestsFor(records.last()), 0);
        QCOMPARE(fx->maker.maxInFlight(), 5);
        QVERIFY(fx->model->activeRecordSyncs().isEmpty()); // the pass returns only when every sync has ended

        // Once the first hundred no longer need the service, the 101st gets its turn.
        for (int i = 0; i < 100; ++i)
            fx->model->updateRecord(records[i].id, [](GenerationRecord &r) { r.status = RecordStatus::skipped; });
        QVERIFY(await(fx->model->refreshRecords()).done);
        QCOMPARE(requestsFor(records.last()), 1);
        // 100 queries from the first pass plus one from the second: the skipped records ask for
        // nothing more.
        QCOMPARE(statusQueries(), 101);
    }

    void pollingRunsOnlyWhileSignedIn()
    {
        const GenerationRecord r = workflowRecord(QStringLiteral("r"), RecordStatus::generating);
        fx->model->setGenerationRecords({r});
        MakerStandin::Job job;
        job.id = *r.apiJobId;
        job.pendingPolls = 1000; // always pending
        fx->maker.jobs.insert(job.id, job);

        fx->model->setIsAuthenticated(false);
        fx->model->startRecordPolling(); // signed out: nothing starts
        QVERIFY(!fx->model->recordPollingStarted());
        // This waits on the model's clock, long enough for about three passes had the polling
        // started.
        QVERIFY(await(hv::clock().sleep(30s)).done);
        QCOMPARE(requestsFor(r), 0);

        fx->model->setIsAuthenticated(true);
        fx->model->startRecordPolling();
        // The second call covers a start while the polling is already under way.
        fx->model->startRecordPolling();
        QVERIFY(fx->model->recordPollingStarted());
        QTRY_VERIFY_WITH_TIMEOUT(requestsFor(r) >= 3, 10000); // a pass every 10 seconds

        fx->model->setIsAuthenticated(false);
        // Signing out does not end the polling at once; the loop notices it later. The count below
        // is taken only after the loop has ended, otherwise a last pass could still raise it.
        QTRY_VERIFY_WITH_TIMEOUT(!fx->model->recordPollingStarted(), 10000);
        const int after = requestsFor(r);
        // Room for four passes at the ten-second interval, so an unchanged count means that the
        // polling really has stopped.
        QVERIFY(await(hv::clock().sleep(40s)).done);
        QCOMPARE(requestsFor(r), after);

        fx->model->setIsAuthenticated(true); // a later start after sign-in works again
        fx->model->startRecordPolling();
        QVERIFY(fx->model->recordPollingStarted());
        QTRY_VERIFY_WITH_TIMEOUT(requestsFor(r) > after, 10000);
    }

    void retryPutsARecordBackAndSyncsItOnce_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("after"); // empty: the record is left as it was
        QTest::addColumn<bool>("synced");
        QTest::newRow("stopped") << "已停止" << "" << "等待同步" << true;
        QTest::newRow("failed") << "生成失败" << "" << "等待自动重试" << true;
        // An empty "after" with synced true: the stored record stays as it was, yet a sync is
        // still started for it.
        QTest::newRow("saved: only synced") << "生成成功" << "" << "" << true;
        QTest::newRow("not a workflow record") << "生成失败" << "no workflow" << "" << false;
        QTest::newRow("sync under way") << "生成失败" << "active" << "" << false;
    }
    void retryPutsARecordBackAndSyncsItOnce()
    {
        QFETCH(QString, status);
        QFETCH(QString, shape);
        QFETCH(QString, after);
        QFETCH(bool, synced);
        GenerationRecord r = workflowRecord(QStringLiteral("r"), status);
        // The times and counters get values that a reset would visibly change, so the checks can
        // tell the fields a retry clears from those it must keep.
        r.processingStartedAt = hv::clock().now().addSecs(-3600);
        r.finishedAt = hv::clock().now().addSecs(-60);
        r.saveFailures = 2;
        r.transportFailures = 3;
        r.networkRetryAfter = hv::clock().now().addSecs(30);
        r.generationRetries = 1;
        r.error = QStringLiteral("旧错误");
        r.manualRecoveryID = QStringLiteral("m-1");
        if (shape == u"no workflow")
            r.workflow = false;
        // Claims the record as a running sync would, so the retry finds it taken and must leave it
        // alone.
        if (shape == u"active")
            fx->model->claimRecordSync(r.id);
        fx->model->setGenerationRecords({r});

        const QDateTime before = hv::clock().now();
        fx->model->retryRecord(r);
        // Read before the event loop runs again, so it shows what the retry itself changed and not
        // the outcome of a service reply.
        const GenerationRecord stored = fx->model->generationRecords().first();
        if (after.isEmpty()) {
            QCOMPARE(stored, r);
        } else {
            QCOMPARE(stored.status, after);
            QCOMPARE(stored.saveFailures, 0);
            QCOMPARE(stored.transportFailures, 0);
            QVERIFY(!stored.networkRetryAfter);
            QVERIFY(!stored.finishedAt);
            // The processing time moves from an hour ago to the moment of the retry, so the
            // earlier hour no longer counts.
            QVERIFY(stored.processingStartedAt && *stored.processingStartedAt >= before);
            // The number of earlier regenerations, the last error, the job id and the recovery id
            // survive, so a retry continues the same job instead of starting a new one.
            QCOMPARE(stored.generationRetries, r.generationRetries);
            QCOMPARE(stored.error, r.error);
            QCOMPARE(stored.apiJobId, r.apiJobId);
            QCOMPARE(stored.manualRecoveryID, r.manualRecoveryID);
            // the change is on disk, not only in memory
            fx->model->flushGenerationRecords();
            // A second model reads the same home, so it can only see what the flush has written.
            AppModel reloaded;
            QCOMPARE(reloaded.generationRecords().first().status, after);
        }
        // In the "active" case the test's own claim is still in the set, so the id would be found
        // there although no sync was started.
        if (shape != u"active") // the started sync holds the record at once
            QCOMPARE(fx->model->activeRecordSyncs().contains(r.id), synced);
        if (synced) {
            QTRY_VERIFY_WITH_TIMEOUT(!fx->model->activeRecordSyncs().contains(r.id), 10000);
            QCOMPARE(requestsFor(r), 1);
        }
        QVERIFY(!fx->model->recordPollingStarted()); // a retry does not start the polling
    }
};

QTEST_GUILESS_MAIN(TestRecordPolling)
#include "tst_recordpolling.moc"
