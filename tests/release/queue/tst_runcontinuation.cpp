// Continuing a daily batch over a scripted browser: which jobs form the batch, and whether it is
// restarted from scratch, handed back to the scheduler, recovered, or left alone.

#include "QueueFixture.h"

#include <QtTest>

using namespace hv;
using namespace hv::test;
using namespace std::chrono_literals;

namespace {

// What a continue may lead to. kept remembers the run for later, message refuses with a text,
// restart forms a new batch, recovery checks the interrupted page, handBack frees the jobs for the
// scheduler, and silent changes neither message nor stored jobs.
enum class Result { kept, message, restart, recovery, handBack, silent };

using Jobs = std::function<FanqieUploadJobList(UploadFixture &)>;
using PlanChange = std::function<void(DailyMusicPlan &)>;

} // namespace

// Lets QVariant carry the enum, which addColumn and QFETCH rely on. The macro has to stand at
// global scope, hence after the namespace is closed.
Q_DECLARE_METATYPE(Result)

class TestRunContinuation : public QObject
{
    Q_OBJECT

private slots:
    void continuation_data()
    {
        // The jobs come as a function because songJob needs the row's fixture, which does not
        // exist yet while the table is built.
        QTest::addColumn<Jobs>("jobsOf");
        QTest::addColumn<PlanChange>("planChange");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<Result>("outcome");
        QTest::addColumn<QStringList>("batchJobs"); // the restart's job ids; empty: by records alone
        QTest::addColumn<QString>("message");        // what a message outcome shows

        const PlanChange samePlan = [](DailyMusicPlan &) {};
        // The same instant that continuation() sets on the fixture's clock, so the offsets below
        // are seconds from the test's present. Change both together.
        const QDateTime t0 = QDateTime(QDate(2026, 12, 31), QTime(9, 0), Qt::UTC);

        QTest::newRow("the earlier-due tag forms the batch")
            << Jobs([t0](UploadFixture &f) {
                   FanqieUploadJobList jobs{songJob(f, "rec-1", 0), songJob(f, "rec-1", 1), songJob(f, "rec-2", 0), songJob(f, "rec-2", 1)};
                   // The tags cross the records: A holds rec-1-0 and rec-2-1, B holds rec-1-1 and
                   // rec-2-0. B is due after 30 seconds and A after 60, so B is taken whole,
                   // including rec-2-0, which has no retry time of its own.
                   jobs[0].uploadBatchID = jobs[3].uploadBatchID = QStringLiteral("A");
                   jobs[1].uploadBatchID = jobs[2].uploadBatchID = QStringLiteral("B");
                   jobs[0].automaticRetryAfter = t0.addSecs(60);
                   jobs[1].automaticRetryAfter = t0.addSecs(30);
                   // Old jobs from before the flag: with a tag they would count as started.
                   return jobs;
               })
            << samePlan << true << Result::restart << QStringList{"rec-1-1", "rec-2-0"} << QString();
        QTest::newRow("a tie goes to the first job")
            << Jobs([t0](UploadFixture &f) {
                   FanqieUploadJobList jobs{songJob(f, "rec-1", 0), songJob(f, "rec-1", 1), songJob(f, "rec-2", 0)};
                   jobs[0].uploadBatchID = QStringLiteral("A");
                   jobs[1].uploadBatchID = jobs[2].uploadBatchID = QStringLiteral("B");
                   // Both tags are due after 30 seconds. A wins because the first job in the list
                   // carries it, although B has more jobs.
                   jobs[0].automaticRetryAfter = jobs[1].automaticRetryAfter = t0.addSecs(30);
                   return jobs;
               })
            << samePlan << true << Result::restart << QStringList{"rec-1-0"} << QString();
        // Without a retry time no tag is singled out, so the restart names records and leaves the
        // job IDs unset. The failure mark on the first job has to be gone afterwards.
        QTest::newRow("no retry: all open jobs, selected by records")
            << Jobs([](UploadFixture &f) {
                   FanqieUploadJobList jobs{songJob(f, "rec-1", 0), songJob(f, "rec-2", 0, "已上架")};
                   jobs[0].releaseMark = QStringLiteral("发行失败");
                   return jobs;
               })
            << samePlan << false << Result::restart << QStringList{} << QString();
        // The job itself could be restarted; the busy state, which continuation() sets for the
        // kept outcome, is what holds it back.
        QTest::newRow("manager busy") << Jobs([](UploadFixture &f) { return FanqieUploadJobList{songJob(f, "rec-1", 0)}; })
                                      << samePlan << false << Result::kept << QStringList{} << QString();
        QTest::newRow("no open job left")
            << Jobs([](UploadFixture &f) { return FanqieUploadJobList{songJob(f, "rec-1", 0, "已提交")}; }) << samePlan << false
            << Result::message << QStringList{} << QString("成品尚未进入发行队列，请点击继续执行检查账号、艺人或命名设置");
        // The job names no signing identity while the plan signs for a company. That mismatch
        // stops the run before a batch is formed.
        QTest::newRow("an unset identity against a company plan")
            << Jobs([](UploadFixture &f) { return FanqieUploadJobList{songJob(f, "rec-1", 0)}; })
            << PlanChange([](DailyMusicPlan &p) {
                   p.signingIdentity = QStringLiteral("company");
                   p.signingCompany = QStringLiteral("甲");
               })
            << false << Result::message << QStringList{}
            << QString("已有授权草稿的签约设置与任务不一致，请先核对或撤回官网草稿，再按当前设置重新发行。");
        // The counterpart of the row above: an unset identity counts as personal, so the same job
        // agrees with this plan and restarts.
        QTest::newRow("an unset identity against a personal plan")
            << Jobs([](UploadFixture &f) { return FanqieUploadJobList{songJob(f, "rec-1", 0)}; })
            << PlanChange([](DailyMusicPlan &p) { p.signingIdentity = QStringLiteral("personal"); }) << false << Result::restart
            << QStringList{} << QString();
        // rec-9 is not among the records of this run, yet its job waiting for authorization holds
        // the run back.
        QTest::newRow("another batch of the account at authorization")
            << Jobs([](UploadFixture &f) { return FanqieUploadJobList{songJob(f, "rec-1", 0), songJob(f, "rec-9", 0, "等待授权")}; })
            << samePlan << false << Result::silent << QStringList{} << QString();
        QTest::newRow("that batch paused does not block")
            << Jobs([](UploadFixture &f) {
                   FanqieUploadJobList jobs{songJob(f, "rec-1", 0), songJob(f, "rec-9", 0, "等待授权")};
                   // The pause flag is the sole difference from the row above, and it lifts the
                   // block.
                   jobs[1].automaticUploadPaused = true;
                   return jobs;
               })
            << samePlan << false << Result::restart << QStringList{} << QString();
        QTest::newRow("an unset flag with a tag recovers")
            << Jobs([](UploadFixture &f) {
                   FanqieUploadJob j = songJob(f, "rec-1", 0, "待上传");
                   // With the flag unset, the tag is the only sign that an upload may have begun,
                   // so the page is checked rather than the material sent again.
                   j.materialSubmissionStarted.reset();
                   j.uploadBatchID = QStringLiteral("T");
                   return FanqieUploadJobList{j};
               })
            << samePlan << false << Result::recovery << QStringList{} << QString();
        // Here the state alone decides: a job that waits for authorization is past its upload,
        // whatever the flag says.
        QTest::newRow("at authorization with the flag false recovers")
            << Jobs([](UploadFixture &f) { return FanqieUploadJobList{songJob(f, "rec-1", 0, "等待授权")}; }) << samePlan << false
            << Result::recovery << QStringList{} << QString();
        // No job has its materials complete, so there is nothing to upload yet. The first job's
        // pause and retry time would still hold it back, so both must be cleared.
        QTest::newRow("materials incomplete: handed back")
            << Jobs([t0](UploadFixture &f) {
                   FanqieUploadJobList jobs{songJob(f, "rec-1", 0, "资料不全"), songJob(f, "rec-2", 0, "资料不全")};
                   jobs[0].automaticUploadPaused = true;
                   jobs[0].automaticRetryAfter = t0.addSecs(600);
                   return jobs;
               })
            << samePlan << false << Result::handBack << QStringList{} << QString();
    }

