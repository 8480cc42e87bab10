// The batch controls and the deferral of a failed scheduled batch, over scripted browsers: what a
// skip stops and keeps, which drafts a restart takes back, and the back-off of deferred batches.

#include "../ReleaseFixture.h"
#include "base/Clock.h"
#include "../upload/UploadFixture.h"

#include <QSignalSpy>
#include <QtTest>

using namespace hv;
using namespace hv::test;
using namespace std::chrono_literals;

namespace {

// Every run made here has the id "run-1" and the plan "plan-1"; two runs differ only in their
// record ids, and by these the tests tell whose jobs a skip may touch.
DailyMusicRun runOf(const QStringList &records)
{
    DailyMusicRun run;
    run.id = QStringLiteral("run-1");
    run.planID = QStringLiteral("plan-1");
    run.requestIDs = records;
    return run;
}

// The exact text that a skip writes into the detail of each job it touches; the tests use it to
// tell touched jobs from untouched ones.
const QString skipDetail = QStringLiteral("用户跳过本批；成品、草稿及提交凭据保留");

} // namespace

// Checks the batch controls by what they leave behind: job states in the jobs file, the contract
// slot, the message and the calls made to the browser session. Tests that need a running batch or
// a page use UploadFixture, whose onUpload hook lets a skip arrive in the middle of a song. The
// others store accounts and jobs with ReleaseFixture first and then call start, so the manager
// begins with them. Most results are read back from the file, which also shows that the change was
// saved.
class TestBatchControls : public QObject
{
    Q_OBJECT

private slots:
    // The user skips the run while its batch uploads its first song: the batch ends there, the
    // session is disconnected, and the job the batch was working on stays cancelled.
    void skipStopsTheRunningBatchOfTheRun()
    {
        UploadFixture f;
        f.seed({f.job(QStringLiteral("job-1"), QStringLiteral("rec-1"), QStringLiteral("甲歌")),
                f.job(QStringLiteral("job-2"), QStringLiteral("rec-2"), QStringLiteral("乙歌"))});
        // The skip is called from inside the upload of the first song, so the batch has to notice
        // it when that upload returns and must not go on to job-2.
        f.onUpload = [&](const FanqieUploadJob &, bool) { f.manager->skipArtistBatch(runOf({QStringLiteral("rec-1"), QStringLiteral("rec-2")})); };
        f.manager->startBatchUpload(QSet<QString>{QStringLiteral("rec-1"), QStringLiteral("rec-2")}, std::nullopt);
        QVERIFY(f.manager->isWorking());
        QTRY_VERIFY_WITH_TIMEOUT(!f.manager->isWorking(), 20000);
        QCOMPARE(f.uploads.size(), 1);
        QCOMPARE(f.session->disconnects, 1);
        QCOMPARE(f.manager->message(), QStringLiteral("已跳过本批，其他任务继续排队"));
        // job-2 was never uploaded, but it belongs to the run and is cancelled in the same way as
        // the job in progress.
        for (const QString &id : {QStringLiteral("job-1"), QStringLiteral("job-2")}) {
            const std::optional<FanqieUploadJob> job = f.onDisk(id);
            QVERIFY(job);
            QCOMPARE(job->state, FanqieUploadJob::cancelledState);
            QCOMPARE(job->detail, skipDetail);
            QCOMPARE(job->automaticUploadPaused, std::optional<bool>(true));
        }
        // No restart of a skipped batch, even after its restart wait.
        f.clock.advance(5s);
        QCOMPARE(f.uploads.size(), 1);
    }

