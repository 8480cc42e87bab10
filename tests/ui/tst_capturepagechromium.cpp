// The musician capture page driving the account's real headless Chromium against the creator-site
// stand-in: "打开账号浏览器" opens the artist page, "采集当前网页音乐人" walks its two pages and the
// page lists the collected musicians; its settings sheet connects to the same browser. The browser is
// ended by Browser.close, then by its pid.
#include "../release/ReleaseFixture.h"
#include "WidgetLookup.h"
#include "CreatorSiteStandin.h"
#include "app/AppModel.h"
#include "release/browser/ChromeUploadSession.h"
#include "ui/release/FanqieArtistCapturePage.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <csignal>

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

namespace {

const QString accountID = u"6a1f0c2e-8b3d-4e5f-a617-28394a5b6c7d"_s;


} // namespace

class TestCapturePageChromium : public QObject
{
    Q_OBJECT

private slots:
    void collectFromTheAccountBrowser()
    {
        ReleaseFixture fx;
        CreatorSiteStandin site;
        Settings s;
        s.setString(u"fanqieSiteHost"_s, QString::fromLatin1(CreatorSiteStandin::siteHost));
        s.setString(u"fanqieSiteScheme"_s, u"http"_s);
        s.setString(u"fanqieSitePort"_s, QString::number(site.port()));
        s.setString(u"chromiumPath"_s, QStringLiteral(HV_TEST_SOURCE_DIR "/../scripts/chromium-wrapper"));
        fx.storeAccounts({account(accountID, u"主号"_s)}, accountID);
        FanqieUploadManager::Factories f; // the default session: the account's own Chromium
        f.webView = [](const QString &id) { return std::make_shared<CountingWebView>(id); };
        auto m = std::make_unique<FanqieUploadManager>(f);
        AppModel app;
        std::optional<qint64> pid;
        const auto endBrowser = qScopeGuard([&] {
            if (const auto chrome = std::dynamic_pointer_cast<ChromeUploadSession>(m->chrome())) {
                pid = pid ? pid : chrome->processID();
                await(chrome->closeBrowser(), 10000);
            }
            QDeadlineTimer gone(10000);
            while (pid && QFile::exists(u"/proc/%1"_s.arg(*pid)) && !gone.hasExpired())
                QTest::qWait(50);
            if (pid && QFile::exists(u"/proc/%1"_s.arg(*pid)))
                ::kill(pid_t(*pid), SIGKILL);
        });

        FanqieArtistCapturePage page(app, *m);
        page.resize(1100, 760);
        page.show();
        button(&page, u"打开账号浏览器"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(m->message(), u"请在当前账号 Chrome 中选择艺人，再点击重新采集。"_s, 90000);
        pid = std::dynamic_pointer_cast<ChromeUploadSession>(m->chrome())->processID();
        QVERIFY(pid);

        button(&page, u"采集当前网页音乐人"_s)->click();
        QVERIFY(m->isWorking());
        QTRY_VERIFY_WITH_TIMEOUT(!m->isWorking(), 120000);
        QCOMPARE(m->message(), u"已完整采集 20 位音乐人（2 页），按完整 ID 去重。"_s);
        QCOMPARE(page.findChild<QLabel *>(u"captureMessage"_s)->text(), m->message());
        QTRY_COMPARE(page.findChildren<QFrame *>(QRegularExpression(u"^musician:"_s)).size(), 20);
        QVERIFY(page.findChild<QFrame *>(u"musician:7100000000100"_s));

        // The settings sheet of this page reaches the same browser.
        button(&page, u"发行设置"_s)->click();
        QTRY_VERIFY(page.settingsSheet());
        QStringList messages;
        connect(m.get(), &FanqieUploadManager::messageChanged, this, [&] { messages << m->message(); });
        page.settingsSheet()->findChild<QPushButton *>(u"openChrome"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(messages.contains(u"已连接当前账号专属 Chrome，正在检查已保存的登录状态。"_s), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!m->isWorking(), 120000);
        page.settingsSheet()->reject();
    }
};

QTEST_MAIN(TestCapturePageChromium)
#include "tst_capturepagechromium.moc"
