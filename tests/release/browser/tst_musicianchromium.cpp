// The musician collection in the account's real headless Chromium against the creator site's
// stand-in: the artist page opened by the manager, the collector walking the site's pager, and what
// reaches the stored account. One browser serves every case; each case starts a fresh manager over
// freshly stored accounts, whose session reuses the running browser.
#include "../ReleaseFixture.h"
#include "CreatorSiteStandin.h"
#include "release/browser/ChromeUploadSession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <csignal>

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

namespace {
const QString accountID = u"3f9a2c1e-5b7d-4e8f-9a0b-1c2d3e4f5a6b"_s;
const QString artistPath = u"/creator/music/account/artist"_s;
const QString opened = u"请在当前账号 Chrome 中选择艺人，再点击重新采集。"_s;
const QString notOnSite = u"请先在当前账号的番茄官方页面登录"_s;

QStringList ids(qint64 first, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QString::number(first + i);
    return out;
}

QJsonArray artists(const QStringList &ids)
{
    QJsonArray out;
    for (const QString &id : ids)
        out.append(QJsonObject{{u"id"_s, id}, {u"name"_s, u"音乐人"_s + id.right(3)}});
    return out;
}
} // namespace

class TestMusicianChromium : public QObject
{
    Q_OBJECT
    std::unique_ptr<ReleaseFixture> fx;
    CreatorSiteStandin site;
    CreatorSiteStandin elsewhere; // the same site on another port
    std::unique_ptr<FanqieUploadManager> m;
    std::shared_ptr<CountingWebView> view;
    QSet<qint64> pids;

    std::shared_ptr<ChromeUploadSession> session()
    {
        return std::dynamic_pointer_cast<ChromeUploadSession>(m->chrome());
    }
    void track()
    {
        if (const auto s = session(); s && s->processID())
            pids.insert(*s->processID());
    }
    // Loads any address in the account's browser, the manager's own navigation refusing other sites.
    bool load(const QUrl &url)
    {
        const auto s = session();
        if (const auto connected = await(s->connect(), 60000); !connected.done || connected.error)
            return false;
        track();
        await(s->command(u"Page.navigate"_s, QJsonObject{{u"url"_s, url.toString()}}), 30000);
        return QTest::qWaitFor(
            [&] {
                const auto href = await(s->evaluate(u"document.readyState === 'complete' && location.href"_s), 10000);
                return href.done && !href.error && href.value && **href.value == QJsonValue(url.toString());
            },
            15000);
    }
    void openArtistPage()
    {
        m->openArtistProfiles();
        QTRY_COMPARE_WITH_TIMEOUT(m->message(), opened, 60000);
        track();
        // The user collects once the page has shown; until then the tab may still hold the last one.
        QTRY_VERIFY_WITH_TIMEOUT(site.pageLoads(artistPath) >= 1, 30000);
    }
    void collect()
    {
        m->collectMusicianInfo();
        QVERIFY(m->isWorking());
        QTRY_VERIFY_WITH_TIMEOUT(!m->isWorking(), 90000);
        QVERIFY(!m->isCollectingMusicians());
    }
    FanqieAccount stored() const { return decodeFanqieAccounts(*fx->storedAccounts()).first(); }

private slots:
    void initTestCase()
    {
        fx = std::make_unique<ReleaseFixture>();
        Settings s;
        s.setString(u"fanqieSiteHost"_s, QString::fromLatin1(CreatorSiteStandin::siteHost));
        s.setString(u"fanqieSiteScheme"_s, u"http"_s);
        s.setString(u"fanqieSitePort"_s, QString::number(site.port()));
        s.setString(u"chromiumPath"_s, QStringLiteral(HV_TEST_SOURCE_DIR "/../scripts/chromium-wrapper"));
    }
    void init()
    {
        m.reset();
        site.resetState();
        FanqieAccount a = account(accountID, u"主号"_s);
        a.portalName = u"旧昵称"_s;
        a.musicians = QList<FanqieMusician>{{u"9999999999"_s, u"手动添加"_s, std::nullopt, std::nullopt}};
        fx->storeAccounts({a}, accountID);
        FanqieUploadManager::Factories f; // the default session: the account's own Chromium
        f.webView = [this](const QString &id) { return view = std::make_shared<CountingWebView>(id); };
        m = std::make_unique<FanqieUploadManager>(f);
    }
    void cleanupTestCase()
    {
        if (m)
            if (const auto s = session())
                await(s->closeBrowser(), 10000);
        m.reset();
        for (qint64 pid : std::as_const(pids)) {
            const QString proc = QStringLiteral("/proc/%1").arg(pid);
            (void)QTest::qWaitFor([&] { return !QFile::exists(proc); }, 10000);
            if (QFile::exists(proc))
                ::kill(pid_t(pid), SIGKILL);
        }
        fx.reset();
    }

