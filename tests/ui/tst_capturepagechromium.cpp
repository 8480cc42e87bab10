// The release pages driving the account's real headless Chromium against the creator-site stand-in,
// one browser for the whole program: the capture page opens the artist page and collects its two
// pages of musicians; off the artist page or on a look-alike site a collection stores nothing; the
// settings sheet connects to the same browser; from the records page the sheet opens the works list
// and applies the states it shows to the jobs. Screenshots of the capture and the records page.
#include "../release/ReleaseFixture.h"
#include "PageShot.h"
#include "StandinManagerFixture.h"
#include "WidgetLookup.h"
#include "app/AppModel.h"
#include "ui/release/FanqieArtistCapturePage.h"
#include "ui/release/FanqieUploadPage.h"
#include "ui/release/FanqieReleaseRecordControls.h"
#include "ui/creation/LazyRowView.h"
#include "ui/release/PendingPage.h"
#include "ui/shell/HiddenRecords.h"
#include "ui/shell/PageContext.h"
#include "ui/shell/PageState.h"

#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

namespace {

const QString artistPath = u"/creator/music/account/artist"_s;
const QString worksPath = u"/creator/music/finished/ugc"_s;

} // namespace

class TestCapturePageChromium : public QObject
{
    Q_OBJECT

    StandinManagerFixture f;
    FanqieUploadManager *m = nullptr;
    AppModel app;

    QList<QFrame *> musicianRows(QWidget *page) const { return page->findChildren<QFrame *>(QRegularExpression(u"^musician:"_s)); }

    // Evaluated in the account's Chromium until it is true.
    bool chromeShows(const QString &check)
    {
        return QTest::qWaitFor(
            [&] {
                const auto v = await(f.chrome->evaluate(check), 10000);
                return v.value && *v.value && (*v.value)->toBool();
            },
            60000);
    }

private slots:
    void initTestCase()
    {
        Settings().setData(u"fanqieAccounts"_s, encodeFanqieAccounts({account(StandinManagerFixture::account, u"主号"_s)}));
        FanqieUploadManager::Factories factories; // the default session: the account's own Chromium
        factories.webView = [](const QString &id) { return std::make_shared<CountingWebView>(id); };
        m = &f.start(factories);
    }
    void cleanupTestCase() { f.endChromium(); }

