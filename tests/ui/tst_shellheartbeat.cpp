#include "TestSupport.h"
#include "app/AppModel.h"
#include "base/Clock.h"
#include "app/SessionStore.h"
#include "app/WorkflowHeartbeat.h"
#include "release/model/FanqieUploadManager.h"
#include "ui/shell/PageState.h"
#include "ui/shell/WorkflowShell.h"

#include <QSignalSpy>
#include <QtTest>

using namespace hv;
using namespace hv::test;

// The frame carries the heartbeat: it runs while the frame is on screen and signed in, and the
// release manager's work brings the release page forward.
class TestShellHeartbeat : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<WorkflowShell> shell;
    Clock fast;

    void signIn()
    {
        model->setLoginEmail(QStringLiteral("demo@halvora.test"));
        model->setApiKey(QStringLiteral("hvs_test-token"));
        model->setIsAuthenticated(true);
    }

private slots:
    void initTestCase()
    {
        Clock::setInstance(&fast);
        fast.setSpeed(200);
    }
    void init()
    {
        home = std::make_unique<IsolatedHome>();
        await(SessionStore::save(QString()));
        model = std::make_unique<AppModel>();
        QTRY_VERIFY(!model->checkingSession());
    }
    void cleanup()
    {
        shell.reset();
        model.reset();
        home.reset();
    }

    void runsWhileTheFrameIsOnScreen()
    {
        signIn();
        shell = std::make_unique<WorkflowShell>(*model);
        QVERIFY(!shell->heartbeat()->isRunning());
        shell->show();
        QVERIFY(shell->heartbeat()->isRunning());
        QVERIFY(shell->hasReleaseManager());

        shell->hide();
        QVERIFY(!shell->heartbeat()->isRunning());
        shell->show();
        QVERIFY(shell->heartbeat()->isRunning());
        model->logout();
        QVERIFY(!shell->heartbeat()->isRunning());
    }

    void signedOutFrameStaysStill()
    {
        shell = std::make_unique<WorkflowShell>(*model);
        shell->show();
        QVERIFY(!shell->heartbeat()->isRunning());
        QVERIFY(!shell->hasReleaseManager());
    }

    void releaseWorkBringsTheReleasePage_data()
    {
        QTest::addColumn<bool>("collecting");
        QTest::addColumn<QString>("page");
        QTest::newRow("a batch starts") << false << "fanqie";
        QTest::newRow("musicians are being collected") << true << "tasks";
    }
    void releaseWorkBringsTheReleasePage()
    {
        QFETCH(bool, collecting);
        QFETCH(QString, page);
        signIn();
        shell = std::make_unique<WorkflowShell>(*model);
        shell->show();
        shell->pageState().setPage(QStringLiteral("tasks"));
        shell->fanqie()->setIsCollectingMusicians(collecting);
        shell->fanqie()->setIsWorking(true);
        QCOMPARE(shell->pageState().page(), page);
    }

    void newOutputFolderAsksForALibraryScan()
    {
        signIn();
        shell = std::make_unique<WorkflowShell>(*model);
        shell->show();
        QSignalSpy rescans(shell->heartbeat(), &WorkflowHeartbeat::libraryRescanRequested);
        model->setOutputFolder(model->outputFolder());
        model->setOutputFolder(home->path() + QStringLiteral("/新成品"));
        QCOMPARE(rescans.count(), 1);
    }
};

QTEST_MAIN(TestShellHeartbeat)
#include "tst_shellheartbeat.moc"
