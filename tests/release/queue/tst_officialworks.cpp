// The works list over a scripted browser: reading receipts back for an interrupted batch, and the
// works page's read of the rows it shows.

#include "QueueFixture.h"
#include "release/queue/QueueScripts.h"

#include <QtTest>

using namespace hv;
using namespace hv::test;
using namespace std::chrono_literals;

namespace {

// Builds the reply of the works-rows script: an array of objects with the texts id and state.
// Order and duplicates are kept, which the "listed twice" case needs.
QJsonValue rows(const QList<QPair<QString, QString>> &list)
{
    QJsonArray out;
    for (const auto &[id, state] : list)
        out.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("state"), state}});
    return out;
}

// Both the address the check is expected to open and the default address the scripted browser
// reports.
const QString worksPage = QStringLiteral("https://www.fanqie.test/creator/music/finished/ugc");

// The scripted browser on a page at path (its address href) whose works-rows script gives listed.
void showWorksRows(UploadFixture &f, const QString &path, const QJsonValue &listed, const QString &href = worksPage)
{
    // Scripts are recognized by their full text, and any other script gets no answer from here.
    // The arguments are captured by value because the fixture keeps the function after this call
    // returns.
    f.page = [path, href, listed](const QString &s) -> std::optional<QJsonValue> {
        if (s == queuescripts::script(QStringLiteral("page-path")))
            return QJsonValue(path);
        // Path and address are answered separately, so a test can let them disagree, as the row
        // with another port does.
        if (s == u"location.href")
            return QJsonValue(href);
        if (s == queuescripts::script(QStringLiteral("works-rows")))
            return listed;
        return std::nullopt;
    };
}

} // namespace

// Two routes are covered: recoverOfficialReceipts opens its own window and books a batch entirely
// or not at all, while syncVisibleOfficialWorks reads the page already shown and updates whichever
// jobs it finds there.
class TestOfficialWorks : public QObject
{
    Q_OBJECT

private slots:
    // The last two columns locate where a check gave up: 0 windows means before the browser was
    // used, 1 window with 0 reads means on the wrong page, and 10 reads means all attempts were
    // spent.
    void receipts_data()
    {
        QTest::addColumn<QStringList>("workIDs");       // per job; empty: none
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("listed");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("windows");
        QTest::addColumn<int>("reads");

        const QJsonValue accepted = rows({{"7300000000001", "审核中"}, {"7300000000002", "已上架"}});
        QTest::newRow("all accepted: booked") << QStringList{"7300000000001", "7300000000002"} << "/creator/music/finished/ugc" << accepted
                                              << true << 1 << 1;
        // Missing or repeated work IDs are found in the batch itself, so the check ends before any
        // window is opened.
        QTest::newRow("one without a work ID") << QStringList{"7300000000001", ""} << "/creator/music/finished/ugc" << accepted << false << 0 << 0;
        QTest::newRow("the same work ID twice") << QStringList{"7300000000001", "7300000000001"} << "/creator/music/finished/ugc" << accepted
                                                << false << 0 << 0;
        // The first work would pass, but 待授权 on the second keeps the batch unbooked. All ten reads
        // happen in the one window.
        QTest::newRow("one still 待授权: ten attempts")
            << QStringList{"7300000000001", "7300000000002"} << "/creator/music/finished/ugc"
            << rows({{"7300000000001", "审核中"}, {"7300000000002", "待授权"}}) << false << 1 << 10;
        // Three rows come back for two works. The repeated ID is refused although both of its rows
        // say 已上架, since a work has to be listed exactly once.
        QTest::newRow("listed twice")
            << QStringList{"7300000000001", "7300000000002"} << "/creator/music/finished/ugc"
            << rows({{"7300000000001", "审核中"}, {"7300000000002", "已上架"}, {"7300000000002", "已上架"}}) << false << 1 << 10;
        // Both needed rows are present and accepted; a single bare text among them makes the whole
        // list unusable.
        QJsonArray mixed = accepted.toArray();
        mixed.append(QStringLiteral("7300000000003"));
        QTest::newRow("rows mixed with other values") << QStringList{"7300000000001", "7300000000002"} << "/creator/music/finished/ugc"
                                                      << QJsonValue(mixed) << false << 1 << 10;
        // The path has to match exactly. On a mismatch the list is not read even once, so correct
        // rows there have no effect.
        QTest::newRow("a trailing slash is not the works page")
            << QStringList{"7300000000001", "7300000000002"} << "/creator/music/finished/ugc/" << accepted << false << 1 << 0;
        QTest::newRow("a login page") << QStringList{"7300000000001", "7300000000002"} << "/passport/login" << accepted << false << 1 << 0;
    }

