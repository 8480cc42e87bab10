// The daily-plan upload scheduler over a scripted browser: one step per call, its texts, and which
// run it releases, continues or waits for.

#include "QueueFixture.h"

#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {

// Expected in every case below where a pass neither starts a batch nor continues a run, so a
// change of the scheduler's wording is followed here once.
const QString waiting = QStringLiteral("等待一个音乐人的全部歌曲生成并保存完成，或等待当前账号合同处理完成");

using Setup = std::function<void(UploadFixture &, DailyBatch &, FanqieUploadJobList &, QSet<QString> &planIDs)>;
// A change of the stored jobs made row by row, as the release steps make them.
using RowChange = std::function<void(UploadFixture &, FanqieJobStore &)>;

// What one pass decided: its status text, the run it continued, the jobs of the batch it started.
QStringList decision(UploadFixture &f, const DailyBatch &d)
{
    // Returns three texts, and a failed comparison therefore shows which of the status, the
    // continuation or the batch differs. With nothing continued and no batch, the second and third
    // are empty.
    QStringList continued;
    f.onContinue = [&](const DailyMusicRun &run, bool automatic) { continued << run.id + (automatic ? u" true"_qs : u" false"_qs); };
    f.manager->processDailyUploads({d.plan.id}, {d.plan}, {d.run}, d.records);
    QStringList batch;
    if (f.manager->batch())
        for (const FanqieUploadJob &j : f.manager->batch()->jobs)
            batch << j.id;
    // Sorted so that two passes compare by which jobs they picked, whatever order the batch holds
    // them in.
    batch.sort();
    return QStringList{f.manager->dailyUploadStatus(), continued.join(u','), batch.join(u',')};
}

} // namespace

// Apart from stepsToTheBatch, each test judges a single pass per fixture: the state is arranged
// first, processDailyUploads is called once, then its status text, continuations and batch are
// read.
class TestDailyUploads : public QObject
{
    Q_OBJECT

private slots:
    // Three calls: the account, the musician, then the batch of the four saved songs.
    void stepsToTheBatch()
    {
        UploadFixture f;
        const FanqieAccount other = knownAccount(QStringLiteral("other-account"));
        f.manager->setAccounts({other, knownAccount()});
        // Both selections start out wrong on purpose. A pass makes at most one correction and
        // returns, so the batch can only appear on the third call.
        f.manager->setSelectedAccountID(other.id);
        f.manager->setSelectedMusicianID(QStringLiteral("someone-else"));
        DailyBatch d = dailyBatch(4);
        FanqieUploadJobList jobs;
        for (const GenerationRecord &r : std::as_const(d.records))
            jobs << songJob(f, r.id, 0, QStringLiteral("预检通过"));
        f.seed(jobs);
        // Every call gets the same plan, run and records; what differs between calls is solely
        // what the manager changed in itself.
        const auto tick = [&] { f.manager->processDailyUploads({d.plan.id}, {d.plan}, {d.run}, d.records); };

        tick();
        QCOMPARE(f.manager->dailyUploadStatus(), QStringLiteral("准备切换任务发行账号"));
        QCOMPARE(f.manager->selectedAccountID(), UploadFixture::account);
        QVERIFY(!f.manager->batch());
        tick();
        QCOMPARE(f.manager->dailyUploadStatus(), QStringLiteral("准备切换到任务音乐人：阿木"));
        QCOMPARE(f.manager->selectedMusicianID(), UploadFixture::musician);
        QVERIFY(!f.manager->batch());
        tick();
        QCOMPARE(f.manager->dailyUploadStatus(), QStringLiteral("准备发行：阿木 · 4 首"));
        QVERIFY(f.manager->batch());
        // The batch is bounded by its songs and not by single jobs: recordIDs holds the run's four
        // records, while jobIDs stays unset.
        QCOMPARE(f.manager->batch()->recordIDs, std::optional<QSet<QString>>(QSet<QString>{"rec-1", "rec-2", "rec-3", "rec-4"}));
        QVERIFY(!f.manager->batch()->jobIDs);
    }

    // Each row starts from a run of two songs with one job each, both 预检通过 and on the known
    // account, and changes what its name tells. The first row leaves them alone and shows the
    // release the others deviate from.
    void choice_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("status");       // empty: not checked
        QTest::addColumn<QString>("continued");    // "run-id automatic" or empty
        QTest::addColumn<int>("batchSongs");       // -1: no batch