    void skipOfAnotherRunLeavesTheBatchAlone()
    {
        UploadFixture f;
        FanqieUploadJob other = f.job(QStringLiteral("job-9"), QStringLiteral("rec-9"), QStringLiteral("别的歌"));
        other.state = QStringLiteral("待上传");
        // A retry time of a minute ahead is set so that the test can see the skip remove it.
        other.automaticRetryAfter = f.clock.now().addSecs(60);
        f.seed({f.job(QStringLiteral("job-1"), QStringLiteral("rec-1"), QStringLiteral("甲歌")),
                f.job(QStringLiteral("job-2"), QStringLiteral("rec-2"), QStringLiteral("乙歌")), other});
        bool skipped = false;
        f.onUpload = [&](const FanqieUploadJob &, bool) {
            // The hook runs for each uploaded song; std::exchange returns the old value and sets
            // the flag, so the skip is made during the first one only.
            if (!std::exchange(skipped, true))
                f.manager->skipArtistBatch(runOf({QStringLiteral("rec-9")}));
        };
        f.manager->startBatchUpload(QSet<QString>{QStringLiteral("rec-1"), QStringLiteral("rec-2")}, std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(!f.manager->isWorking(), 20000);
        // Both songs went through and the session was not disconnected: a skip of a run without
        // songs in the batch does not stop it.
        QCOMPARE(f.uploads.size(), 2);
        QCOMPARE(f.session->disconnects, 0);
        QCOMPARE(f.stored(QStringLiteral("job-1")).state, QStringLiteral("待网页提交")); // the page never answers Next
        const FanqieUploadJob &skippedJob = f.stored(QStringLiteral("job-9"));
        QCOMPARE(skippedJob.state, FanqieUploadJob::cancelledState);
        QVERIFY(!skippedJob.automaticRetryAfter);
        QVERIFY(skippedJob.isPaused());
    }

    // There are three outcomes. Jobs not yet submitted are cancelled; jobs at authorization or
    // contract preview keep their state but are paused and lose their retry time; released, listed
    // or submitted jobs are not changed at all.
    void skipKeepsReleasedAndAuthorizationJobs_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QString>("after");
        // True if the skip changes detail, pause and retry time, even where the state stays the
        // same.
        QTest::addColumn<bool>("touched");

        QTest::newRow("waiting for upload") << "待上传" << "" << "已取消" << true;
        // A mark alone does not protect a job: 发行失败 is cancelled like any waiting one, while 已发行
        // below is kept.
        QTest::newRow("failed mark, unsubmitted") << "待网页提交" << "发行失败" << "已取消" << true;
        QTest::newRow("at authorization") << "等待授权" << "" << "等待授权" << true;
        QTest::newRow("contract preview") << "合同预览" << "" << "合同预览" << true;
        // The state is the same as in the first row; only the mark saves this job from being
        // cancelled.
        QTest::newRow("released mark") << "待上传" << "已发行" << "待上传" << false;
        QTest::newRow("listed on the site") << "已上架" << "" << "已上架" << false;
        QTest::newRow("submitted") << "已提交" << "" << "已提交" << false;
    }

    void skipKeepsReleasedAndAuthorizationJobs()
    {
        QFETCH(QString, state);
        QFETCH(QString, mark);
        QFETCH(QString, after);
        QFETCH(bool, touched);
        ReleaseFixture f;
        f.storeAccounts({account(QStringLiteral("A"))}, QStringLiteral("A"));
        FanqieUploadJob job = releaseJob(QStringLiteral("A"), QStringLiteral("rec-1"), 0, state);
        // Without a mark in the row the field keeps what releaseJob gave it, not an empty text.
        if (!mark.isEmpty())
            job.releaseMark = mark;
        // Every job starts with a retry time, so its absence afterwards can only come from the
        // skip.
        job.automaticRetryAfter = hv::clock().now().addSecs(30);
        f.storeJobs({job});
        auto m = f.start();
        m->skipArtistBatch(runOf({QStringLiteral("rec-1")}));
        const FanqieUploadJobList stored = readFanqieUploadJobsFile(f.jobsFile()).value();
        QCOMPARE(stored.first().state, after);
        QCOMPARE(stored.first().detail, touched ? skipDetail : job.detail);
        QCOMPARE(stored.first().isPaused(), touched);
        QCOMPARE(stored.first().automaticRetryAfter.has_value(), !touched);
        // The message is the same even when the run's only job was left alone.
        QCOMPARE(m->message(), QStringLiteral("已跳过本批，其他任务继续排队"));
    }

