// The in-app web view reaches the creator-site stand-in at www.fanqie.test through the host rules
// that the demo run and the tests hand to QtWebEngine.
#include "CreatorSiteStandin.h"
#include "TestSupport.h"
#include "WebEngineHostRules.h"
#include "ui/release/ReleaseWebEngineView.h"

#include <QApplication>
#include <QSignalSpy>
#include <QWebEngineView>
#include <QtTest>

using namespace hv;
using namespace hv::test;

class TestWebViewHostRules : public QObject
{
    Q_OBJECT

private slots:
    void standInHostsResolveToThisMachine()
    {
        IsolatedHome home;
        CreatorSiteStandin site;
        ReleaseWebEngineView release(QStringLiteral("6a1f0c2e-8b3d-4e5f-a617-28394a5b6c7d"));
        QWebEngineView *view = release.view();
        QVERIFY(view);
        // The spy exists before load() is called, so the finished signal cannot be missed.
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        view->load(site.url(QStringLiteral("/creator/music/account/artist")));
        QVERIFY(loaded.wait(60000));
        QCOMPARE(loaded.first().first().toBool(), true);
        QTRY_VERIFY_WITH_TIMEOUT(site.pageLoads(QStringLiteral("/creator/music/account/artist")) >= 1, 20000);
        QCOMPARE(view->url().host(), QStringLiteral("www.fanqie.test"));
    }
};

// Written out instead of using QTEST_MAIN because two steps must come before the QApplication: the
// host rules are handed over first, and Qt honours the shared OpenGL context attribute only if it
// is set before the application object exists.
int main(int argc, char *argv[])
{
    handWebEngineTheHostRules();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestWebViewHostRules test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webviewhostrules.moc"