    void completeWalksReplaceTheMusicians_data()
    {
        QTest::addColumn<QJsonObject>("scenario");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("pages");
        const QStringList twenty = ids(7100000000100, 20);
        QTest::newRow("two pages of ten") << QJsonObject{} << twenty << 2;
        QTest::newRow("a card that is also a link") << QJsonObject{{u"linkIds"_s, QJsonArray{u"7100000000103"_s}}} << twenty << 2;
        QTest::newRow("opened on page 2, the list late")
            << QJsonObject{{u"startPage"_s, 2}, {u"artistDelayMs"_s, 2500}} << twenty << 2;
        QTest::newRow("active page by aria, next disabled by attribute")
            << QJsonObject{{u"activeMark"_s, u"aria"_s}, {u"nextDisabledBy"_s, u"attr"_s}} << twenty << 2;
        QTest::newRow("short and lettered ids are left out")
            << QJsonObject{{u"artists"_s, artists({u"7100000000201"_s, u"710000020"_s, u"71000A0000203"_s, u"7100000000204"_s})},
                           {u"total"_s, 2}}
            << QStringList{u"7100000000201"_s, u"7100000000204"_s} << 1;
    }
    void completeWalksReplaceTheMusicians()
    {
        QFETCH(QJsonObject, scenario);
        QFETCH(QStringList, expected);
        QFETCH(int, pages);
        site.setScenario(scenario);
        openArtistPage();
        collect();
        QCOMPARE(m->message(), u"已完整采集 %1 位音乐人（%2 页），按完整 ID 去重。"_s.arg(expected.size()).arg(pages));
        const FanqieAccount a = stored();
        QStringList got;
        for (const FanqieMusician &musician : *a.musicians)
            got << musician.id;
        QCOMPARE(got, expected); // first-seen order, the musician added by hand gone
        QCOMPARE(m->musicianCandidates(), *a.musicians);
        QCOMPARE(a.portalName, u"澜禾音乐人"_s);
        QCOMPARE(m->chromeLoginStatus(), u"已登录 · 澜禾音乐人"_s);
        QVERIFY(m->chromeConnected());
        if (QTest::currentDataTag() == "two pages of ten"_L1) {
            QCOMPARE(a.musicians->first().name, u"林晚星"_s);
            QCOMPARE(a.musicians->last().name, u"洛书"_s);
            QCOMPARE(a.musicians->first().profileURL.value_or(u"none"_s), u""_s); // found as a card
            QVERIFY(a.musicians->first().avatarURL.value_or(QString()).contains(u"/__standin/image"_s));
        }
        if (scenario.contains(u"linkIds")) {
            const FanqieMusician linked = a.musicians->at(3);
            QCOMPARE(linked.profileURL.value_or(QString()), site.url(u"/music-author/7100000000103"_s).toString());
            QCOMPARE(linked.name, u"陆青山"_s);
        }
    }