    // The run's jobs leave the current slot and every parked contract; a parked contract that lost
    // one is no longer ready, the others' ids stay in order.
    void skipClearsTheRunFromEveryContract()
    {
        ReleaseFixture f;
        // B is the selected account at the start, so its contract holds the slot first and is
        // parked when A is selected.
        f.storeAccounts({account(QStringLiteral("A")), account(QStringLiteral("B"), QStringLiteral("番茄账号 2"))}, QStringLiteral("B"));
        f.storeJobs({releaseJob(QStringLiteral("A"), QStringLiteral("rec-1"), 0, QStringLiteral("等待授权")),
                     releaseJob(QStringLiteral("A"), QStringLiteral("rec-2"), 0, QStringLiteral("等待授权")),
                     releaseJob(QStringLiteral("B"), QStringLiteral("rec-1"), 1, QStringLiteral("等待授权"))});
        auto m = f.start();
        // Marks B's contract as ready. The switch to A below parks it, and A's two waiting jobs
        // fill the slot in their stored order.
        m->setContractReady(true);
        m->selectAccount(QStringLiteral("A"));
        QCOMPARE(m->authorizationJobIDs(), (QStringList{QStringLiteral("A-rec-1-0"), QStringLiteral("A-rec-2-0")}));
        m->setContractReady(true);

        // rec-1 has a job in both accounts, so this one skip reaches the current slot of A and the
        // parked contract of B.
        m->skipArtistBatch(runOf({QStringLiteral("rec-1")}));
        QCOMPARE(m->authorizationJobIDs(), QStringList{QStringLiteral("A-rec-2-0")});
        // The current slot stays ready when it loses one of its songs, unlike a parked contract.
        QVERIFY(m->contractReady()); // another batch's song still holds the slot
        // Selecting B brings its parked contract back: its only job was rec-1, so the slot is
        // empty and not ready.
        m->selectAccount(QStringLiteral("B"));
        QVERIFY(m->authorizationJobIDs().isEmpty());
        QVERIFY(!m->contractReady());

        // Now A's contract is the parked one, with rec-2 as its last job; the skip has to find it
        // there although B is selected.
        m->skipArtistBatch(runOf({QStringLiteral("rec-2")}));
        m->selectAccount(QStringLiteral("A"));
        QVERIFY(m->authorizationJobIDs().isEmpty());
        QVERIFY(!m->contractReady());
    }

    void skipForgetsAKeptContinueRequest()
    {
        ReleaseFixture f;
        auto m = f.start();
        // While the manager is working, continueArtistRun cannot act at once and keeps the run's
        // id for later. That kept id is what the skip has to remove, or the run would still be
        // asked to go on after the user skipped it.
        m->setIsWorking(true);
        const DailyMusicRun run = runOf({QStringLiteral("rec-1")});
        m->continueArtistRun(run, {}, {}, QString());
        QVERIFY(m->resumeRequestedRunIDs().contains(run.id));
        m->skipArtistBatch(run);
        QVERIFY(m->resumeRequestedRunIDs().isEmpty());
        QVERIFY(QFileInfo::exists(f.jobsFile())); // written even with no jobs
    }

    // Of three drafts only job-1 is taken back: job-2 already has a work id on the site and job-3
    // belongs to another account.
    void restartTakesBackUnsubmittedDraftsOfTheAccount()
    {
        UploadFixture f;
        FanqieUploadJob draft = f.job(QStringLiteral("job-1"), QStringLiteral("rec-1"), QStringLiteral("甲歌"));
        draft.state = QStringLiteral("待网页提交");
        draft.uploadBatchID = QStringLiteral("B1");
        FanqieUploadJob bound = f.job(QStringLiteral("job-2"), QStringLiteral("rec-2"), QStringLiteral("乙歌"));
        bound.state = QStringLiteral("待网页提交");
        // Same state as job-1; the work id alone marks it as known to the site, so sending it
        // again could create a second work.
        bound.officialWorkID = QStringLiteral("7300000000001");
        FanqieUploadJob elsewhere = f.job(QStringLiteral("job-3"), QStringLiteral("rec-3"), QStringLiteral("丙歌"));
        elsewhere.state = QStringLiteral("需在 Chrome 上传");
        elsewhere.accountID = QStringLiteral("other-account");
        f.seed({draft, bound, elsewhere});
        // The spy is set up before the restart so that no signal is missed, however early the
        // collecting begins.
        QSignalSpy collecting(f.manager.get(), &FanqieUploadManager::isCollectingMusiciansChanged);

        f.manager->restartUnsubmittedDrafts();
        QCOMPARE(f.manager->message(), QStringLiteral("已重新准备 1 首未提交草稿；已提交作品保持原状态。"));
        QCOMPARE(f.session->reloads, 0); // the reload runs in its own task
        // The draft is already reset on disk when the call returns, before the browser is
        // reloaded.
        const std::optional<FanqieUploadJob> reset = f.onDisk(QStringLiteral("job-1"));
        QCOMPARE(reset->state, QStringLiteral("待上传"));
        QCOMPARE(reset->detail, QStringLiteral("未提交草稿已重新准备；本地素材保留"));
        // The draft goes back to waiting but stays in its batch B1.
        QCOMPARE(reset->uploadBatchID, draft.uploadBatchID);
        QCOMPARE(f.onDisk(QStringLiteral("job-2"))->state, QStringLiteral("待网页提交"));
        QCOMPARE(f.onDisk(QStringLiteral("job-3"))->state, QStringLiteral("需在 Chrome 上传"));

        QTRY_COMPARE(f.session->reloads, 1);
        QTRY_VERIFY(!collecting.isEmpty()); // then the musicians are collected again
        QVERIFY(f.manager->chromeConnected());
    }

