/*
 * Checks what a user meets from program start to quit: spinner, sign-in, workflow window, the
 * extra windows and signing out. A test usually calls a start helper, acts through synthetic keys
 * and clicks or through the model, then polls until the scene settles, because answers arrive
 * through the event loop. Results are read back from widgets, from the model and from the requests
 * that the fixture's maker has received. The fixture and the application object are shared
 * members, rebuilt around each test function or data row; the application has to go first at
 * teardown.
 */
#include "ModelFixture.h"
#include "PageShot.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "base/Clock.h"
#include "app/SessionStore.h"
#include "release/model/FanqieUploadManager.h"
#include "ui/shell/Application.h"
#include "ui/shell/ContentView.h"
#include "ui/shell/LoginView.h"
#include "ui/shell/Theme.h"
#include "ui/shell/PageState.h"
#include "ui/shell/WorkflowShell.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>
#include <QtTest>

using namespace hv;
using namespace hv::test;
using Scene = ContentView::Scene;

Q_DECLARE_METATYPE(hv::ContentView::Scene)

// The main window's scenes and the sign-in view, driven through the real application object
// against the maker's stand-in.
class TestScenes : public QObject
{
    Q_OBJECT
    std::unique_ptr<ModelFixture> fx;
    // Null until start() runs, so the accessors below may be used only after it. It is destroyed
    // before the fixture in cleanup().
    std::unique_ptr<HalvoraPelloApp> app;

    ContentView *content() const { return app->mainWindow()->content(); }
    LoginView *login() const { return content()->loginView(); }

    // Returns without running the event loop, so right afterwards the scene is still the spinner.
    // Tests that watch the first scene change rely on this to connect in time.
    void start()
    {
        app = std::make_unique<HalvoraPelloApp>();
    }
    // Depends on init() having overwritten the stored session: with a valid token saved, the scene
    // would go to the workflow and this wait would run out.
    void startSignedOut()
    {
        start();
        QTRY_COMPARE(content()->scene(), Scene::SignIn);
    }
    // Clears the address first because it survives a sign-out and keyClicks adds to what is there;
    // a second sign-in would otherwise type the address twice. The password needs no clearing,
    // since the model drops it after a successful sign-in. Returns once the workflow scene is up.
    void signIn()
    {
        login()->emailField()->clear();
        QTest::keyClicks(login()->emailField(), QStringLiteral("demo@halvora.test"));
        QTest::keyClicks(login()->passwordField(), QStringLiteral("demo-password"));
        QTest::mouseClick(login()->loginButton(), Qt::LeftButton);
        QTRY_COMPARE(content()->scene(), Scene::Workflow);
    }

private slots:
    // Runs once, before any application object exists, so names, icon and theme are in place when
    // the first window is built.
    void initTestCase()
    {
        nameApplication(); // as the program names itself
        applyTheme(*qApp);
    }
    // Overwrites whatever session an earlier test left behind, as signing in or saving a token in
    // one test must not decide the first scene of the next.
    void init()
    {
        fx = std::make_unique<ModelFixture>();
        await(SessionStore::save(QString()));
    }
    // The order matters. The application goes first, then the objects it handed to deleteLater()
    // are destroyed at once, since no event loop runs here to do it, and only then does the
    // fixture they may still use go away.
    void cleanup()
    {
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fx.reset();
    }

    void startShowsTheSpinnerThenTheSignInView()
    {
        start();
        QCOMPARE(app->mainWindow()->windowTitle(), QStringLiteral("澜禾音乐 · 创作工作室"));
        QCOMPARE(content()->scene(), Scene::Spinner);
        QVERIFY(content()->current()->findChild<QLabel *>() != nullptr);
        QCOMPARE(content()->current()->findChild<QLabel *>()->text(), QStringLiteral("正在恢复澜禾账号…"));
        QTRY_COMPARE(content()->scene(), Scene::SignIn);
        QCOMPARE(login()->size(), QSize(LoginView::viewWidth, LoginView::viewHeight));
        QCOMPARE(login()->statusLine()->text(), QStringLiteral("尚未验证"));
        QVERIFY(!app->mainWindow()->content()->workflowShell());
    }