        const Setup keep = [](UploadFixture &, DailyBatch &, FanqieUploadJobList &, QSet<QString> &) {};
        QTest::newRow("ready") << keep << "准备发行：阿木 · 2 首" << "" << 2;
        QTest::newRow("no plan ids") << Setup([](UploadFixture &, DailyBatch &, FanqieUploadJobList &, QSet<QString> &ids) { ids.clear(); })
                                     << waiting << "" << -1;
        QTest::newRow("a skipped run")
            << Setup([](UploadFixture &, DailyBatch &d, FanqieUploadJobList &, QSet<QString> &) { d.run.state = DailyRunState::skipped; })
            << waiting << "" << -1;
        // Key "1" goes with records[1], the slot given up. A count of 1 still holds back the whole
        // run, the ready song included; the next row raises the count to 2, and the remaining song
        // goes out alone.
        QTest::newRow("a given-up slot replaced once waits")
            << Setup([](UploadFixture &, DailyBatch &d, FanqieUploadJobList &, QSet<QString> &) {
                   d.records[1].status = RecordStatus::skipped;
                   d.run.replacementCounts = QMap<QString, qint64>{{QStringLiteral("1"), 1}};
               })
            << waiting << "" << -1;
        QTest::newRow("replaced twice: released without it")
            << Setup([](UploadFixture &, DailyBatch &d, FanqieUploadJobList &, QSet<QString> &) {
                   d.records[1].status = RecordStatus::skipped;
                   d.run.replacementCounts = QMap<QString, qint64>{{QStringLiteral("1"), 2}};
               })
            << "准备发行：阿木 · 1 首" << "" << 1;
        // 资料不全 blocks a job only together with a non-empty issue list. Here both jobs carry one
        // issue, so nothing of the run is released.
        QTest::newRow("materials with listed issues are not taken")
            << Setup([](UploadFixture &, DailyBatch &, FanqieUploadJobList &jobs, QSet<QString> &) {
                   for (FanqieUploadJob &j : jobs) {
                       j.state = QStringLiteral("资料不全");
                       j.preflightIssues = QStringList{QStringLiteral("歌词为空")};
                   }
               })
            << waiting << "" << -1;
        // The status and the batch count different things: the text names both songs of the run,
        // while the batch holds just jobs[0], because jobs[1] is already 已上架.
        QTest::newRow("without listed issues they are")
            << Setup([](UploadFixture &, DailyBatch &, FanqieUploadJobList &jobs, QSet<QString> &) {
                   jobs[0].state = QStringLiteral("资料不全");
                   jobs[0].preflightIssues = QStringList{};
                   jobs[1].state = QStringLiteral("已上架");
               })
            << "准备发行：阿木 · 2 首" << "" << 1;
        // The added job belongs to rec-9, which is no song of this run. It blocks through the
        // account they share: a job at 等待授权 keeps a new batch from starting there.
        QTest::newRow("the account has a batch at authorization")
            << Setup([](UploadFixture &f, DailyBatch &, FanqieUploadJobList &jobs, QSet<QString> &) { jobs << songJob(f, "rec-9", 0, "等待授权"); })
            << waiting << "" << -1;
        // Retry times are measured against the fixture's clock, so 60 seconds ahead stays ahead
        // however long the test takes. The next row sets them one second back, which makes them
        // due.
        QTest::newRow("retry times all ahead")
            << Setup([](UploadFixture &f, DailyBatch &, FanqieUploadJobList &jobs, QSet<QString> &) {
                   for (FanqieUploadJob &j : jobs) {
                       j.automaticUploadPaused = true;
                       j.automaticRetryAfter = f.clock.now().addSecs(60);
                   }
               })
            << waiting << "" << -1;
        QTest::newRow("a retry due: continued automatically")
            << Setup([](UploadFixture &f, DailyBatch &, FanqieUploadJobList &jobs, QSet<QString> &) {
                   for (FanqieUploadJob &j : jobs) {
                       j.automaticUploadPaused = true;
                       j.automaticRetryAfter = f.clock.now().addSecs(-1);
                   }
               })
            << "" << "run-1 true" << -1;
        // Doubles the records to four; choice() takes that number as the sign to add run-2, whose
        // songs are new-1 and new-2. Only new-1 has a job, hence 2 songs in the status but 1 in
        // the batch, and run-1's due retry is left for later.
        QTest::newRow("a fresh job of a later run goes before a due retry")
            << Setup([](UploadFixture &f, DailyBatch &d, FanqieUploadJobList &jobs, QSet<QString> &) {
                   for (FanqieUploadJob &j : jobs) {
                       j.automaticUploadPaused = true;
                       j.automaticRetryAfter = f.clock.now().addSecs(-1);
                   }
                   d.records << d.records[0] << d.records[1];
                   d.records[2].id = QStringLiteral("new-1");
                   d.records[3].id = QStringLiteral("new-2");
                   jobs << songJob(f, "new-1", 0, "预检通过");
               })
            << "准备发行：阿木 · 2 首" << "" << 1;
        // The request is made while the manager counts as working, and the flag is lowered again
        // so the pass can act on it. Both jobs are ready, yet no batch starts: the request wins,
        // and its continuation is marked false for not automatic.
        QTest::newRow("a kept request goes first, by hand")
            << Setup([](UploadFixture &f, DailyBatch &d, FanqieUploadJobList &, QSet<QString> &) {
                   f.manager->setIsWorking(true);
                   f.manager->continueArtistRun(d.run, {d.plan}, d.records, QString());
                   f.manager->setIsWorking(false);
               })
            << "" << "run-1 false" << -1;
        // One such job is enough. The other is still 预检通過, but the run is not released in part.
        QTest::newRow("a paused job without retry time holds the run")
            << Setup([](UploadFixture &, DailyBatch &, FanqieUploadJobList &jobs, QSet<QString> &) { jobs[0].automaticUploadPaused = true; })
            << waiting << "" << -1;
        QTest::newRow("a job without account waits")
            << Setup([](UploadFixture &, DailyBatch &, FanqieUploadJobList &jobs, QSet<QString> &) {
                   for (FanqieUploadJob &j : jobs)
                       j.accountID.reset();
               })
            << waiting << "" << -1;
    }

    void choice()
    {
        QFETCH(Setup, setup);
        QFETCH(QString, status);
        QFETCH(QString, continued);
        QFETCH(int, batchSongs);
        UploadFixture f;
        knowAccount(f);
        DailyBatch d = dailyBatch();
        FanqieUploadJobList jobs{songJob(f, "rec-1", 0, "预检通过"), songJob(f, "rec-2", 0, "预检通过")};
        QSet<QString> planIDs{d.plan.id};
        QStringList continuations;
        // Set before setup runs, so that a continuation triggered from inside a setup would be
        // recorded as well.
        f.onContinue = [&](const DailyMusicRun &run, bool automatic) {
            continuations << run.id + (automatic ? QStringLiteral(" true") : QStringLiteral(" false"));
        };
        // Must come before the seed: setups edit the local job list, and those edits reach the
        // store only through it.
        setup(f, d, jobs, planIDs);
        f.seed(jobs);
        // The later run of the table's fourth-to-last row.
        QList<DailyMusicRun> runs{d.run};
        if (d.records.size() == 4) {
            // A copy of the first run, so it shares plan, account and musician; its own id and
            // request IDs are all that tell the two apart.
            DailyMusicRun later = d.run;
            later.id = QStringLiteral("run-2");
            later.requestIDs = {QStringLiteral("new-1"), QStringLiteral("new-2")};
            runs << later;
        }
        f.manager->processDailyUploads(planIDs, {d.plan}, runs, d.records);
        if (!status.isEmpty())
            QCOMPARE(f.manager->dailyUploadStatus(), status);
        // An empty column has to become an empty list, since a list holding one empty text would
        // not equal it.
        QCOMPARE(continuations, continued.isEmpty() ? QStringList{} : QStringList{continued});
        QCOMPARE(f.manager->batch() != nullptr, batchSongs >= 0);
        if (f.manager->batch())
            QCOMPARE(f.manager->batch()->jobs.size(), batchSongs);
    }

    // The pass reads the jobs through the store's index by record, which the row signals keep: after
    // any row change it decides what a pass over a fresh store of the same list decides.
    void rowChangesDecideAsAFreshList_data()
    {
        QTest::addColumn<RowChange>("change");
        // Builds a job merely to learn its ID, relying on songJob giving the same ID for the same
        // record and version as in the seeded list.
        const auto jobID = [](UploadFixture &f, const char *record, int version) {
            return songJob(f, QString::fromLatin1(record), version).id;
        };
        // Pushes the three seeded jobs down one row, so row numbers remembered per record have to
        // shift, and rec-2 now has two jobs.
        QTest::newRow("a job of the run comes in front")
            << RowChange([](UploadFixture &f, FanqieJobStore &s) { s.prepend(songJob(f, "rec-2", 1, "预检通过")); });
        // The lambda copies jobID because the row's function runs after this data function has
        // returned.
        QTest::newRow("the first waiting job is released")
            << RowChange([=](UploadFixture &f, FanqieJobStore &s) {
                   s.update(jobID(f, "rec-1", 0), [](FanqieUploadJob &j) { j.state = QStringLiteral("已上架"); });
               });
        // The job keeps its ID and row but changes its record, so the index has to drop it under
        // rec-9 and list it under rec-2. The next row goes the opposite way.
        QTest::newRow("a job moves into the run")
            << RowChange([=](UploadFixture &f, FanqieJobStore &s) {
                   s.update(jobID(f, "rec-9", 0), [](FanqieUploadJob &j) { j.recordID = QStringLiteral("rec-2"); });
               });
        QTest::newRow("a job moves out of the run")
            << RowChange([=](UploadFixture &f, FanqieJobStore &s) {
                   s.update(jobID(f, "rec-1", 0), [](FanqieUploadJob &j) { j.recordID = QStringLiteral("rec-9"); });
               });
        QTest::newRow("a job of the run is removed")
            << RowChange([=](UploadFixture &f, FanqieJobStore &s) { s.remove(jobID(f, "rec-1", 0)); });
        // rec-8 is outside the run; the change counts through the account, not through the index
        // entries of the run's songs.
        QTest::newRow("the account gets a batch at authorization")
            << RowChange([](UploadFixture &f, FanqieJobStore &s) { s.append(songJob(f, "rec-8", 0, "等待授权")); });
        QTest::newRow("paused jobs fall due")
            << RowChange([](UploadFixture &f, FanqieJobStore &s) {
                   for (qsizetype row = 0; row < s.size(); ++row)
                       s.updateAt(row, [&](FanqieUploadJob &j) {
                           j.automaticUploadPaused = true;
                           j.automaticRetryAfter = f.clock.now().addSecs(-1);
                       });
               });
    }

    void rowChangesDecideAsAFreshList()
    {
        QFETCH(RowChange, change);
        const auto fixture = [](const FanqieUploadJobList &jobs) {
            auto f = std::make_unique<UploadFixture>();
            knowAccount(*f);
            f->seed(jobs);
            return f;
        };
        const DailyBatch d = dailyBatch();
        std::unique_ptr<UploadFixture> live = fixture({});
        // Seeded in a second step because songJob needs the fixture to exist. The foreign rec-9
        // job sits in front, so the run's jobs do not start at row 0.
        live->seed({songJob(*live, "rec-9", 0, "预检通过"), songJob(*live, "rec-1", 0, "待上传"),
                     songJob(*live, "rec-2", 0, "预检通过")});
        // Edits the manager's own store in place; seeding the changed list instead would bypass
        // the row signals under test.
        change(*live, const_cast<FanqieJobStore &>(live->manager->jobStore()));
        // Copied before the pass, so nothing the pass does to the live jobs can reach the fresh
        // fixture.
        const FanqieUploadJobList after = live->manager->jobs();
        QCOMPARE(decision(*live, d), decision(*fixture(after), d));
    }

    // The missing job for the second song is not what holds this run: in the choice table, a run
    // with one of its two jobs present is released. The expired login is.
    void loginExpiredAccountIsNeverReleasedOn()
    {
        UploadFixture f;
        knowAccount(f);
        requireLogin(f);
        DailyBatch d = dailyBatch();
        f.seed({songJob(f, "rec-1", 0, "预检通过")});
        f.manager->processDailyUploads({d.plan.id}, {d.plan}, {d.run}, d.records);
        QCOMPARE(f.manager->dailyUploadStatus(), waiting);
        QVERIFY(!f.manager->batch());
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestDailyUploads)
#include "tst_dailyuploads.moc"