    // Seeds the row's jobs, continues the run once and checks the one expected outcome. The plan
    // is changed and the manager made busy before the call, because the decision is taken inside
    // it.
    void continuation()
    {
        QFETCH(Jobs, jobsOf);
        QFETCH(PlanChange, planChange);
        QFETCH(bool, automatic);
        QFETCH(Result, outcome);
        QFETCH(QStringList, batchJobs);
        QFETCH(QString, message);
        UploadFixture f;
        f.clock.setNow(QDateTime(QDate(2026, 12, 31), QTime(9, 0), Qt::UTC));
        knowAccount(f);
        DailyBatch d = dailyBatch();
        planChange(d.plan);
        // Built once and kept, so that the silent outcome can compare the stored jobs with exactly
        // what was seeded.
        const FanqieUploadJobList seeded = jobsOf(f);
        f.seed(seeded);
        const QString before = f.manager->message();
        if (outcome == Result::kept)
            f.manager->setIsWorking(true);

        f.manager->continueArtistRun(d.run, {d.plan}, d.records, QString(), automatic);

        // Checked for all rows: only a run turned away by a busy manager is remembered for
        // resuming.
        QCOMPARE(f.manager->resumeRequestedRunIDs().contains(d.run.id), outcome == Result::kept);
        switch (outcome) {
        case Result::kept:
            QCOMPARE(f.manager->message(), QStringLiteral("另一个发行任务正在执行，本批保留；完成后可继续执行"));
            break;
        case Result::message:
            QVERIFY(!f.manager->batch());
            QCOMPARE(f.manager->message(), message);
            break;
        case Result::silent:
            QVERIFY(!f.manager->batch());
            QCOMPARE(f.manager->message(), before);
            QCOMPARE(f.onDisk(), seeded);
            break;
        case Result::restart: {
            QVERIFY(f.manager->batch());
            // The records are those of the whole run even where a tag narrows the batch; the
            // narrowing shows in jobIDs alone.
            QCOMPARE(f.manager->batch()->recordIDs, std::optional<QSet<QString>>(QSet<QString>{"rec-1", "rec-2"}));
            const QSet<QString> expected(batchJobs.cbegin(), batchJobs.cend());
            // An unset value means no selection by job, which differs from an empty set that would
            // select none.
            QCOMPARE(f.manager->batch()->jobIDs, batchJobs.isEmpty() ? std::nullopt : std::optional<QSet<QString>>(expected));
            // Old failure marks and pauses would stop the restarted jobs again, so none may
            // survive in the batch.
            for (const FanqieUploadJob &job : f.manager->batch()->jobs) {
                QVERIFY(!job.releaseMark);
                QVERIFY(!job.isPaused());
            }
            break;
        }
        case Result::recovery:
            // Read directly after the call, while the recovery is still running; its end may
            // replace this text.
            QCOMPARE(f.manager->message(), QStringLiteral("正在核对中断的发行页面"));
            QVERIFY(f.manager->isWorking());
            QVERIFY(!f.manager->batch());
            // Runs the event loop until the recovery has ended. Only then does the upload count
            // prove that recovering sends nothing.
            QTRY_VERIFY(!f.manager->isWorking());
            QCOMPARE(f.uploads.size(), 0);
            break;
        case Result::handBack:
            QVERIFY(!f.stored("rec-1-0").isPaused());
            QVERIFY(!f.stored("rec-1-0").automaticRetryAfter);
            // Both songs count, the one that was paused and the one that was not.
            QCOMPARE(f.manager->dailyUploadStatus(), QStringLiteral("准备发行：阿木 · 2 首"));
            break;
        }
    }

