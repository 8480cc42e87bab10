// The Chrome status page in the account's real in-app web view: the login status and the account
// label show as typed, markup in them stays text, and a screenshot lands in the artifacts.
#include "../PageScript.h"
#include "TestSupport.h"
#include "base/Settings.h"
#include "release/model/FanqieUploadManager.h"
#include "ui/release/ReleaseWebEngineView.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEnginePage>
#include <QtTest>

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

class TestStatusPageView : public QObject
{
    Q_OBJECT

private slots:
    void markupInTheStatusShowsLiterally()
    {
        IsolatedHome home;
        FanqieAccount account = FanqieAccount::make(1);
        account.label = u"<b>主号</b> & 备用"_s;
        Settings().setData(u"fanqieAccounts"_s, encodeFanqieAccounts({account}));
        FanqieUploadManager::Factories factories;
        factories.webView = [](const QString &id) { return std::make_shared<ReleaseWebEngineView>(id); };
        FanqieUploadManager manager(factories);
        auto *engine = dynamic_cast<ReleaseWebEngineView *>(manager.webView());
        QVERIFY(engine && engine->view());
        QWebEngineView *view = engine->view();
        view->resize(900, 360);
        view->show();
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);

        const QString status = u"已登录 · <script>document.title='pwned'</script><i>昵称</i> &amp; <"_s;
        manager.setChromeLoginStatus(status);
        manager.renderChromeConnectionInfo();
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 30000);
        QCOMPARE(loaded.last().first().toBool(), true);

        const QString seen =
            pageAnswer(view->page(), u"JSON.stringify({h2: document.querySelector('h2').textContent, p: document.querySelector('p').textContent,"
                                     " marked: document.querySelectorAll('script, b, i').length, title: document.title})"_s,
                       15000)
                .value_or(QVariant())
                .toString();
        QVERIFY(!seen.isEmpty());
        const QJsonObject page = QJsonDocument::fromJson(seen.toUtf8()).object();
        QCOMPARE(page[u"h2"].toString(), status);
        QVERIFY(page[u"p"].toString().startsWith(u"<b>主号</b> & 备用的登录状态自动保存在本机专属 Chrome 环境。"_s));
        QCOMPARE(page[u"marked"].toInt(), 0);
        QVERIFY(page[u"title"].toString() != u"pwned"_s);

        // The picture is for people, the checks above are the test. The first frames may come after
        // the load: wait until the grab shows the page rather than a blank.
        const QString dir = qEnvironmentVariable("HV_ARTIFACTS");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        QImage shot;
        const auto painted = [&] {
            shot = view->grab().toImage();
            for (int y = 0; y < shot.height(); y += 4)
                for (int x = 0; x < shot.width(); x += 4)
                    if (shot.pixel(x, y) != shot.pixel(0, 0))
                        return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(painted(), 15000);
        QVERIFY(shot.save(QDir(dir).filePath(u"release-status-page.png"_s)));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestStatusPageView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_statuspageview.moc"
