/*
 * Feeds scripted browser answers to the manager's musician collection and checks what ends up in
 * the selected account. A collection uses three answers in turn: the page address, the result as
 * JSON text, and the address again. The account changes only if both addresses belong to the
 * configured site and the result is complete; otherwise the stored musicians stay. Tests call
 * startWith(), queue answers on the session of account A and then run collect(), which waits for
 * the end.
 */
#include "ReleaseFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

namespace {
// Its host is a sub-domain of the one init() configures, so this address passes the site check.
const QString artistPage = u"https://www.fanqie.test/creator/music/account/artist"_s;

// The value is a string of JSON, not an object, as the manager parses the text itself. An empty
// list of musicians also reports the user as not logged in.
QJsonValue result(const QJsonArray &musicians, bool complete = true, const QString &error = {}, int pages = 2)
{
    const QJsonObject o{{u"account"_s, u"番茄昵称"_s}, {u"loggedIn"_s, !musicians.isEmpty()},
                        {u"musicians"_s, musicians},  {u"total"_s, musicians.size()},
                        {u"pages"_s, pages},           {u"complete"_s, complete},
                        {u"error"_s, error}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QJsonObject musician(const QString &id, const QString &name, const QString &profile = {}, const QString &avatar = {})
{
    return {{u"id"_s, id}, {u"name"_s, name}, {u"profileURL"_s, profile}, {u"avatarURL"_s, avatar}};
}
} // namespace

class TestMusicianCollection : public QObject
{
    Q_OBJECT
    std::unique_ptr<ReleaseFixture> fx;
    std::unique_ptr<FanqieUploadManager> m;

    // B is stored beside A so that a test can switch accounts; A is selected, and its session gets
    // the answers.
    void startWith(const QList<FanqieMusician> &stored = {})
    {
        FanqieAccount a = account(u"A"_s);
        a.musicians = stored;
        fx->storeAccounts({a, account(u"B"_s, u"乙"_s)}, u"A"_s);
        m = fx->start();
    }
    void collect()
    {
        m->collectMusicianInfo();
        // The collection runs on through the event loop, so this keeps processing events until the
        // manager is no longer busy.
        QTRY_VERIFY(!m->isWorking());
        QVERIFY(!m->isCollectingMusicians());
    }

private slots:
    void init()
    {
        fx = std::make_unique<ReleaseFixture>();
        // Set before any test starts its manager, because the address checks compare against this
        // host.
        Settings().setString(u"fanqieSiteHost"_s, u"fanqie.test"_s);
    }
    void cleanup()
    {
        m.reset();
        fx.reset();
    }

    // Four musicians come in and two are kept: 123 is too short for an ID, and the last repeats
    // 1234567890, where the first entry wins. The musician added by hand is not in the result and
    // disappears.
    void completeResultReplacesTheMusicians()
    {
        startWith({{u"9999999999"_s, u"手动添加"_s, std::nullopt, std::nullopt}});
        FakeChromeSession &s = fx->session(u"A"_s);
        s.answer(artistPage);
        s.answer(result({musician(u"1234567890"_s, u"甲"_s, u"https://www.fanqie.test/music-author/1234567890"_s),
                         musician(u"123"_s, u"短号"_s),
                         musician(u"2222222222"_s, u"乙"_s, u"javascript:alert(1)"_s, u"https://img/2.png"_s),
                         musician(u"1234567890"_s, u"重复"_s)}));
        s.answer(artistPage);
        collect();
        QCOMPARE(m->message(), u"已完整采集 2 位音乐人（2 页），按完整 ID 去重。"_s);
        QCOMPARE(m->chromeLoginStatus(), u"已登录 · 番茄昵称"_s);
        QVERIFY(m->chromeConnected());
        const FanqieAccount stored = decodeFanqieAccounts(*fx->storedAccounts()).first();
        QCOMPARE(stored.portalName, u"番茄昵称"_s);
        // A link that isn't a web address is dropped without losing its musician and becomes
        // unset, while a link sent as empty text stays empty.
        QCOMPARE(*stored.musicians,
                 (QList<FanqieMusician>{{u"1234567890"_s, u"甲"_s, u"https://www.fanqie.test/music-author/1234567890"_s, u""_s},
                                        {u"2222222222"_s, u"乙"_s, std::nullopt, u"https://img/2.png"_s}}));
        QCOMPARE(m->musicianCandidates(), *stored.musicians);
        // The second script walks through all pages, so it has to be given more time than an
        // ordinary command.
        QVERIFY(s.timeouts.at(1) > ChromeSession::defaultCommandTimeout);
        QVERIFY(s.scripts.at(1).contains(u"/account/artist"_s));
    }

    void failuresKeepTheStoredMusicians_data()
    {
        QTest::addColumn<QList<QJsonValue>>("answers");
        QTest::addColumn<QString>("failure"); // a thrown evaluation when not empty
        QTest::addColumn<QString>("message");
        QTest::newRow("another site") << QList<QJsonValue>{u"https://www.other.test/creator/music/account/artist"_s} << ""
                                      << "请先在当前账号的番茄官方页面登录";
        // The text ends with the configured host, but no dot stands before it, so this is a
        // different domain and not a sub-domain.
        QTest::newRow("look-alike suffix") << QList<QJsonValue>{u"https://evilfanqie.test/x"_s} << "" << "请先在当前账号的番茄官方页面登录";
        QTest::newRow("site as a prefix") << QList<QJsonValue>{u"https://fanqie.test.evil.test/x"_s} << "" << "请先在当前账号的番茄官方页面登录";
        QTest::newRow("other scheme") << QList<QJsonValue>{u"http://www.fanqie.test/x"_s} << "" << "请先在当前账号的番茄官方页面登录";
        QTest::newRow("other port") << QList<QJsonValue>{u"https://www.fanqie.test:8443/x"_s} << "" << "请先在当前账号的番茄官方页面登录";
        QTest::newRow("no address") << QList<QJsonValue>{QJsonValue()} << "" << "请先在当前账号的番茄官方页面登录";
        // The result itself is good. It is dropped because the address read after the walk belongs
        // to another site.
        QTest::newRow("moved away during the walk")
            << QList<QJsonValue>{artistPage, result({musician(u"1234567890"_s, u"甲"_s)}), u"https://other.test/"_s} << ""
            << "请先在当前账号的番茄官方页面登录";
        QTest::newRow("incomplete") << QList<QJsonValue>{artistPage, result({}, false, u"切换下一页超时"_s), artistPage} << ""
                                    << "采集未完成：切换下一页超时；原有资料已保留。";
        QTest::newRow("incomplete without a reason")
            << QList<QJsonValue>{artistPage, QJsonValue(u"{\"complete\":false}"_s), artistPage} << ""
            << "采集未完成：请检查官网音乐人列表；原有资料已保留。";
        QTest::newRow("not JSON") << QList<QJsonValue>{artistPage, QJsonValue(u"{"_s), artistPage} << ""
                                  << "读取音乐人资料失败：unterminated object";
        // Valid JSON of the wrong shape raises no parse error, and the message remains the
        // progress text shown during the walk.
        QTest::newRow("not an object") << QList<QJsonValue>{artistPage, QJsonValue(u"[1]"_s), artistPage} << ""
                                       << "正在遍历官网音乐人分页…";
        // With no answers queued, the failure hits the first evaluation, the one that asks for the
        // address.
        QTest::newRow("thrown") << QList<QJsonValue>{} << "页面没有响应" << "读取音乐人资料失败：页面没有响应";
    }
    void failuresKeepTheStoredMusicians()
    {
        QFETCH(QList<QJsonValue>, answers);
        QFETCH(QString, failure);
        QFETCH(QString, message);
        const QList<FanqieMusician> stored{{u"9999999999"_s, u"旧"_s, std::nullopt, std::nullopt}};
        startWith(stored);
        // Compared as raw bytes, so any altered rewrite of the accounts shows up, not just changed
        // musicians.
        const QByteArray before = *fx->storedAccounts();
        FakeChromeSession &s = fx->session(u"A"_s);
        for (const QJsonValue &a : answers)
            s.answer(a);
        if (!failure.isEmpty())
            s.fail(failure);
        collect();
        QCOMPARE(m->message(), message);
        QCOMPARE(*fx->storedAccounts(), before);
        QCOMPARE(m->musicianCandidates(), stored);
        QCOMPARE(m->chromeLoginStatus(), u"尚未检查登录状态"_s);
    }

    void switchingAccountsDuringTheWalkDropsTheResult()
    {
        startWith();
        FakeChromeSession &s = fx->session(u"A"_s);
        s.answer(artistPage);
        FanqieUploadManager *manager = m.get();
        // This answer is a function, run when the manager asks for the result, so the switch
        // happens in the middle of the walk.
        s.answers << [manager] {
            // The busy guard keeps the account fixed; force the switch as another start would.
            manager->setIsWorking(false);
            manager->selectAccount(u"B"_s);
            manager->setIsWorking(true);
            return std::optional<QJsonValue>(result({musician(u"1234567890"_s, u"甲"_s)}));
        };
        s.answer(artistPage);
        const QByteArray before = *fx->storedAccounts();
        collect();
        // The musicians were read for A while B had become the selected account, so they are
        // stored for neither and not shown as candidates.
        QCOMPARE(*fx->storedAccounts(), before);
        QVERIFY(m->musicianCandidates().isEmpty());
    }

    void busyManagerStartsNothing()
    {
        startWith();
        m->setIsWorking(true);
        m->setMessage(u"忙"_s);
        m->collectMusicianInfo();
        QCOMPARE(m->message(), u"忙"_s);
        // No script reached the session, so the busy check comes before any contact with the
        // browser.
        QVERIFY(fx->session(u"A"_s).scripts.isEmpty());
    }

    // The site's artist id is ten or more ASCII digits: the whole text, nothing before or after it.
    void onlyWholeSiteIDsAreKept_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("kept");
        QTest::newRow("ten digits") << "1234567890" << true;
        QTest::newRow("nine digits") << "123456789" << false;
        // A pattern that ends in $ would accept this one, since $ also matches just before a final
        // line break.
        QTest::newRow("a final line break") << "1234567890\n" << false;
        QTest::newRow("a line break inside") << "12345\n67890" << false;
        QTest::newRow("full-width digits") << "１２３４５６７８９０" << false;
    }
    void onlyWholeSiteIDsAreKept()
    {
        QFETCH(QString, id);
        QFETCH(bool, kept);
        startWith();
        FakeChromeSession &s = fx->session(u"A"_s);
        s.answer(artistPage);
        // The second musician is valid in every row, which shows that a bad ID removes only its
        // own entry and does not void the result.
        s.answer(result({musician(id, u"甲"_s), musician(u"2222222222"_s, u"乙"_s)}));
        s.answer(artistPage);
        collect();
        QList<FanqieMusician> expected;
        if (kept)
            expected.append({id, u"甲"_s, u""_s, u""_s});
        expected.append({u"2222222222"_s, u"乙"_s, u""_s, u""_s});
        QCOMPARE(m->musicianCandidates(), expected);
    }

    void emptyNicknameKeepsThePortalName()
    {
        startWith();
        FakeChromeSession &s = fx->session(u"A"_s);
        s.answer(artistPage);
        // Built by hand because result() has a fixed nickname and this test needs an empty one.
        s.answer(QJsonValue(QString::fromUtf8(QJsonDocument(QJsonObject{
            {u"account"_s, u""_s}, {u"loggedIn"_s, true}, {u"complete"_s, true}, {u"pages"_s, 1},
            {u"musicians"_s, QJsonArray{musician(u"1234567890"_s, u"甲"_s)}}}).toJson())));
        s.answer(u"https://artist.fanqie.test/account/artist"_s); // a sub-domain passes
        collect();
        QCOMPARE(m->chromeLoginStatus(), u"已登录 · 已登录（昵称未获取）"_s);
        // The status line shows a placeholder for the missing nickname, but that text must not be
        // kept as the portal name.
        QCOMPARE(m->portalAccountName(), QString());
        QCOMPARE(m->message(), u"已完整采集 1 位音乐人（1 页），按完整 ID 去重。"_s);
    }
};

QTEST_GUILESS_MAIN(TestMusicianCollection)
#include "tst_musiciancollection.moc"