    // An answer that is in before the window's first frame still leaves that frame to the spinner.
    void theSpinnerIsDrawnBeforeAnEarlyAnswer()
    {
        start();
        QVERIFY(app->mainWindow()->isVisible());
        QWidget *spinner = content()->current();
        int spinnerFrames = 0;
        QList<int> framesAtChange;
        // Counts paint events from outside the spinner. The filter sees an event before the widget
        // does, and returning false lets the widget still paint. It needs no Q_OBJECT, which a
        // local class could not have anyway, because it only overrides a virtual method.
        struct PaintCount : QObject
        {
            int *count;
            explicit PaintCount(int *c) : count(c) {}
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint)
                    ++*count;
                return false;
            }
        } counter(&spinnerFrames);
        spinner->installEventFilter(&counter);
        // Notes how many paints had happened at the moment of each scene change. One entry means a
        // single change, and a first entry of at least 1 means that the spinner was painted before
        // it.
        connect(content(), &ContentView::sceneChanged, this, [&] { framesAtChange << spinnerFrames; });
        // Plays the early answer by hand. No event has been processed since start(), so the count
        // is still 0 and the scene has to stay on the spinner even though the check is over.
        app->model().setCheckingSession(false); // before the loop has drawn anything
        QCOMPARE(content()->scene(), Scene::Spinner);
        QTRY_COMPARE(content()->scene(), Scene::SignIn);
        QCOMPARE(framesAtChange.size(), 1);
        QVERIFY(framesAtChange.first() >= 1);
    }

    // Every window the user meets carries the program's icon (the brand note on its tile), and the
    // desktop ties them to the installed entry by its name.
    void everyWindowCarriesTheProgramsIcon()
    {
        // The desktop name and the icon are read before this test builds its application object:
        // they belong to the process, not to a window.
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("app.halvora.music"));
        const QImage large = QApplication::windowIcon().pixmap(QSize(256, 256)).toImage();
        QCOMPARE(large.size(), QSize(256, 256));
        QCOMPARE(large.pixelColor(0, 0).alpha(), 0);                          // the tile's rounded corner
        QCOMPARE(large.pixelColor(213, 213).name(), QStringLiteral("#f5f0fa")); // the tile
        QCOMPARE(large.pixelColor(101, 187).name(), QStringLiteral("#542078")); // the note's head

        // Collects the names of windows without an icon, so that one failing comparison at the end
        // lists them all instead of stopping at the first.
        QStringList bare;
        // A window that does not exist counts as bare too, and so does an icon that is set but
        // yields no pixmap at 32 by 32.
        const auto check = [&](QWidget *window, const QString &name) {
            if (!window || window->windowIcon().isNull() || window->windowIcon().pixmap(QSize(32, 32)).isNull())
                bare << name;
        };
        startSignedOut();
        check(app->mainWindow(), QStringLiteral("sign-in"));
        app->model().presentAlert(QStringLiteral("提示"));
        // The alert is looked for among the top-level widgets right after the call, without
        // waiting, so presentAlert() has to show it before returning. It is accepted before
        // signIn() so that it does not stay open over the fields and the button.
        QMessageBox *box = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
                box = b;
        check(box, QStringLiteral("alert"));
        if (box)
            box->accept();
        signIn();
        check(app->mainWindow(), QStringLiteral("workflow"));
        app->showSettings();
        check(app->settingsWindow(), QStringLiteral("settings"));
        app->showTaskCenter();
        check(app->taskCenterWindow(), QStringLiteral("task centre"));
        QCOMPARE(bare, QStringList{});
    }

    void savedSessionGoesStraightToTheWorkflowWindow()
    {
        // Replaces the session written by init() with a token the maker issued itself. A save that
        // gives no value counts as a failure here.
        QVERIFY(await(SessionStore::save(fx->maker.issueToken())).value.value_or(false));
        start();
        // Seeded with the present scene, because the change to the spinner came before anything
        // could be connected. Comparing the whole list then proves that the sign-in view did not
        // flash by in between.
        QList<Scene> seen{content()->scene()};
        connect(content(), &ContentView::sceneChanged, this, [&] { seen << content()->scene(); });
        QTRY_COMPARE(content()->scene(), Scene::Workflow);
        QCOMPARE(seen, (QList<Scene>{Scene::Spinner, Scene::Workflow}));
        QCOMPARE(content()->workflowShell()->pageState().page(), QStringLiteral("files"));
    }

    void signingInOpensTheWorkflowWindowOnItsDefaultPage()
    {
        startSignedOut();
        signIn();
        WorkflowShell *shell = content()->workflowShell();
        QVERIFY(shell);
        QCOMPARE(shell->pageState().page(), QStringLiteral("files"));
        QCOMPARE(shell->currentPageView()->objectName(), QStringLiteral("folderPage"));
        // Exactly one request: a second one would mean that a single click started the sign-in
        // twice.
        QCOMPARE(fx->maker.received(QStringLiteral("POST /v1/auth/login")).size(), 1);
        QVERIFY(app->mainWindow()->width() >= 1080 && app->mainWindow()->height() >= 680);
        // the typed password does not outlive the sign-in
        QVERIFY(app->model().loginPassword().isEmpty());
    }

    void returnInEitherFieldSignsIn_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("password") << "password";
        QTest::newRow("email") << "email";
    }
    void returnInEitherFieldSignsIn()
    {
        QFETCH(QString, field);
        startSignedOut();
        QTest::keyClicks(login()->emailField(), QStringLiteral("demo@halvora.test"));
        QTest::keyClicks(login()->passwordField(), QStringLiteral("demo-password"));
        QTest::keyClick(field == u"email" ? login()->emailField() : login()->passwordField(), Qt::Key_Return);
        QTRY_COMPARE(content()->scene(), Scene::Workflow);
        // Guards against Return being handled twice, for instance by the field and again by the
        // button.
        QCOMPARE(fx->maker.received(QStringLiteral("POST /v1/auth/login")).size(), 1);
    }

    // The row with only spaces shows that such an address counts as missing, while the field
    // itself must keep the three spaces as typed.
    void missingCredentialsOnlyChangeTheStatusLine_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::newRow("no address") << "" << "demo-password";
        QTest::newRow("spaces only") << "   " << "demo-password";
        QTest::newRow("no password") << "demo@halvora.test" << "";
    }
    void missingCredentialsOnlyChangeTheStatusLine()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        startSignedOut();
        QTest::keyClicks(login()->emailField(), email);
        QTest::keyClicks(login()->passwordField(), password);
        QTest::mouseClick(login()->loginButton(), Qt::LeftButton);
        // Checked without waiting: the refusal has to come within the click itself. Both buttons
        // staying enabled shows that no sign-in was begun.
        QCOMPARE(login()->statusLine()->text(), QStringLiteral("请输入网站账号和密码"));
        QCOMPARE(login()->emailField()->text(), email);
        QCOMPARE(login()->passwordField()->text(), password);
        QVERIFY(login()->loginButton()->isEnabled() && login()->restoreButton()->isEnabled());
        QCOMPARE(content()->scene(), Scene::SignIn);
        QVERIFY(fx->maker.received(QStringLiteral("POST /v1/auth/login")).isEmpty());
    }

    // Tests both directions: typing reaches the model at once, and a value set on the model shows
    // in the field.
    void fieldsAreBoundToTheModel()
    {
        startSignedOut();
        QTest::keyClicks(login()->emailField(), QStringLiteral("a@b.c"));
        QCOMPARE(app->model().loginEmail(), QStringLiteral("a@b.c"));
        QTest::keyClicks(login()->passwordField(), QStringLiteral("pw"));
        QCOMPARE(app->model().loginPassword(), QStringLiteral("pw"));
        QCOMPARE(login()->passwordField()->echoMode(), QLineEdit::Password);
        app->model().setLoginEmail(QStringLiteral("other@b.c"));
        QCOMPARE(login()->emailField()->text(), QStringLiteral("other@b.c"));
    }

    void statusLineShowsServiceTextVerbatimAtAFixedSize()
    {
        startSignedOut();
        const QSize size = login()->size();
        // Markup and a link show whether the text is interpreted, and the 200 extra characters
        // show whether a long line stretches the view.
        const QString text = QStringLiteral("登录失败：<b>账号</b> <a href=\"x\">不存在</a>") + QString(200, u'长');
        app->model().setBalanceText(text);
        QCOMPARE(login()->statusLine()->textFormat(), Qt::PlainText);
        QCOMPARE(login()->statusLine()->text(), text);
        // The tooltip that shows the whole line picks its format itself: it must render the same characters.
        const QString tip = login()->statusLine()->toolTip();
        // Repeats the choice a tooltip makes: rich text if the string looks like it, plain
        // otherwise. An unescaped tip would be read as rich text and lose its tags, so the plain
        // text coming out would no longer equal the original.
        QTextDocument shown;
        if (Qt::mightBeRichText(tip))
            shown.setHtml(tip);
        else
            shown.setPlainText(tip);
        QCOMPARE(shown.toPlainText(), text);
        QCOMPARE(login()->size(), size);
    }

    void savedLoginButtonStartsARestore()
    {
        startSignedOut();
        QTest::mouseClick(login()->restoreButton(), Qt::LeftButton);
        // Read straight after the click, before the event loop can deliver the outcome of the
        // restore and replace this text.
        QCOMPARE(login()->statusLine()->text(), QStringLiteral("正在读取系统钥匙串中的已保存登录…"));
    }

    void registrationLinkNamesTheSite_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("url");
        QTest::newRow("unset") << "" << "https://halvora.app/";
        QTest::newRow("own site") << "https://www.example.org/some/page?x=1" << "https://www.example.org/";
        QTest::newRow("plain http") << "http://www.example.org" << "https://halvora.app/";
        QTest::newRow("other scheme") << "javascript:alert(1)" << "https://halvora.app/";
        QTest::newRow("credentials") << "https://u:p@www.example.org" << "https://halvora.app/";
    }
    void registrationLinkNamesTheSite()
    {
        QFETCH(QString, setting);
        QFETCH(QString, url);
        // The unset row writes nothing, so it tests a missing key rather than a stored empty one.
        if (!setting.isEmpty())
            Settings().setString(QStringLiteral("serviceSiteURL"), setting);
        const QUrl site = LoginView::siteURL(Settings());
        QCOMPARE(site.toString(), url);
        QCOMPARE(LoginView::registrationTitle(site), QStringLiteral("没有账号？前往 %1 注册").arg(site.host()));
    }

    void menusOpenTheTaskCentreAndTheSettingsWindow()
    {
        startSignedOut();
        auto *taskCentre = app->mainWindow()->findChild<QAction *>(QStringLiteral("actionTaskCenter"));
        auto *settings = app->mainWindow()->findChild<QAction *>(QStringLiteral("actionSettings"));
        QVERIFY(taskCentre && settings);
        taskCentre->trigger();
        QVERIFY(app->taskCenterWindow() && app->taskCenterWindow()->isVisible());
        QCOMPARE(app->taskCenterWindow()->windowTitle(), QStringLiteral("任务中心"));
        QCOMPARE(app->taskCenterWindow()->objectName(), QStringLiteral("generation-records"));
        settings->trigger();
        QWidget *settingsWindow = app->settingsWindow();
        QVERIFY(settingsWindow && settingsWindow->isVisible());

        // The header's settings link opens the very same window.
        signIn();
        // Hidden first, so that the link has to bring it back. The same pointer afterwards proves
        // that the window was reused and not built again.
        settingsWindow->hide();
        auto *link = content()->workflowShell()->findChild<QPushButton *>(QStringLiteral("settingsLink"));
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(app->settingsWindow(), settingsWindow);
        QVERIFY(settingsWindow->isVisible());
    }

    // Under a window manager the platform appends a declared display name to every title ("任务中心 —
    // 澜禾音乐"); the program declares none, so each window reads exactly its own title.
    void windowTitlesReadExactly()
    {
        startSignedOut();
        app->showTaskCenter();
        app->showSettings();
        // Qt answers with the application name when no display name is set, so equality is how an
        // undeclared one looks.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        QCOMPARE(app->mainWindow()->windowTitle(), QStringLiteral("澜禾音乐 · 创作工作室"));
        QCOMPARE(app->taskCenterWindow()->windowTitle(), QStringLiteral("任务中心"));
        QCOMPARE(app->settingsWindow()->windowTitle(), QStringLiteral("设置"));
        // Compares the title held by the native window with the widget's own. The handle exists
        // only once a window has been shown, hence the two show calls above. The cast gives the
        // list a single element type.
        for (QWidget *w : {static_cast<QWidget *>(app->mainWindow()), app->taskCenterWindow(), app->settingsWindow()})
            QCOMPARE(w->windowHandle()->title(), w->windowTitle());
    }

    // The settings window and the task centre close as the desktop's own do, and open again as they were.
    void windowsCloseWithEscAndCtrlW_data()
    {
        QTest::addColumn<bool>("taskCenter");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        for (const bool taskCenter : {false, true}) {
            const QString window = taskCenter ? QStringLiteral("任务中心") : QStringLiteral("设置");
            QTest::newRow(qPrintable(window + QStringLiteral(", Esc"))) << taskCenter << int(Qt::Key_Escape) << int(Qt::NoModifier);
            QTest::newRow(qPrintable(window + QStringLiteral(", Ctrl+W"))) << taskCenter << int(Qt::Key_W) << int(Qt::ControlModifier);
        }
    }
    void windowsCloseWithEscAndCtrlW()
    {
        QFETCH(bool, taskCenter);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        startSignedOut();
        // Opens the chosen window and returns it. It is called twice, so that the second pointer
        // can be compared with the first: closing must hide the window, not destroy it.
        const auto show = [this, taskCenter] {
            taskCenter ? app->showTaskCenter() : app->showSettings();
            return taskCenter ? app->taskCenterWindow() : app->settingsWindow();
        };
        QWidget *window = show();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // Sends the key where a real key press would arrive, the focused widget, and to the window
        // only if nothing has focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key(key),
                        Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(app->mainWindow()->isVisible());
        QCOMPARE(show(), window);
        QVERIFY(window->isVisible());
    }

    // 澜禾音乐 → 退出澜禾音乐 and its key work while the 发行设置 sheet is open over the workflow window:
    // the page under the sheet takes no click, the menu bar does, and the sheet and every window
    // close, which ends the program through its normal path.
    void quitWorksWithASheetOpen_data()
    {
        QTest::addColumn<bool>("fromTheMenu");
        QTest::newRow("the menu") << true;
        QTest::newRow("Ctrl+Q") << false;
    }
    void quitWorksWithASheetOpen()
    {
        QFETCH(bool, fromTheMenu);
        startSignedOut();
        signIn();
        WorkflowShell *shell = content()->workflowShell();
        shell->pageState().setShowReleaseSettings(true);
        // A guarded pointer, because closing may destroy the sheet. The check after quitting
        // accepts either outcome, gone or hidden.
        QPointer<QDialog> sheet;
        QTRY_VERIFY((sheet = shell->releaseSheet()) && sheet->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        auto *signOut = shell->findChild<QPushButton *>(QStringLiteral("signOut"));
        // The click aims at the sign-out button beneath the sheet. If it got through, the scene
        // would change to sign-in.
        QTest::mouseClick(signOut, Qt::LeftButton);
        QCOMPARE(content()->scene(), Scene::Workflow);
        // Waits until the sheet is the active window again, since the Ctrl+Q below goes to
        // whichever widget has the focus.
        QTRY_VERIFY(QApplication::activeWindow() == sheet);

        auto *quit = app->mainWindow()->findChild<QAction *>(QStringLiteral("actionQuit"));
        QVERIFY(quit);
        if (fromTheMenu) {
            QMenuBar *bar = app->mainWindow()->menuBar();
            QAction *appMenu = bar->actions().first();
            QCOMPARE(appMenu->text(), QStringLiteral("澜禾音乐"));
            // Clicks the place where the bar draws this menu rather than triggering the action,
            // because the point is that the mouse reaches the menu bar while the sheet is open.
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(appMenu).center());
            QMenu *menu = nullptr;
            QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(quit).center());
        } else {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet.data(), Qt::Key_Q,
                            Qt::ControlModifier);
        }
        QTRY_VERIFY(!app->mainWindow()->isVisible());
        QVERIFY(!sheet || !sheet->isVisible());
        // Looks at all top-level widgets, not just the known ones, and names the offender by its
        // title.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), qPrintable(w->windowTitle()));
    }

    void signOutDiscardsTheFrameAndItsReleaseManager()
    {
        startSignedOut();
        signIn();
        // Guarded pointers turn null when their object is destroyed, which is how the test sees
        // that the shell and its manager are really gone.
        QPointer<WorkflowShell> shell = content()->workflowShell();
        shell->pageState().setPage(QStringLiteral("fanqie"));
        QPointer<FanqieUploadManager> manager = shell->fanqie();
        // A trace left in the old page state; finding the search empty after the next sign-in
        // proves that the state is new.
        shell->pageState().setTaskSearch(QStringLiteral("旧搜索"));

        QTest::mouseClick(shell->findChild<QPushButton *>(QStringLiteral("signOut")), Qt::LeftButton);
        QCOMPARE(content()->scene(), Scene::SignIn);
        // The scene changes within the click, but the shell may be deleted later through the event
        // loop, so this polls. The manager is checked without waiting: it must not outlive the
        // shell.
        QTRY_VERIFY(shell.isNull());
        QVERIFY(manager.isNull());
        QCOMPARE(login()->emailField()->text(), QStringLiteral("demo@halvora.test"));

        signIn();
        WorkflowShell *fresh = content()->workflowShell();
        QCOMPARE(fresh->pageState().page(), QStringLiteral("files"));
        QVERIFY(fresh->pageState().taskSearch().isEmpty());
        // A manager of its own (the old one is gone): its records observer hands it the records on screen.
        QVERIFY(fresh->hasReleaseManager());
    }

    void screenshots()
    {
        startSignedOut();
        QTest::keyClicks(login()->emailField(), QStringLiteral("demo@halvora.test"));
        QTest::keyClicks(login()->passwordField(), QStringLiteral("demo-password"));
        app->model().setBalanceText(QStringLiteral("登录失败：账号或密码不正确，请检查后重试"));
        saveShot(app->mainWindow(), QStringLiteral("sign-in.png"));
        QTest::mouseClick(login()->loginButton(), Qt::LeftButton);
        QTRY_COMPARE(content()->scene(), Scene::Workflow);
        WorkflowShell *shell = content()->workflowShell();
        GenerationRecordList records;
        // Only the first entry spells out std::pair; the list takes its element type from it. The
        // statuses are decoded as UTF-8 because they hold Chinese text.
        for (const auto &[id, status] : {std::pair{"a", "生成中"}, {"b", "排队中"}, {"c", "需处理"}, {"d", "生成成功"}}) {
            GenerationRecord r;
            r.id = QString::fromLatin1(id);
            r.title = QStringLiteral("夜色");
            r.status = QString::fromUtf8(status);
            records << r;
        }
        app->model().setGenerationRecords(records);
        app->mainWindow()->resize(1280, 820);
        // The error text set above lives in the same property as the balance, so this waits until
        // the balance fetched after sign-in has replaced it. Without the wait the picture could
        // show either.
        QTRY_COMPARE(app->model().balanceText(), QStringLiteral("可用积分：120"));
        QCOMPARE(shell->pageState().page(), QStringLiteral("files"));
        saveShot(app->mainWindow(), QStringLiteral("workflow-files.png"));
        QPushButton *original = shell->findChild<QPushButton *>(QStringLiteral("sidebar:original"));
        QVERIFY(original);
        original->click();
        QCOMPARE(shell->pageState().page(), QStringLiteral("original"));
        saveShot(app->mainWindow(), QStringLiteral("workflow-original.png"));
    }
};

// Creates the QApplication that qApp refers to in initTestCase() and runs the private slots as
// tests. The moc output is included below because the class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_MAIN(TestScenes)
#include "tst_scenes.moc"