    void receipts()
    {
        QFETCH(QStringList, workIDs);
        QFETCH(QString, path);
        QFETCH(QJsonValue, listed);
        QFETCH(bool, result);
        QFETCH(int, windows);
        QFETCH(int, reads);
        UploadFixture f;
        FanqieUploadJobList batch{songJob(f, "rec-1", 0, "等待授权"), songJob(f, "rec-2", 0, "等待授权")};
        // An empty entry leaves the ID unset instead of storing an empty text. Each table row must
        // give exactly two entries, one per job.
        for (int i = 0; i < 2; ++i)
            if (!workIDs.at(i).isEmpty())
                batch[i].officialWorkID = workIDs.at(i);
        f.seed(batch);
        // Stored beforehand so the failing rows can prove that the receipts stay pending and the
        // successful one that they become confirmed.
        f.manager->saveReceipts({{batch[0].id, QStringLiteral("pending")}, {batch[1].id, QStringLiteral("pending")}});
        showWorksRows(f, path, listed);
        bool done = false, ok = false;
        readWorksList(f.manager.get(), batch, &done, &ok);
        // Keeps the event loop turning, which the asynchronous check needs in order to finish.
        QTRY_VERIFY(done);
        QCOMPARE(ok, result);
        QCOMPARE(f.session->openedPages.size(), windows);
        // Opened and closed windows are compared with the same number, so a check that fails must
        // still close what it opened.
        QCOMPARE(f.session->closedUploadPages, windows);
        QCOMPARE(f.session->scripts.count(queuescripts::script(QStringLiteral("works-rows"))), reads);
        // The path column supplies the expectation: landing on /passport/login marks the account
        // as needing a login, while the other wrong page does not.
        QCOMPARE(f.manager->chromeLoginRequiredAccounts().contains(UploadFixture::account), path.contains(u"login"));
        const FanqieUploadJobList stored = f.onDisk();
        const QMap<QString, QString> receipts = f.manager->submissionReceipts();
        // All or nothing: with one work at 审核中 and the other at 待授权, even the accepted one keeps
        // its old state and its pending receipt.
        if (!result) {
            QCOMPARE(stored, batch);
            QCOMPARE(receipts.value(batch[0].id), QStringLiteral("pending"));
            return;
        }
        // Reached by the successful row alone, which opened one window, so the list has a first
        // entry.
        QCOMPARE(f.session->openedPages.first(), QUrl(worksPage));
        QCOMPARE(stored[0].state, QStringLiteral("审核中"));
        QCOMPARE(stored[1].state, QStringLiteral("已上架"));
        // Each job takes its own state from the site, but the release mark, the source text and
        // the confirmed receipt are the same for 审核中 and 已上架.
        for (const FanqieUploadJob &j : stored) {
            QCOMPARE(j.releaseMark, std::optional<QString>(FanqieUploadJob::releasedMark));
            QCOMPARE(j.statusSource, std::optional<QString>(QStringLiteral("番茄官网作品 ID 自动核对")));
            QCOMPARE(receipts.value(j.id), QStringLiteral("confirmed"));
        }
    }

    // A work ID has to be unique within an account, also against jobs outside the batch. The first
    // half puts the duplicate on the same account and no window opens; the second puts it on
    // another account and the check goes on to the browser.
    void aWorkIDAnotherJobOfTheAccountCarriesBooksNothing()
    {
        UploadFixture f;
        FanqieUploadJob job = songJob(f, "rec-1", 0, "等待授权");
        job.officialWorkID = QStringLiteral("7300000000001");
        FanqieUploadJob sameAccount = songJob(f, "rec-2", 0, "已上架");
        sameAccount.officialWorkID = job.officialWorkID;
        FanqieUploadJob otherAccount = sameAccount;
        otherAccount.id = QStringLiteral("elsewhere");
        otherAccount.accountID = QStringLiteral("other-account");
        f.seed({job, sameAccount});
        // ok starts as true, so the later false must have been written by the check.
        bool done = false, ok = true;
        readWorksList(f.manager.get(), {job}, &done, &ok);
        QTRY_VERIFY(done);
        QVERIFY(!ok);
        QVERIFY(f.session->openedPages.isEmpty());
        f.seed({job, otherAccount});
        // Without this reset the wait below would succeed at once on the first check's result.
        done = false;
        f.page = [](const QString &s) -> std::optional<QJsonValue> {
            return s == u"location.pathname" ? std::optional<QJsonValue>(QJsonValue(QStringLiteral("/elsewhere"))) : std::nullopt;
        };
        readWorksList(f.manager.get(), {job}, &done, &ok);
        QTRY_VERIFY(done);
        QCOMPARE(f.session->openedPages.size(), 1); // the other account's work does not matter
    }

