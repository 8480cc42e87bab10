// The account's in-app web view: a profile of its own on disk, windows a page opens (signing pages in
// the view, other web addresses in the default browser, nothing else), and a dead page process. Real
// pages come from stand-ins on the test hosts, reached through the wrapper's host rules.
#include "CreatorSiteStandin.h"
#include "../PageScript.h"
#include "../PageShot.h"
#include "StandinServer.h"
#include "TestSupport.h"
#include "../WebEngineHostRules.h"
#include "base/Settings.h"
#include "release/model/FanqieUploadManager.h"

#include <QJsonArray>
#include "ui/release/ReleaseWebEngineView.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QJsonDocument>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QtTest>
#include <csignal>
#include <unistd.h>

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

class TestReleaseWebView : public QObject
{
    Q_OBJECT

    std::unique_ptr<IsolatedHome> home;
    std::unique_ptr<FanqieUploadManager> m;
    QList<QUrl> opened;
    StandinServer pages;
    FanqieAccount first = FanqieAccount::make(1), second = FanqieAccount::make(2);

    ReleaseWebEngineView *current() const { return dynamic_cast<ReleaseWebEngineView *>(m->webView()); }

    // Loads a page of the test hosts into the current view and waits for it.
    bool show(const QUrl &url)
    {
        QWebEngineView *view = current()->view();
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        current()->load(url);
        return loaded.wait(60000) && loaded.first().first().toBool();
    }
    void run(const QString &script)
    {
        current()->view()->page()->runJavaScript(script);
    }

public:
    // Whatever reaches the desktop's own opener for a scheme this test claims.
    QList<QUrl> desktop;
    Q_INVOKABLE void desktopOpens(const QUrl &url) { desktop << url; }

private slots:
    void initTestCase()
    {
        // As started from a shell without a locale: the web engine's helper processes, started by the
        // first view, inherit this environment (a chosen file's name is not ASCII below).
        for (const char *name : {"LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE", "LC_MESSAGES"})
            qunsetenv(name);
        // A page must never get a local file or another program's scheme to the desktop.
        for (const char *scheme : {"file", "mailto", "halvora-test"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "desktopOpens");
        pages.route(QStringLiteral("GET /*"), [](const StandinRequest &) {
            // One link over the whole page, so a click anywhere is the user following it.
            return StandinReply::raw(QByteArrayLiteral("<html><body style='margin:0'><a id=a href='#' style='display:block;width:400px;height:200px'>链接</a></body></html>"),
                                     200, "text/html; charset=utf-8");
        });
    }

    void cleanupTestCase()
    {
        for (const char *scheme : {"file", "mailto", "halvora-test"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    void init()
    {
        m.reset();
        desktop.clear();
        home = std::make_unique<IsolatedHome>();
        Settings s;
        s.setData(u"fanqieAccounts"_s, encodeFanqieAccounts({first, second}));
        s.setString(u"esignHost"_s, u"esign.test"_s);
        opened.clear();
        FanqieUploadManager::Factories f;
        f.webView = [](const QString &id) { return std::make_shared<ReleaseWebEngineView>(id); };
        f.openURL = [this](const QUrl &url) { opened << url; };
        m = std::make_unique<FanqieUploadManager>(f);
        QVERIFY(current());
    }
    void cleanup() { m.reset(); }

    void eachAccountHasItsOwnProfile()
    {
        ReleaseWebEngineView *one = current();
        m->selectAccount(second.id);
        ReleaseWebEngineView *two = current();
        QVERIFY(two && two != one);
        QCOMPARE(one->profile()->storageName(), first.id.toLower());
        QVERIFY(!one->profile()->isOffTheRecord());
        QVERIFY(one->profile()->persistentStoragePath() != two->profile()->persistentStoragePath());
        const QFileInfo folder(one->profile()->persistentStoragePath());
        QVERIFY(folder.isDir());
        QCOMPARE(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther), 0);
        // An id that is no UUID still names a profile, one that is a plain folder name.
        const QString odd = ReleaseWebEngineView::profileName(u"../x"_s);
        QCOMPARE(odd.size(), 64);
        QVERIFY(!odd.contains(u'/') && !odd.contains(u'.'));
    }

    // The account's folder is a link, a file or another user's: the view keeps nothing on disk there.
    void aProfileFolderThatIsNotOursIsRefused_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("a link to another folder") << u"link"_s;
        QTest::newRow("a file") << u"file"_s;
        QTest::newRow("another user's folder") << u"owner"_s;
    }
    void aProfileFolderThatIsNotOursIsRefused()
    {
        QFETCH(QString, what);
        const QString folder = home->dataHome() + u"/澜禾音乐/WebProfiles/"_s + ReleaseWebEngineView::profileName(second.id);
        const QString elsewhere = home->path() + u"/elsewhere"_s;
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
        if (what == u"link") {
            QVERIFY(QFile::link(elsewhere, folder));
        } else if (what == u"file") {
            writeFile(folder, "x");
        } else {
            QVERIFY(QDir().mkpath(folder));
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                              | QFileDevice::ReadOther | QFileDevice::ExeOther);
            if (::chown(QFile::encodeName(folder).constData(), 65534, 65534) != 0)
                QSKIP("changing a folder's owner needs root");
        }
        const QFileDevice::Permissions before = QFileInfo(folder).permissions();
        m->selectAccount(second.id);
        ReleaseWebEngineView *view = current();
        QCOMPARE(view->accountID(), second.id);
        QVERIFY(view->profile()->isOffTheRecord());
        QVERIFY(show(QUrl(QStringLiteral("http://www.other.test:%1/links").arg(pages.port()))));
        QVERIFY(pageAnswer(view->view()->page(), u"document.cookie = 'sid=1; max-age=3600'; localStorage.setItem('k', 'v'); true"_s)
                    .value_or(false)
                    .toBool());
        QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
        QCOMPARE(QFileInfo(folder).permissions(), before);
        if (what == u"file")
            QCOMPARE(readFile(folder), QByteArray("x"));
        if (what == u"owner")
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
    }

    void windowRequests_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("where"); // "view", "browser", "nowhere"
        QTest::newRow("signing page") << u"https://esign.test/v2/open/sign?flow=1"_s << u"view"_s;
        QTest::newRow("signing page, host in capitals") << u"https://ESIGN.test/v2/open/sign/a"_s << u"view"_s;
        QTest::newRow("the www form of the host") << u"https://www.esign.test/v2/open/sign/a"_s << u"browser"_s;
        QTest::newRow("another path of the provider") << u"https://esign.test/v2/open/other"_s << u"browser"_s;
        QTest::newRow("a look-alike host") << u"https://esign.test.other.test/v2/open/sign"_s << u"browser"_s;
        QTest::newRow("another site") << u"http://other.test/help"_s << u"browser"_s;
        QTest::newRow("a local file") << u"file:///etc/passwd"_s << u"nowhere"_s;
        QTest::newRow("a program's own scheme") << u"mailto:someone@other.test"_s << u"nowhere"_s;
        QTest::newRow("no address") << QString() << u"nowhere"_s;
    }
    void windowRequests()
    {
        QFETCH(QString, url);
        QFETCH(QString, where);
        QWebEnginePage *page = current()->view()->page();
        const QUrl before = page->requestedUrl();
        m->openRequestedWindow(QUrl(url));
        QCOMPARE(page->requestedUrl(), where == u"view" ? QUrl(url) : before);
        QCOMPARE(opened, where == u"browser" ? QList<QUrl>{QUrl(url)} : QList<QUrl>{});
    }