    void collectFromTheAccountBrowser()
    {
        FanqieArtistCapturePage page(app, *m);
        page.resize(1100, 760);
        page.show();
        button(&page, u"打开账号浏览器"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(m->message(), u"请在当前账号 Chrome 中选择艺人，再点击重新采集。"_s, 90000);
        f.track();
        QVERIFY(!f.pids.isEmpty());

        button(&page, u"采集当前网页音乐人"_s)->click();
        QVERIFY(m->isWorking());
        QTRY_VERIFY_WITH_TIMEOUT(!m->isWorking(), 120000);
        QCOMPARE(m->message(), u"已完整采集 20 位音乐人（2 页），按完整 ID 去重。"_s);
        QCOMPARE(page.findChild<QLabel *>(u"captureMessage"_s)->text(), m->message());
        QTRY_COMPARE(musicianRows(&page).size(), 20);
        QVERIFY(page.findChild<QFrame *>(u"musician:7100000000100"_s));
        saveShot(&page, u"release-capture.png"_s);

        // The settings sheet of this page reaches the same browser.
        button(&page, u"发行设置"_s)->click();
        QTRY_VERIFY(page.settingsSheet());
        QStringList messages;
        QObject listening; // ends the connection before the list it fills is gone
        connect(m, &FanqieUploadManager::messageChanged, &listening, [&] { messages << m->message(); });
        page.settingsSheet()->findChild<QPushButton *>(u"openChrome"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(messages.contains(u"已连接当前账号专属 Chrome，正在检查已保存的登录状态。"_s), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!m->isWorking(), 120000);
        page.settingsSheet()->reject();
        f.track();
        QCOMPARE(f.pids.size(), 1);
    }

    // The browser elsewhere than the artist page: the musicians collected before stay, stored and shown.
    void aCollectionOffTheArtistPageStoresNothing_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::newRow("the site's upload page") << u"www.fanqie.test"_s << u"/creator/music/finished/ugc/uploadProduct"_s
                                                << u"采集未完成：请先打开当前账号的官网音乐人资料页；原有资料已保留。"_s;
        QTest::newRow("a look-alike site") << u"www.other.test"_s << artistPath << u"请先在当前账号的番茄官方页面登录"_s;
    }
    void aCollectionOffTheArtistPageStoresNothing()
    {
        QFETCH(QString, host);
        QFETCH(QString, path);
        QFETCH(QString, message);
        const std::optional<QByteArray> storedBefore = Settings().data(u"fanqieAccounts"_s);
        const QList<FanqieMusician> candidates = m->musicianCandidates();
        QVERIFY(candidates.size() == 20);
        QVERIFY(storedBefore);
        FanqieArtistCapturePage page(app, *m);
        page.resize(1100, 760);
        page.show();
        QTRY_COMPARE(musicianRows(&page).size(), 20);
        QVERIFY(f.chrome);
        // The user goes there in the browser (the session itself opens only the site's pages).
        const QString to = f.site.url(path, host).toString();
        await(f.chrome->evaluate(u"location.assign(%1), true"_s.arg(QString::fromUtf8(QJsonDocument(QJsonArray{to}).toJson(QJsonDocument::Compact)).mid(1).chopped(1))), 20000);
        QVERIFY(chromeShows(u"location.hostname === '%1' && location.pathname === '%2' && !!document.querySelector('.user-name')"_s.arg(host, path)));

        button(&page, u"采集当前网页音乐人"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!m->isWorking(), 120000);
        QCOMPARE(m->message(), message);
        QCOMPARE(page.findChild<QLabel *>(u"captureMessage"_s)->text(), message);
        QCOMPARE(Settings().data(u"fanqieAccounts"_s), storedBefore);
        QCOMPARE(m->musicianCandidates().size(), candidates.size());
        QCOMPARE(musicianRows(&page).size(), 20);
    }

    // The sheet over the records page opens the works list; "核对当前页状态" applies its states.
    void theRecordsPageTakesTheStatesTheWorksListShows()
    {
        const QList<QPair<QString, QString>> listed{{u"审核中"_s, u"审核中"_s}, {u"已上架"_s, u"已上架"_s},
                                                    {u"未通过"_s, u"未通过"_s}, {u"待授权"_s, u"等待授权"_s}};
        FanqieUploadJobList jobs;
        for (int i = 0; i < listed.size(); ++i) {
            FanqieUploadJob j = releaseJob(StandinManagerFixture::account, u"rec-%1"_s.arg(i), 0, u"已提交"_s);
            j.title = u"晴天 %1"_s.arg(i + 1);
            j.baseTitle = j.title;
            j.officialWorkID = u"73000000000%1"_s.arg(i + 1);
            f.site.addWork(*j.officialWorkID, j.title, listed.at(i).first);
            jobs << j;
        }
        // Jobs the list does not show keep their states.
        for (const QString &state : {u"待上传"_s, u"需在 Chrome 上传"_s, u"已取消"_s}) {
            FanqieUploadJob j = releaseJob(StandinManagerFixture::account, u"rec-%1"_s.arg(jobs.size()), 0, state);
            j.title = u"夜曲 %1"_s.arg(jobs.size() + 1);
            j.baseTitle = j.title;
            jobs << j;
        }
        f.seed(jobs);

        Settings settings;
        HiddenRecords hidden(settings);
        PageState state(app);
        PageContext context{app, [this]() -> FanqieUploadManager & { return *m; }, hidden, state};
        PendingPage page(context);
        page.resize(1200, 900);
        page.show();
        QTRY_VERIFY(page.list()->rowWidget(0));

        QDialog *sheet = FanqieUploadPage::present(&page, *m);
        QVERIFY(sheet);
        const int loads = f.site.pageLoads(worksPath);
        button(sheet, u"官网发行记录"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.site.pageLoads(worksPath) > loads, 60000);
        // As the user does: the list is on screen before it is checked.
        QVERIFY(chromeShows(u"document.querySelectorAll('tbody .arco-table-tr').length === %1"_s.arg(listed.size())));
        QAction *check = nullptr;
        for (QAction *a : sheet->findChild<QToolButton *>(u"webActions"_s)->menu()->actions())
            if (a->text() == u"核对当前页状态")
                check = a;
        QVERIFY(check && check->isEnabled());
        check->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!m->checkingOfficialStatus(), 60000);
        QCOMPARE(m->message(), u"已核对当前网页 4 首；未显示的作品保持原状态，可搜索作品或翻页后继续核对"_s);
        sheet->reject();

        for (int i = 0; i < jobs.size(); ++i) {
            const QString expected = i < listed.size() ? listed.at(i).second : jobs.at(i).state;
            QCOMPARE(f.stored(jobs.at(i).id).state, expected);
        }
        QCOMPARE(f.stored(jobs.first().id).statusSource, std::optional<QString>(u"番茄官网可见作品列表"_s));

        // The cards show the new states; one record's controls open for the picture.
        QTRY_VERIFY(page.list()->rowWidget(0));
        page.list()->rowWidget(0)->findChild<QToolButton *>(u"recordDisclosure"_s)->click();
        QTRY_VERIFY(page.list()->rowWidget(0) && page.list()->rowWidget(0)->findChild<FanqieReleaseRecordControls *>());
        QCOMPARE(page.findChild<QLabel *>(u"stateCounters"_s)->text(), u"预检通过 0  等待授权 1  已提交 0  审核中 1  已上架 1  未通过 1"_s);
        saveShot(&page, u"release-records-checked.png"_s);
    }
};

QTEST_MAIN(TestCapturePageChromium)
#include "tst_capturepagechromium.moc"