    // A cancel while the check waits for the next attempt ends it there: the window closes, nothing
    // is booked and no further read is made.
    void aCancelDuringTheWaitClosesTheWindow()
    {
        UploadFixture f;
        // With idle advance off, the pause between attempts stays pending, and the cancel is
        // certain to land inside it.
        f.clock.setIdleAdvance(false);
        FanqieUploadJobList batch{songJob(f, "rec-1", 0, "等待授权"), songJob(f, "rec-2", 0, "等待授权")};
        batch[0].officialWorkID = QStringLiteral("7300000000001");
        batch[1].officialWorkID = QStringLiteral("7300000000002");
        f.seed(batch);
        f.manager->saveReceipts({{batch[0].id, QStringLiteral("pending")}, {batch[1].id, QStringLiteral("pending")}});
        showWorksRows(f, QStringLiteral("/creator/music/finished/ugc"), rows({{"7300000000001", "审核中"}, {"7300000000002", "待授权"}}));
        const CancelToken token = CancelToken::create();
        bool done = false, cancelled = false;
        // Kept in a named variable because a coroutine lambda reaches its captures through the
        // closure object, which has to outlive every suspension.
        auto check = [&]() -> QCoro::Task<> {
            try {
                co_await f.manager->recoverOfficialReceipts(batch, token);
            } catch (const CancelledError &) {
                // Tells a cancelled check from one that merely ended without booking; done is set
                // after either.
                cancelled = true;
            }
            done = true;
        };
        // Started without being awaited, so the test can act while the check is suspended.
        check();
        QTRY_COMPARE(f.clock.pendingSleeps(), 1); // the pause before the second attempt
        QCOMPARE(f.session->scripts.count(queuescripts::script(QStringLiteral("works-rows"))), 1);
        // The window stays open across the pause, ready for the next attempt; only the cancel
        // closes it.
        QCOMPARE(f.session->closedUploadPages, 0);
        token.cancel();
        QTRY_VERIFY(done);
        QVERIFY(cancelled);
        QCOMPARE(f.session->openedPages.size(), 1);
        QCOMPARE(f.session->closedUploadPages, 1);
        QCOMPARE(f.session->scripts.count(queuescripts::script(QStringLiteral("works-rows"))), 1);
        QCOMPARE(f.onDisk(), batch);
        QCOMPARE(f.manager->submissionReceipts().value(batch[1].id), QStringLiteral("pending"));
    }

    void visibleRows_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("state"); // of the bound job after the read