    void restartReportsAFailedReloadAndWaitsWhileWorking()
    {
        UploadFixture f;
        FanqieUploadJob draft = f.job(QStringLiteral("job-1"), QStringLiteral("rec-1"), QStringLiteral("甲歌"));
        // Another state that counts as an unsubmitted draft, besides 待网页提交 in the test before.
        draft.state = QStringLiteral("待核对");
        f.seed({draft});
        f.session->onReload = [] { throw ChromeSessionFailure::ofMessage(QStringLiteral("发行浏览器已关闭")); };
        // While the manager is working, the restart changes nothing: the draft keeps its state.
        // The same call after the flag is cleared goes ahead.
        f.manager->setIsWorking(true);
        f.manager->restartUnsubmittedDrafts();
        QCOMPARE(f.stored(QStringLiteral("job-1")).state, QStringLiteral("待核对"));
        f.manager->setIsWorking(false);
        f.manager->restartUnsubmittedDrafts();
        // The reload fails in its own task, after the call has returned, so the error text
        // replaces the message only later and has to be waited for.
        QTRY_COMPARE(f.manager->message(), QStringLiteral("发行浏览器已关闭"));
        QVERIFY(!f.manager->chromeConnected());
    }

    // All deferred jobs of a batch get one common count: the highest count among the given jobs
    // plus one, at most 5. The wait grows with it, 30 seconds for the first, 60 for the second,
    // 240 for the fourth and 300 for the fifth.
    void deferral_data()
    {
        QTest::addColumn<QList<int>>("attempts"); // per job; -1: none
        QTest::addColumn<QStringList>("states");
        QTest::addColumn<bool>("needsReceipt");
        QTest::addColumn<int>("attempt");
        QTest::addColumn<int>("delay");
        QTest::addColumn<QStringList>("after");

        QTest::newRow("first deferral") << QList<int>{-1, -1} << QStringList{"处理中", "待网页提交"} << false << 1 << 30
                                        << QStringList{"待重试", "待重试"};
        QTest::newRow("second") << QList<int>{1, 1} << QStringList{"处理中", "处理中"} << false << 2 << 60
                                << QStringList{"待重试", "待重试"};
        // The counts are 2 and 4, so the next is 4 + 1 = 5 for both jobs, and the one that stood
        // at 2 waits 300 seconds as well.
        QTest::newRow("mixed attempts take the highest") << QList<int>{2, 4} << QStringList{"处理中", "处理中"} << false << 5
                                                         << 300 << QStringList{"待重试", "待重试"};
        // 5 + 1 would be 6; the count stays at 5 and the wait at 300 seconds.
        QTest::newRow("capped at the fifth") << QList<int>{5, -1} << QStringList{"处理中", "处理中"} << false << 5 << 300
                                             << QStringList{"待重试", "待重试"};
        // The listed job is not changed, but its count of 3 still enters the maximum: the other
        // job, with none of its own, gets 3 + 1 = 4 and 240 seconds.
        QTest::newRow("finished jobs keep everything but count") << QList<int>{-1, 3} << QStringList{"处理中", "已上架"} << false
                                                                 << 4 << 240 << QStringList{"待重试", "已上架"};
        QTest::newRow("cancelled kept") << QList<int>{-1, -1} << QStringList{"已取消", "处理中"} << false << 1 << 30
                                        << QStringList{"已取消", "待重试"};
        // While a receipt has to be checked the states must stay, since they tell how far each
        // song got; the count, the retry time and the pause are set all the same.
        QTest::newRow("receipt needed keeps states") << QList<int>{-1, -1} << QStringList{"等待授权", "待网页提交"} << true << 1
                                                     << 30 << QStringList{"等待授权", "待网页提交"};
    }

