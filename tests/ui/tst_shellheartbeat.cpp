/*
 * Checks what WorkflowShell starts, stops and puts off as it is shown, hidden, signed in and
 * signed out. Each test sets the sign-in state on a fresh fixture model first and then builds the
 * shell on it, because the expected behaviour depends on both. Most results are read at once,
 * without waiting, so the shell has to react within the call that changes the state; only the
 * stored release jobs and the web profile folder are waited for.
 */
#include "ModelFixture.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "base/Clock.h"
#include "app/SessionStore.h"
#include "app/WorkflowHeartbeat.h"
#include "release/model/FanqieUploadManager.h"
#include "ui/shell/PageState.h"
#include "ui/release/ReleaseWebEngineView.h"
#include "ui/shell/WorkflowShell.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

using namespace hv;
using namespace hv::test;

// The frame carries the heartbeat: it runs while the frame is on screen and signed in, and the
// release manager's work brings the release page forward.
class TestShellHeartbeat : public QObject
{
    Q_OBJECT
    std::unique_ptr<ModelFixture> fx;
    // Declared after fx, so it is destroyed before the model it was built on.
    std::unique_ptr<WorkflowShell> shell;

    // Sets the state directly, with no request and a made-up token: the shell only has to see a
    // signed-in model.
    void signIn()
    {
        fx->model->setLoginEmail(QStringLiteral("demo@halvora.test"));
        fx->model->setApiKey(QStringLiteral("hvs_test-token"));
        fx->model->setIsAuthenticated(true);
    }

private slots:
    void initTestCase()
    {
    }
    void init()
    {
        fx = std::make_unique<ModelFixture>();
        // Empties the stored session before the model is made, so that no earlier sign-in can be
        // restored into a test that expects none.
        await(SessionStore::save(QString()));
        fx->makeModel(ModelFixture::SignIn::no);
    }
    void cleanup()
    {
        shell.reset();
        fx.reset();
    }

    void runsWhileTheFrameIsOnScreen()
    {
        signIn();
        shell = std::make_unique<WorkflowShell>(*fx->model);
        // Being signed in is not enough: the shell exists here but has not been shown.
        QVERIFY(!shell->heartbeat()->isRunning());
        shell->show();
        QVERIFY(shell->heartbeat()->isRunning());
        QVERIFY(shell->hasReleaseManager());

        shell->hide();
        QVERIFY(!shell->heartbeat()->isRunning());
        shell->show();
        QVERIFY(shell->heartbeat()->isRunning());
        // The frame is still on screen, so it is the sign-out alone that stops the heartbeat.
        fx->model->logout();
        QVERIFY(!shell->heartbeat()->isRunning());
    }

    // The release account's web view (its web engine and profile are what cost) is not made by the
    // start, painted and with its jobs in; its first reader makes it, and the profile folder shows it.
    void releaseWebViewWaitsForItsFirstRead()
    {
        signIn();
        shell = std::make_unique<WorkflowShell>(*fx->model);
        shell->resize(1280, 820);
        shell->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.get()));
        QVERIFY(shell->hasReleaseManager());
        QTRY_VERIFY(shell->fanqie()->jobsLoaded());
        // Lets work queued by the start run first; a view made a moment late would otherwise go
        // unnoticed by the check below.
        QCoreApplication::processEvents();
        const QString profile = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                + QStringLiteral("/澜禾音乐/WebProfiles/")
                                + ReleaseWebEngineView::profileName(shell->fanqie()->selectedAccountID());
        QVERIFY(!QFileInfo::exists(profile));
        // This call to webView() is the first read, the one that creates the view and, soon after,
        // the folder.
        QCOMPARE(shell->fanqie()->webView()->accountID(), shell->fanqie()->selectedAccountID());
        QTRY_VERIFY(QFileInfo::exists(profile));
    }

    void signedOutFrameStaysStill()
    {
        shell = std::make_unique<WorkflowShell>(*fx->model);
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
        shell = std::make_unique<WorkflowShell>(*fx->model);
        shell->show();
        // Both rows start from "tasks", so the collecting row proves that the page was left alone.
        shell->pageState().setPage(QStringLiteral("tasks"));
        // Set before the work starts, because setIsWorking(true) is the change that picks the page
        // and it has to find the flag already there.
        shell->fanqie()->setIsCollectingMusicians(collecting);
        shell->fanqie()->setIsWorking(true);
        QCOMPARE(shell->pageState().page(), page);
    }

    void newOutputFolderAsksForALibraryScan()
    {
        signIn();
        shell = std::make_unique<WorkflowShell>(*fx->model);
        shell->show();
        QSignalSpy rescans(shell->heartbeat(), &WorkflowHeartbeat::libraryRescanRequested);
        // Setting the same folder again must not count: of the two calls only the second, with a
        // new path, asks for a scan.
        fx->model->setOutputFolder(fx->model->outputFolder());
        fx->model->setOutputFolder(fx->home.path() + QStringLiteral("/新成品"));
        QCOMPARE(rescans.count(), 1);
    }
};

QTEST_MAIN(TestShellHeartbeat)
#include "tst_shellheartbeat.moc"