    // A manual continue of a batch the scheduler started recovers it as scheduled: its failure is
    // deferred for the site's records, with the jobs' states kept.
    void manualContinueOfAScheduledBatchRecoversAsScheduled()
    {
        UploadFixture f;
        knowAccount(f);
        DailyBatch d = dailyBatch();
        FanqieUploadJob j = songJob(f, "rec-1", 0, "等待授权");
        // The job's own flag marks the batch as scheduled; the call below passes no automatic
        // argument.
        j.scheduledUpload = true;
        j.uploadBatchID = QStringLiteral("T");
        f.seed({j});
        // The scripted browser finds no page for the batch, which forces the recovery to fail.
        f.session->batchPage = [](const QStringList &, const std::optional<QString> &) { return false; };
        f.manager->continueArtistRun(d.run, {d.plan}, d.records, QString());
        QTRY_VERIFY(!f.manager->isWorking());
        QCOMPARE(f.manager->message(), QStringLiteral("未找到唯一的本批页面或已绑定的官网回执"));
        const std::optional<FanqieUploadJob> stored = f.onDisk(j.id);
        QCOMPARE(stored->state, QStringLiteral("等待授权"));
        // The reason is appended to a text saying that the batch is kept, and the first retry is
        // counted, so the job stays waiting instead of being marked as failed.
        QCOMPARE(stored->detail, QStringLiteral("等待核对官网回执，保留原批次：未找到唯一的本批页面或已绑定的官网回执"));
        QCOMPARE(stored->automaticRetryAttempts, std::optional<qint64>(1));
        QCOMPARE(f.session->batchPageLookups.size(), 1);
        // The lookup is made once and carries the job's tag, which is what identifies the batch's
        // page.
        QCOMPARE(f.session->batchPageLookups.first().second, std::optional<QString>("T"));
        // No work IDs: the works list is read by title only; it shows none of the batch, and is closed.
        QCOMPARE(f.session->openedPages.size(), 1);
        QCOMPARE(f.session->openedPages.first().path(), QStringLiteral("/creator/music/finished/ugc"));
        QCOMPARE(f.session->closedUploadPages, 1);
    }
};

QTEST_GUILESS_MAIN(TestRunContinuation)
#include "tst_runcontinuation.moc"