    void incompleteOrForeignPagesChangeNothing_data()
    {
        QTest::addColumn<QJsonObject>("scenario");
        QTest::addColumn<QString>("where"); // "artist", "upload", "look-alike", "other port"
        QTest::addColumn<QString>("message");
        QTest::newRow("dead next button") << QJsonObject{{u"deadNext"_s, true}} << u"artist"_s
                                          << u"采集未完成：切换下一页超时；原有资料已保留。"_s;
        QTest::newRow("total 30, 29 shown")
            << QJsonObject{{u"artists"_s, artists(ids(7100000000300, 29))}, {u"total"_s, 30}} << u"artist"_s
            << u"采集未完成：采集数量与官网总数不一致；原有资料已保留。"_s;
        QTest::newRow("upload page") << QJsonObject{} << u"upload"_s
                                     << u"采集未完成：请先打开当前账号的官网音乐人资料页；原有资料已保留。"_s;
        QTest::newRow("look-alike host") << QJsonObject{} << u"look-alike"_s << notOnSite;
        QTest::newRow("another port") << QJsonObject{} << u"other port"_s << notOnSite;
    }
    void incompleteOrForeignPagesChangeNothing()
    {
        QFETCH(QJsonObject, scenario);
        QFETCH(QString, where);
        QFETCH(QString, message);
        site.setScenario(scenario);
        elsewhere.setScenario(scenario);
        const QByteArray before = *fx->storedAccounts();
        if (where == u"artist")
            openArtistPage();
        else if (where == u"upload")
            QVERIFY(load(site.url(u"/creator/music/finished/ugc/uploadProduct"_s)));
        else if (where == u"look-alike")
            QVERIFY(load(site.url(artistPath, u"www.other.test"_s)));
        else
            QVERIFY(load(elsewhere.url(artistPath)));
        collect();
        QCOMPARE(m->message(), message);
        QCOMPARE(*fx->storedAccounts(), before);
        QCOMPARE(m->chromeLoginStatus(), u"尚未检查登录状态"_s);
    }

    // A reload of the portal page starts a collection, which draws the status page anew.
    void reloadedPortalCollectsAndShowsTheStatus()
    {
        openArtistPage();
        // openArtistPage waits for the page to show: a reload during the switch of renderer would find no
        // page to reload, which a user clicking later never meets.
        const int loads = site.pageLoads(artistPath);
        const qsizetype shown = view->pages.size();
        // The collection can start and end between two polls on a fast run: record that it started.
        bool collected = false;
        const auto watch = QObject::connect(m.get(), &FanqieUploadManager::isCollectingMusiciansChanged, m.get(),
                                            [&] { collected = collected || m->isCollectingMusicians(); });
        m->reloadPortal();
        QTRY_VERIFY2_WITH_TIMEOUT(collected, qPrintable(m->message()), 30000);
        QObject::disconnect(watch);
        QTRY_VERIFY_WITH_TIMEOUT(!m->isWorking(), 90000);
        QCOMPARE(m->message(), u"已完整采集 20 位音乐人（2 页），按完整 ID 去重。"_s);
        QVERIFY(view->pages.size() > shown);
        QVERIFY(view->pages.last().contains(u"<h2>已登录 · 澜禾音乐人</h2><p>主号的登录状态"_s));
        QTRY_COMPARE_WITH_TIMEOUT(site.pageLoads(artistPath), loads + 1, 15000);
    }

    // The collection as a fresh manager's first step (the capture page's button after a restart)
    // reaches the running browser, whose only site page is the artist page.
    void aCollectionAsTheFirstStepReachesTheRunningBrowser()
    {
        ChromeUploadSession other(accountID);
        const auto opened = await(other.newUploadPage(site.url(artistPath)), 60000);
        QVERIFY2(opened.done && !opened.error, qPrintable(errorOf(opened.error)));
        const auto list = await(other.endpointJson(u"/json/list"_s), 20000);
        QVERIFY(list.value);
        for (const QJsonValue &t : list.value->toArray())
            if (t[u"type"].toString() == u"page" && t[u"id"].toString() != other.targetID().value_or(QString()))
                await(other.endpointText(u"/json/close/"_s + t[u"id"].toString()), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(site.pageLoads(artistPath) >= 1, 30000);
        collect();
        QCOMPARE(m->message(), u"已完整采集 20 位音乐人（2 页），按完整 ID 去重。"_s);
        QVERIFY(m->chromeConnected());
    }
};

QTEST_MAIN(TestMusicianChromium)
#include "tst_musicianchromium.moc"