    // The real road: a page's window.open reaches the manager.
    void aPageOpeningAWindowReachesTheManager()
    {
        QWebEngineView *view = current()->view();
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        current()->loadHtml(u"<p>x</p>"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 30000);
        view->page()->runJavaScript(u"window.open('http://other.test/help'); true"_s);
        QTRY_COMPARE_WITH_TIMEOUT(opened, QList<QUrl>{QUrl(u"http://other.test/help"_s)}, 30000);
        view->page()->runJavaScript(u"window.open('https://esign.test/v2/open/sign?flow=2'); true"_s);
        QTRY_COMPARE_WITH_TIMEOUT(view->page()->requestedUrl(), QUrl(u"https://esign.test/v2/open/sign?flow=2"_s), 30000);
        QCOMPARE(opened.size(), 1);
    }

    // From a real page on a web host: a window or a followed link to a local file or a program's own
    // scheme reaches neither the manager's opener nor the desktop; a web address in a window does.
    void aRealPageReachesOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("how"); // "window" or "link"
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("where"); // "browser", "view" (followed in place) or "nowhere"
        QTest::newRow("window, a web address") << "window" << "http://other.test/help" << "browser";
        QTest::newRow("window, a local file") << "window" << "file:///etc/hostname" << "nowhere";
        QTest::newRow("window, a program's scheme") << "window" << "halvora-test://run?x=1" << "nowhere";
        QTest::newRow("window, a mail link") << "window" << "mailto:someone@other.test" << "nowhere";
        QTest::newRow("link, a web address") << "link" << "http://other.test/help" << "view";
        QTest::newRow("link, a local file") << "link" << "file:///etc/hostname" << "nowhere";
        QTest::newRow("link, a program's scheme") << "link" << "halvora-test://run?x=1" << "nowhere";
        QTest::newRow("link, a mail link") << "link" << "mailto:someone@other.test" << "nowhere";
    }
    void aRealPageReachesOnlyWebAddresses()
    {
        QFETCH(QString, how);
        QFETCH(QString, url);
        QFETCH(QString, where);
        const QUrl page(QStringLiteral("http://www.other.test:%1/links").arg(pages.port()));
        QWebEngineView *view = current()->view();
        view->resize(400, 200);
        view->show();
        QVERIFY(show(page));
        const QString target = QString::fromUtf8(QJsonDocument(QJsonArray{url}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
        if (how == u"window") {
            run(QStringLiteral("window.open(%1); true").arg(target));
        } else {
            run(QStringLiteral("document.getElementById('a').href = %1; true").arg(target));
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    const QString href =
                        pageAnswer(view->page(), QStringLiteral("document.getElementById('a').href"), 5000).value_or(QVariant()).toString();
                    return !href.isEmpty() && !href.endsWith(u'#');
                }(),
                30000);
            // The page retitles itself when the click reaches it, in the task that then follows the link.
            QVERIFY(pageAnswer(view->page(),
                               QStringLiteral("document.getElementById('a').addEventListener('click', () => { document.title = 'clicked'; }); true"))
                        .value_or(false)
                        .toBool());
            QSignalSpy titles(view, &QWebEngineView::titleChanged);
            QTRY_VERIFY_WITH_TIMEOUT(view->focusProxy(), 30000);
            QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, QPoint(100, 100));
            QTRY_VERIFY_WITH_TIMEOUT(std::any_of(titles.cbegin(), titles.cend(),
                                                 [](const QList<QVariant> &t) { return t.first().toString() == u"clicked"; }),
                                     30000);
        }
        // A web address the page opens after the first marks the point by which that was handled.
        const QUrl marker(QStringLiteral("http://other.test/marker"));
        run(QStringLiteral("window.open('%1'); true").arg(marker.toString()));
        QTRY_VERIFY_WITH_TIMEOUT(opened.contains(marker), 30000);
        opened.removeAll(marker);
        QCoreApplication::processEvents();
        QCOMPARE(opened, where == u"browser" ? QList<QUrl>{QUrl(url)} : QList<QUrl>{});
        QCOMPARE(desktop, QList<QUrl>{});
        if (where == u"view")
            QTRY_COMPARE_WITH_TIMEOUT(view->url(), QUrl(url), 30000);
        else
            QCOMPARE(view->url(), page);
        view->hide();
    }

    // The page process really dies (killed by its pid): the current view says so and loads the page again.
    void aKilledPageProcessReloadsThePage()
    {
        CreatorSiteStandin site;
        const QString artists = QStringLiteral("/creator/music/account/artist");
        QVERIFY(show(site.url(artists)));
        QWebEnginePage *page = current()->view()->page();
        const qint64 pid = page->renderProcessPid();
        QVERIFY(pid > 0);
        QSignalSpy died(page, &QWebEnginePage::renderProcessTerminated);
        QSignalSpy loaded(current()->view(), &QWebEngineView::loadFinished);
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QTRY_COMPARE_WITH_TIMEOUT(died.size(), 1, 30000);
        QCOMPARE(m->message(), u"番茄网页进程已重启，正在恢复当前账号页面。"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty() && loaded.last().first().toBool(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(site.pageLoads(artists), 2, 30000);
        QVERIFY(page->renderProcessPid() > 0 && page->renderProcessPid() != pid);
    }

    // A script's answer that comes after its wait is over lands in state the callback shares, not in
    // the waiting function's frame, which is gone by then.
    void aLateAnswerOutlivesItsWait()
    {
        QVERIFY(show(QUrl(QStringLiteral("http://www.other.test:%1/links").arg(pages.port()))));
        QWebEnginePage *page = current()->view()->page();
        QVERIFY(!pageAnswer(page, u"(() => { const end = Date.now() + 400; while (Date.now() < end) {} return 'late'; })()"_s, 1));
        // Scripts answer in order: once this one has, the late answer was delivered too.
        QCOMPARE(pageAnswer(page, u"'next'"_s).value_or(QVariant()).toString(), u"next"_s);
    }

    // What the view shows of the site: its upload page, once the form is there.
    void aScreenshotOfTheSite()
    {
        CreatorSiteStandin site;
        QWebEngineView *view = current()->view();
        view->resize(1100, 760);
        view->show();
        QVERIFY(show(site.url(QStringLiteral("/creator/music/finished/ugc/uploadProduct"))));
        QTRY_VERIFY_WITH_TIMEOUT(
            pageAnswer(view->page(), QStringLiteral("!!document.querySelector('.form-footer')"), 5000).value_or(false).toBool(), 30000);
        if (!qEnvironmentVariableIsEmpty("HV_ARTIFACTS")) {
            // The frame after the form's last paint: two animation frames on, the page has been drawn.
            run(QStringLiteral("window.drawn = false; requestAnimationFrame(() => requestAnimationFrame(() => { window.drawn = true; })); true"));
            QTRY_VERIFY_WITH_TIMEOUT(pageAnswer(view->page(), QStringLiteral("window.drawn"), 5000).value_or(false).toBool(), 30000);
            saveShot(view, QStringLiteral("release-webview.png"));
        }
        view->hide();
    }

    void aFileInputGetsTheChosenFiles_data()
    {
        QTest::addColumn<bool>("multiple");
        QTest::newRow("one file") << false;
        QTest::newRow("several files") << true;
    }
    void aFileInputGetsTheChosenFiles()
    {
        QFETCH(bool, multiple);
        const QString file = home->path() + u"/封面.png"_s;
        writeFile(file, "png");
        QList<bool> asked;
        ReleaseWebEngineView::setFileChooser([&](bool several) {
            asked << several;
            return QStringList{file};
        });
        QWebEngineView *view = current()->view();
        view->resize(400, 200);
        view->show();
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        current()->loadHtml(u"<input type=file id=f style='position:absolute;left:0;top:0;width:400px;height:200px'%1>"_s.arg(
            multiple ? u" multiple"_s : QString()));
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(view->focusProxy(), 30000);
        QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, QPoint(100, 100));
        QTRY_COMPARE_WITH_TIMEOUT(asked, QList<bool>{multiple}, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(
            pageAnswer(view->page(), u"Array.from(document.getElementById('f').files).map(f => f.name).join(',')"_s, 5000)
                .value_or(QVariant())
                .toString(),
            u"封面.png"_s, 30000);
        ReleaseWebEngineView::setFileChooser({});
        view->hide();
    }

    void aDeadPageProcessReloadsOnlyTheCurrentView()
    {
        ReleaseWebEngineView *parked = current();
        m->selectAccount(second.id);
        ReleaseWebEngineView *shown = current();
        m->setMessage(u"之前"_s);
        QSignalSpy parkedLoads(parked->view(), &QWebEngineView::loadStarted);
        Q_EMIT parked->view()->page()->renderProcessTerminated(QWebEnginePage::CrashedTerminationStatus, 1);
        QCOMPARE(m->message(), u"之前"_s);

        QSignalSpy loaded(shown->view(), &QWebEngineView::loadFinished);
        shown->loadHtml(u"<p>y</p>"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 30000);
        QSignalSpy reloads(shown->view(), &QWebEngineView::loadStarted);
        Q_EMIT shown->view()->page()->renderProcessTerminated(QWebEnginePage::CrashedTerminationStatus, 1);
        QCOMPARE(m->message(), u"番茄网页进程已重启，正在恢复当前账号页面。"_s);
        QTRY_COMPARE_WITH_TIMEOUT(reloads.size(), 1, 30000);
        QCOMPARE(parkedLoads.size(), 0);
    }
};

int main(int argc, char *argv[])
{
    handWebEngineTheHostRules();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestReleaseWebView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_releasewebview.moc"