        const QString refused = QStringLiteral("请先打开 Chrome 官网成品发行列表");
        // Four works are listed but two counted: the third belongs to a job of another account and
        // the fourth to no job at all.
        QTest::newRow("the works page") << "/creator/music/finished/ugc" << worksPage
                                        << "已核对当前网页 2 首；未显示的作品保持原状态，可搜索作品或翻页后继续核对" << "等待授权";
        QTest::newRow("with a trailing slash") << "/creator/music/finished/ugc/" << worksPage << refused << "待上传";
        QTest::newRow("the upload page") << "/creator/music/finished/ugc/uploadProduct" << worksPage << refused << "待上传";
        // The path is the right one, so this row is refused by the address alone: the port has to
        // agree too.
        QTest::newRow("a copy on another port") << "/creator/music/finished/ugc" << "https://www.fanqie.test:9443/creator/music/finished/ugc"
                                                << refused << "待上传";
    }

    void visibleRows()
    {
        QFETCH(QString, path);
        QFETCH(QString, href);
        QFETCH(QString, message);
        QFETCH(QString, state);
        UploadFixture f;
        FanqieUploadJob bound = songJob(f, "rec-1", 0, "待上传");
        bound.officialWorkID = QStringLiteral("730000000000123");
        FanqieUploadJob listed = songJob(f, "rec-2", 0, "等待授权");
        listed.officialWorkID = QStringLiteral("7300000000002");
        // Its work ID is on the page as 已上架, yet it must stay 待上传, because the page is read for
        // the fixture's account only.
        FanqieUploadJob elsewhere = songJob(f, "rec-3", 0, "待上传");
        elsewhere.accountID = QStringLiteral("other-account");
        elsewhere.officialWorkID = QStringLiteral("7300000000003");
        f.seed({bound, listed, elsewhere});
        showWorksRows(f, path, rows({{"730000000000123", "待授权"}, {"7300000000002", "已上架"}, {"7300000000003", "已上架"}, {"7399999999999", "审核中"}}), href);
        f.manager->syncVisibleOfficialWorks();
        // The flag has to be up as soon as the first call returns. The second call relies on that
        // to do nothing, and the single page-path script counted below confirms it.
        QVERIFY(f.manager->checkingOfficialStatus());
        f.manager->syncVisibleOfficialWorks(); // a second quick call makes no second read
        QTRY_VERIFY(!f.manager->checkingOfficialStatus());
        QCOMPARE(f.manager->message(), message);
        QCOMPARE(f.session->scripts.count(queuescripts::script(QStringLiteral("page-path"))), 1);
        QCOMPARE(f.onDisk(bound.id)->state, state);
        QCOMPARE(f.onDisk(elsewhere.id)->state, QStringLiteral("待上传"));
        // The expected state doubles as the sign that the page was accepted; after a refusal these
        // two values are not looked at.
        if (state == u"等待授权") {
            QCOMPARE(f.onDisk(listed.id)->state, QStringLiteral("已上架"));
            QCOMPARE(f.onDisk(bound.id)->statusSource, std::optional<QString>(QStringLiteral("番茄官网可见作品列表")));
        }
    }

    // Only the site's own state words are applied, and only from a list of objects of texts: any
    // other list is read as empty.
    void onlyTheSitesStatesFromAListOfTextRows_data()
    {
        QTest::addColumn<QJsonValue>("listed");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("applied");
        const QJsonObject row{{QStringLiteral("id"), QStringLiteral("7300000000002")}, {QStringLiteral("state"), QStringLiteral("已上架")}};
        QTest::newRow("a site state") << QJsonValue(QJsonArray{row}) << "已上架" << 1;
        QTest::newRow("待授权 maps to 等待授权") << rows({{"7300000000002", "待授权"}}) << "等待授权" << 1;
        // 待上传 is a valid job state but not a word of the site, so it is ignored and nothing is
        // counted.
        QTest::newRow("one of our own states") << rows({{"7300000000002", "待上传"}}) << "未通过" << 0;
        QTest::newRow("markup") << rows({{"7300000000002", "<img src=x onerror=alert(1)>"}}) << "未通过" << 0;
        // State words are compared exactly, without trimming: one leading space is enough to lose
        // the match.
        QTest::newRow("a state with more around it") << rows({{"7300000000002", " 已上架"}}) << "未通过" << 0;
        QTest::newRow("rows mixed with other values") << QJsonValue(QJsonArray{row, 5}) << "未通过" << 0;
        // The id and state are correct here; an extra member that is not a text spoils the row and
        // with it the list.
        QJsonObject withNumber = row;
        withNumber.insert(QStringLiteral("page"), 1);
        QTest::newRow("a row with a number in it") << QJsonValue(QJsonArray{withNumber}) << "未通过" << 0;
    }
    void onlyTheSitesStatesFromAListOfTextRows()
    {
        QFETCH(QJsonValue, listed);
        QFETCH(QString, state);
        QFETCH(int, applied);
        UploadFixture f;
        // No row lists 未通过 as the site's state, so a job still holding it shows that nothing was
        // applied.
        FanqieUploadJob job = songJob(f, "rec-1", 0, "未通过");
        job.officialWorkID = QStringLiteral("7300000000002");
        f.seed({job});
        showWorksRows(f, QStringLiteral("/creator/music/finished/ugc"), listed);
        f.manager->syncVisibleOfficialWorks();
        QTRY_VERIFY(!f.manager->checkingOfficialStatus());
        // The number counts applied rows and not listed ones, so an ignored row ends with the
        // ordinary message and 0.
        QCOMPARE(f.manager->message(), QStringLiteral("已核对当前网页 %1 首；未显示的作品保持原状态，可搜索作品或翻页后继续核对").arg(applied));
        QCOMPARE(f.manager->jobStore().find(job.id)->state, state);
    }

    void aFailedReadChangesNothing()
    {
        UploadFixture f;
        // Throws for whichever script comes first, so the read fails at its first step. The
        // working flag must still drop, or the wait below runs out, and the failure's own text
        // follows the fixed prefix.
        f.page = [](const QString &) -> std::optional<QJsonValue> { throw ChromeSessionFailure::ofMessage(QStringLiteral("无法连接")); };
        f.manager->syncVisibleOfficialWorks();
        QTRY_VERIFY(!f.manager->checkingOfficialStatus());
        QCOMPARE(f.manager->message(), QStringLiteral("官网状态读取失败：无法连接"));
    }
};

QTEST_GUILESS_MAIN(TestOfficialWorks)
#include "tst_officialworks.moc"
