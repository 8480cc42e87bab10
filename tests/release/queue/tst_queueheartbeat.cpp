// The real heartbeat drives the release queue: one tick brings a ready daily batch's account in.

#include "ModelFixture.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "app/WorkflowHeartbeat.h"
#include "base/Settings.h"
#include "generation/RecordStatus.h"
#include "release/model/FanqieUploadManager.h"

#include <QtTest>

using namespace hv;
using namespace hv::test;

// Sets up a daily batch that is ready in every respect except that another account is selected,
// then checks that a single tick moves the selection from A to B.
class TestQueueHeartbeat : public QObject
{
    Q_OBJECT

private slots:
    void oneTickSwitchesToTheAccountOfAReadyRun()
    {
        ModelFixture fx;
        AppModel &model = fx.makeModel();
        fx.clock.setIdleAdvance(false);

        FanqieAccount current = FanqieAccount::make(1), bound = FanqieAccount::make(2);
        current.id = QStringLiteral("A");
        bound.id = QStringLiteral("B");
        Settings settings;
        // Accounts and selection are stored and synced before the manager is constructed, since it
        // takes its starting account from them.
        settings.setData(QStringLiteral("fanqieAccounts"), encodeFanqieAccounts({current, bound}));
        settings.setString(QStringLiteral("fanqieSelectedAccountID"), current.id);
        settings.sync();

        DailyMusicPlan plan;
        plan.id = QStringLiteral("plan-1");
        plan.accountID = bound.id;
        plan.autoUpload = true;
        plan.halvoraEmail = model.loginEmail();
        DailyMusicRun run;
        run.id = QStringLiteral("run-1");
        run.planID = plan.id;
        run.requestIDs = {QStringLiteral("rec-1")};
        GenerationRecord record;
        record.id = QStringLiteral("rec-1");
        record.title = QStringLiteral("晚风");
        record.status = RecordStatus::succeeded;
        record.audioFiles = {QStringLiteral("/a.mp3"), QStringLiteral("/b.mp3")};
        FanqieUploadJob job;
        // The chain has to be unbroken: the plan names account B, the run names the plan and
        // rec-1, and this job joins rec-1 to B.
        job.id = QStringLiteral("B-rec-1-0");
        job.accountID = bound.id;
        job.recordID = record.id;
        job.title = record.title;
        job.state = QStringLiteral("预检通过");
        job.musicianID = QStringLiteral("m1");
        writeFile(FanqieUploadManager::jobsURL(), encodeFanqieUploadJobs({job}));

        FanqieUploadManager manager;
        QCOMPARE(manager.selectedAccountID(), current.id);
        model.setDailyPlans({plan});
        model.setDailyRuns({run});
        model.setGenerationRecords({record});
        // The callback holds the manager by reference. The manager is declared first and so
        // outlives the heartbeat.
        WorkflowHeartbeat heartbeat(model, [&] { return &manager; });
        heartbeat.tick();
        // The status names the switch, and the selection has already changed within the same tick.
        QCOMPARE(manager.dailyUploadStatus(), QStringLiteral("准备切换任务发行账号"));
        QCOMPARE(manager.selectedAccountID(), bound.id);
    }
};

QTEST_GUILESS_MAIN(TestQueueHeartbeat)
#include "tst_queueheartbeat.moc"