    void deferral()
    {
        QFETCH(QList<int>, attempts);
        QFETCH(QStringList, states);
        QFETCH(bool, needsReceipt);
        QFETCH(int, attempt);
        QFETCH(int, delay);
        QFETCH(QStringList, after);
        // The clock stands still unless the test moves it, so the retry time can be compared to
        // the second. It is declared first and therefore outlives the manager.
        TestClock clock(TestClock::Advance::manual);
        ReleaseFixture f;
        f.storeAccounts({account(QStringLiteral("A"))}, QStringLiteral("A"));
        FanqieUploadJobList seeded;
        for (int i = 0; i < 2; ++i) {
            FanqieUploadJob job = releaseJob(QStringLiteral("A"), QStringLiteral("rec-%1").arg(i), 0, states.at(i));
            // -1 leaves the count unset, which is not the same as a stored 0; the first deferral
            // has to cope with the missing value.
            if (attempts.at(i) >= 0)
                job.automaticRetryAttempts = attempts.at(i);
            seeded << job;
        }
        f.storeJobs(seeded);
        auto m = f.start();
        m->deferScheduledUpload({seeded[0].id, seeded[1].id}, QStringLiteral("番茄登录已过期"), needsReceipt);

        const FanqieUploadJobList stored = readFanqieUploadJobsFile(f.jobsFile()).value();
        for (int i = 0; i < 2; ++i) {
            const FanqieUploadJob &job = stored.at(i);
            QCOMPARE(job.state, after.at(i));
            const bool kept = states.at(i) == u"已上架" || states.at(i) == u"已取消";
            if (kept) {
                // Compares the whole job, so a finished or cancelled one must come back with no
                // field changed.
                QCOMPARE(job, seeded.at(i));
                continue;
            }
            QCOMPARE(job.automaticRetryAttempts, std::optional<qint64>(attempt));
            QCOMPARE(job.automaticRetryAfter, std::optional<QDateTime>(clock.now().addSecs(delay)));
            QVERIFY(job.isPaused());
            // The first part tells whether the site's receipt or a new upload is awaited; the
            // caller's reason follows unchanged.
            QCOMPARE(job.detail, (needsReceipt ? QStringLiteral("等待核对官网回执，保留原批次：") : QStringLiteral("等待自动重试素材上传："))
                                     + QStringLiteral("番茄登录已过期"));
        }
    }

    void deferralOfUnknownIDsStillFreesTheSlot()
    {
        ReleaseFixture f;
        f.storeAccounts({account(QStringLiteral("A"))}, QStringLiteral("A"));
        f.storeJobs({releaseJob(QStringLiteral("A"), QStringLiteral("rec-1"), 0, QStringLiteral("等待授权"))});
        auto m = f.start();
        m->setContractReady(true);
        // The file is removed first, so finding it again proves that the deferral wrote it.
        QFile::remove(f.jobsFile());
        // The first id is the one releaseJob builds from account, record and version; "gone"
        // belongs to no job and must not keep the slot from being freed.
        m->deferScheduledUpload({QStringLiteral("A-rec-1-0"), QStringLiteral("gone")}, QStringLiteral("x"), true);
        QVERIFY(m->authorizationJobIDs().isEmpty());
        QVERIFY(!m->contractReady());
        QVERIFY(QFileInfo::exists(f.jobsFile()));

        QFile::remove(f.jobsFile());
        // With only an unknown id there is no job to defer, but the file is written again and the
        // stored job keeps its state.
        m->deferScheduledUpload({QStringLiteral("gone")}, QStringLiteral("x"), false);
        QVERIFY(QFileInfo::exists(f.jobsFile()));
        QCOMPARE(readFanqieUploadJobsFile(f.jobsFile())->first().state, QStringLiteral("等待授权"));
    }
};

QTEST_GUILESS_MAIN(TestBatchControls)
#include "tst_batchcontrols.moc"
