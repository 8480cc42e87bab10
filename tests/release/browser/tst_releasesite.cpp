// The release site's address for a fresh install in the demo run, and the Chromium wrapper that
// maps the stand-in hosts to the loopback address.
#include "CreatorSiteStandin.h"
#include "TestSupport.h"
#include "base/Settings.h"
#include "release/browser/ReleaseSite.h"
#include "release/model/FanqieUploadManager.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

class TestReleaseSite : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;

private slots:
    // Qt Test calls this before each test function and each data row, so every row starts with a
    // new home and the same four variables.
    void init()
    {
        home = std::make_unique<IsolatedHome>();
        qputenv("HALVORA_FANQIE_SITE_HOST", "fanqie.test");
        qputenv("HALVORA_FANQIE_SITE_SCHEME", "http");
        qputenv("HALVORA_FANQIE_SITE_PORT", "4711");
        qputenv("HALVORA_ESIGN_HOST", "esign.test");
    }
    // Qt Test calls this even after a failed check, so the variables of one row cannot reach the
    // next.
    void cleanup()
    {
        // qputenv changes the whole process, so this list must name each variable that init sets.
        for (const char *name : {"HALVORA_FANQIE_SITE_HOST", "HALVORA_FANQIE_SITE_SCHEME", "HALVORA_FANQIE_SITE_PORT", "HALVORA_ESIGN_HOST"})
            qunsetenv(name);
        home.reset();
    }

    void demoAddressOnlyWithoutTheUsersOwn()
    {
        ReleaseSite site = ReleaseSite::fromSettings();
        QCOMPARE(site.uploadPageUrl(), QUrl(u"http://www.fanqie.test:4711/creator/music/finished/ugc/uploadProduct"_s));
        QVERIFY(site.isSignPage(QUrl(u"http://esign.test:4711/v2/open/sign/x"_s)));
        QVERIFY(!Settings().contains(u"fanqieSiteHost"_s)); // nothing written

        // One value of the user's own: the demo values are not mixed in.
        Settings().setString(u"fanqieSiteHost"_s, u"example.org"_s);
        site = ReleaseSite::fromSettings();
        // Only the host was stored, yet the variables' http and 4711 are dropped too: the address
        // is https with no port named.
        QCOMPARE(site.uploadPageUrl(), QUrl(u"https://www.example.org/creator/music/finished/ugc/uploadProduct"_s));
        // The signing host from the environment is dropped as well, although the user stored no
        // signing host.
        QVERIFY(!site.isSignPage(QUrl(u"http://esign.test:4711/v2/open/sign/x"_s)));
    }

    // The signing pages count only with the creator site's scheme and port, as its own pages do.
    void signPagesTakeTheSitesSchemeAndPort_data()
    {
        QTest::addColumn<QString>("scheme"); // "fanqieSiteScheme"; empty: not set
        QTest::addColumn<int>("port");       // "fanqieSitePort"; 0: not set
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("signPage");
        QTest::addColumn<bool>("electronicSign"); // the in-app view's rule: the host without "www." only
        QTest::newRow("https, default port") << "" << 0 << "https://esign.test/v2/open/sign/a" << true << true;
        // 443 is the default port of https, so naming it gives the same address as leaving it out.
        QTest::newRow("https, port named") << "" << 0 << "https://esign.test:443/v2/open/sign/a" << true << true;
        QTest::newRow("www form") << "" << 0 << "https://www.esign.test/v2/open/sign/a" << true << false;
        QTest::newRow("http instead of https") << "" << 0 << "http://esign.test/v2/open/sign/a" << false << false;
        QTest::newRow("another port") << "" << 0 << "https://esign.test:8443/v2/open/sign/a" << false << false;
        QTest::newRow("a socket scheme") << "" << 0 << "wss://esign.test/v2/open/sign/a" << false << false;
        QTest::newRow("stand-in: http with its port") << "http" << 4711 << "http://esign.test:4711/v2/open/sign/a" << true << true;
        // Without a port an http address means 80, which is not the configured 4711.
        QTest::newRow("stand-in: default port") << "http" << 4711 << "http://esign.test/v2/open/sign/a" << false << false;
        QTest::newRow("stand-in: https") << "http" << 4711 << "https://esign.test:4711/v2/open/sign/a" << false << false;
        // Look-alikes: one rule for both checks, which differ only on the "www." form.
        QTest::newRow("upper case") << "" << 0 << "HTTPS://ESIGN.TEST/v2/open/sign/a" << true << true;
        QTest::newRow("www form in upper case") << "" << 0 << "https://WWW.ESIGN.TEST/v2/open/sign/a" << true << false;
        QTest::newRow("path in upper case") << "" << 0 << "https://esign.test/V2/open/sign/a" << false << false;
        // The path must reach "/v2/open/sign"; this one ends a letter earlier.
        QTest::newRow("path stops short") << "" << 0 << "https://esign.test/v2/open/sig" << false << false;
        // DNS treats a name with a final dot as the same host, but the rule does not accept that
        // spelling.
        QTest::newRow("trailing dot") << "" << 0 << "https://esign.test./v2/open/sign/a" << false << false;
        QTest::newRow("www form, trailing dot") << "" << 0 << "https://www.esign.test./v2/open/sign/a" << false << false;
        // What stands before the "@" is a user name; the host here is other.test.
        QTest::newRow("host as user part") << "" << 0 << "https://esign.test@other.test/v2/open/sign/a" << false << false;
        // The host is right, but an address that carries a user part is refused all the same.
        QTest::newRow("user part on the host") << "" << 0 << "https://u:p@esign.test/v2/open/sign/a" << false << false;
        QTest::newRow("sub-domain") << "" << 0 << "https://sign.esign.test/v2/open/sign/a" << false << false;
        QTest::newRow("host as a prefix") << "" << 0 << "https://esign.test.other.test/v2/open/sign/a" << false << false;
        QTest::newRow("host as a suffix") << "" << 0 << "https://myesign.test/v2/open/sign/a" << false << false;
        QTest::newRow("www of another host") << "" << 0 << "https://www.other.test/v2/open/sign/a" << false << false;
        QTest::newRow("Cyrillic look-alike") << "" << 0 << "https://\u0435sign.test/v2/open/sign/a" << false << false;
        QTest::newRow("address in the query") << "" << 0 << "https://other.test/?u=https://esign.test/v2/open/sign" << false << false;
        // A file address has an empty host, and the right path alone is not enough.
        QTest::newRow("no host") << "" << 0 << "file:///v2/open/sign/a" << false << false;
    }
    void signPagesTakeTheSitesSchemeAndPort()
    {
        QFETCH(QString, scheme);
        QFETCH(int, port);
        QFETCH(QString, url);
        QFETCH(bool, signPage);
        QFETCH(bool, electronicSign);
        Settings settings;
        // With a host of the user's own the variables from init no longer count, so rows without
        // scheme and port are judged by https and its default port, not by http and 4711.
        settings.setString(u"fanqieSiteHost"_s, u"fanqie.test"_s);
        settings.setString(u"esignHost"_s, u"esign.test"_s);
        // An empty scheme or a port of 0 leaves the key unset, so the row tests the default and
        // not a stored empty value.
        if (!scheme.isEmpty())
            settings.setString(u"fanqieSiteScheme"_s, scheme);
        if (port)
            settings.setInteger(u"fanqieSitePort"_s, port);
        QCOMPARE(ReleaseSite::fromSettings().isSignPage(QUrl(url)), signPage);
        QCOMPARE(FanqieUploadManager::isElectronicSignURL(QUrl(url)), electronicSign);
    }

    // A provider with a Unicode name is the same host in its Unicode and its ASCII form.
    void unicodeProviderHostInBothForms()
    {
        Settings settings;
        settings.setString(u"fanqieSiteHost"_s, u"fanqie.test"_s);
        settings.setString(u"esignHost"_s, u"签名.test"_s);
        const QString ascii = QString::fromLatin1(QUrl::toAce(u"签名.test"_s));
        // toAce returns an empty result for a name it cannot convert; this check makes sure that
        // the loop really tests two different spellings.
        QVERIFY(ascii.startsWith(u"xn--"));
        for (const QString &host : {u"签名.test"_s, ascii}) {
            const QUrl url(u"https://"_s + host + u"/v2/open/sign/a"_s);
            QVERIFY2(ReleaseSite::fromSettings().isSignPage(url), qPrintable(host));
            QVERIFY2(FanqieUploadManager::isElectronicSignURL(url), qPrintable(host));
        }
        // The provider's name is only the front part here; the host belongs to other.test.
        QVERIFY(!FanqieUploadManager::isElectronicSignURL(QUrl(u"https://签名.test.other.test/v2/open/sign/a"_s)));
    }

    void wrapperMapsTheStandinHosts()
    {
        CreatorSiteStandin standin;
        QTemporaryDir profile;
        QProcess chromium;
        // --dump-dom prints the page to standard output after its scripts ran; the virtual time
        // budget gives their timers 3000 ms of page time before that.
        QStringList args{u"--user-data-dir="_s + profile.path(), u"--no-first-run"_s, u"--disable-gpu"_s,
                         u"--virtual-time-budget=3000"_s, u"--dump-dom"_s,
                         standin.url(u"/passport/web/login"_s).toString()};
        // Chromium refuses to start as root with its sandbox on.
        if (geteuid() == 0)
            args.prepend(u"--no-sandbox"_s);
        // The display variables are taken from the child's copy of the environment only; the test
        // process keeps its own.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(u"DISPLAY"_s);
        env.remove(u"WAYLAND_DISPLAY"_s);
        chromium.setProcessEnvironment(env);
        chromium.start(QStringLiteral(HV_TEST_SOURCE_DIR "/../scripts/chromium-standin"), args);
        QVERIFY(chromium.waitForStarted(10000));
        // The QTRY macro keeps this thread's event loop running, so objects of this process can go
        // on working while the browser loads; waitForFinished would block them.
        QTRY_VERIFY_WITH_TIMEOUT(chromium.state() == QProcess::NotRunning, 60000);
        const QString dom = QString::fromUtf8(chromium.readAllStandardOutput());
        QVERIFY2(dom.contains(u"请输入手机号"_s), qPrintable(dom.left(300)));
        // The load counted by the local site shows that the printed page came from there and was
        // asked for once.
        QTRY_COMPARE_WITH_TIMEOUT(standin.pageLoads(u"/passport/web/login"_s), 1, 5000);
    }
};

QTEST_MAIN(TestReleaseSite)
#include "tst_releasesite.moc"
