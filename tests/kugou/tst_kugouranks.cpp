#include "KugouPageFixture.h"
#include "base/Clock.h"

#include <QRegularExpression>

using namespace hv;
using namespace hv::test;

namespace {
const QString rankListKey = QStringLiteral("GET /ocean/v6/rank/list");
const QString rankSongKey = QStringLiteral("GET /ocean/v6/rank/song");

// A missing or non-numeric parameter reads as 0, which matches none of the rank ids or page
// numbers the tests compare with.
qint64 rankOf(const StandinRequest &r) { return KugouStandin::paramsOf(r).value(QStringLiteral("rankid")).toLongLong(); }
qint64 pageOf(const StandinRequest &r) { return KugouStandin::paramsOf(r).value(QStringLiteral("page")).toLongLong(); }

// The total is passed apart from the songs, so a test can announce more songs than the page holds,
// as in an empty page with a total of 250.
QJsonObject songPage(const QJsonArray &info, qint64 total)
{
    return QJsonObject{{QStringLiteral("status"), 1},
                       {QStringLiteral("data"), QJsonObject{{QStringLiteral("info"), info}, {QStringLiteral("total"), total}}}};
}
} // namespace

class TestKugouRanks : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;
    // Declared after home, so it is destroyed before it, the same order that cleanup uses.
    std::unique_ptr<KugouStandin> kugou;

    // Seven ranks, nested the way the service nests them: 1 (250 songs) with 2 and 3 below it, a
    // group node without an id holding 4 and 5, then 6 and 7. All but rank 1 answer slowly.
    void serveSevenRanks()
    {
        // Read in pre-order this gives the ids 1 to 7 in rising order. The group check in
        // sevenRanksLoadThreeAtATime derives a rank's group from its id, so ids and tree order
        // have to stay in step.
        kugou->rankTree = QJsonArray{
            rankNode(1, QStringLiteral("榜1"), {rankNode(2, QStringLiteral("榜2")), rankNode(3, QStringLiteral("榜3"))}),
            QJsonObject{{QStringLiteral("rankname"), QStringLiteral("分组")},
                        {QStringLiteral("list"), QJsonArray{rankNode(4, QStringLiteral("榜4")), rankNode(5, QStringLiteral("榜5"))}}},
            rankNode(6, QStringLiteral("榜6")), rankNode(7, QStringLiteral("榜7"))};
        // 250 songs make three pages of 100, 100 and 50, the smallest mix that shows a full page,
        // a following one and a partly filled last one.
        kugou->rankSongs[1] = rankSongs(250, QStringLiteral("a"));
        for (qint64 id = 2; id <= 7; ++id) {
            kugou->rankSongs[id] = rankSongs(5, QStringLiteral("r%1-").arg(id));
            // The delay keeps the requests of one group open long enough to overlap; without it
            // each could be answered before the next arrives and the lower bound on maxInFlight
            // would depend on luck.
            kugou->rankSongDelayMs[id] = 80;
        }
    }

private slots:
    // Runs before every row of a data-driven test too, so no row sees the ranks, scripted answers
    // or recorded requests of the row before.
    void init()
    {
        home = std::make_unique<IsolatedHome>();
        forgetKugouSession();
        kugou = std::make_unique<KugouStandin>(testLoginSalt, testRankSalt);
        configureKugou(*kugou);
    }
    void cleanup()
    {
        kugou.reset();
        home.reset();
    }

    void rankTreeIsWalkedInPreOrder_data()
    {
        QTest::addColumn<QJsonArray>("tree");
        QTest::addColumn<QString>("expected"); // "id:name" joined with ","
        QTest::newRow("nested") << QJsonArray{rankNode(1, QStringLiteral("a"), {rankNode(2, QStringLiteral("b"))}),
                                              rankNode(3, QStringLiteral("c"))}
                                << "1:a,2:b,3:c";
        // Rank 5 is met below rank 1 before the top-level node with the same id is reached, so the
        // name "first" stays and the later node adds nothing.
        QTest::newRow("first occurrence wins")
            << QJsonArray{rankNode(1, QStringLiteral("a"), {rankNode(5, QStringLiteral("first"))}),
                          rankNode(5, QStringLiteral("second"))}
            << "1:a,5:first";
        // A leading zero or plus sign is accepted, so "0042" becomes 42 and "+7" becomes 7. A
        // leading space or a trailing letter makes the id unusable, and the node is left out
        // instead of being read in part as 8 or 9.
        QTest::newRow("ids given as text")
            << QJsonArray{rankNode(QStringLiteral("0042"), QStringLiteral("x")), rankNode(QStringLiteral("+7"), QStringLiteral("y")),
                          rankNode(QStringLiteral(" 8"), QStringLiteral("spaced")), rankNode(QStringLiteral("9a"), QStringLiteral("z"))}
            << "42:x,7:y";
        // Negative, zero, non-numeric and fractional ids yield no rank of their own, yet the first
        // three nodes have children that must still appear.
        QTest::newRow("unusable ids still walk their children")
            << QJsonArray{rankNode(QStringLiteral("-5"), QStringLiteral("neg"), {rankNode(11, QStringLiteral("k1"))}),
                          rankNode(0, QStringLiteral("zero"), {rankNode(12, QStringLiteral("k2"))}),
                          rankNode(QStringLiteral("abc"), QStringLiteral("text"), {rankNode(13, QStringLiteral("k3"))}),
                          rankNode(2.5, QStringLiteral("fraction"))}
            << "11:k1,12:k2,13:k3";
        // An empty string counts as a name and gives "1:" with nothing after the colon. Node 2 has
        // no rankname and node 3 has a number there, so both are dropped.
        QTest::newRow("empty name taken, missing name not")
            << QJsonArray{rankNode(1, QString()), QJsonObject{{QStringLiteral("rankid"), 2}},
                          QJsonObject{{QStringLiteral("rankid"), 3}, {QStringLiteral("rankname"), 3}}}
            << "1:";
        // The number 3 beside rank 2 rules out the whole array, so rank 2 is not listed although
        // its own node is well formed.
        QTest::newRow("a list holding a non-object is not walked")
            << QJsonArray{QJsonObject{{QStringLiteral("rankid"), 1},
                                      {QStringLiteral("rankname"), QStringLiteral("a")},
                                      {QStringLiteral("mixed"), QJsonArray{rankNode(2, QStringLiteral("b")), 3}}}}
            << "1:a";
    }
    void rankTreeIsWalkedInPreOrder()
    {
        // rankTree is a static function on plain JSON objects, so this test needs neither a login
        // nor a model.
        QFETCH(QJsonArray, tree);
        QFETCH(QString, expected);
        QList<QJsonObject> nodes;
        for (const QJsonValue &v : tree)
            nodes.append(v.toObject());
        // Joining id and name into one text lets a single comparison cover order, ids, names and
        // the number of ranks.
        QStringList got;
        for (const ReferenceRank &r : AppModel::rankTree(nodes))
            got.append(QStringLiteral("%1:%2").arg(r.id).arg(r.name));
        QCOMPARE(got.join(u','), expected);
    }

    void sevenRanksLoadThreeAtATime_data()
    {
        QTest::addColumn<bool>("oneFails");
        QTest::addColumn<QString>("finalText");
        QTest::newRow("all succeed") << false << "全部榜单 7/7 已缓存";
        // Failed ranks are not part of the first number: 6 cached and 1 unavailable add up to the
        // 7 ranks listed.
        QTest::newRow("one fails") << true << "全部榜单 6/7 已缓存 · 1 个暂时不可用";
    }
    void sevenRanksLoadThreeAtATime()
    {
        QFETCH(bool, oneFails);
        QFETCH(QString, finalText);
        serveSevenRanks();
        if (oneFails)
            kugou->rankSongs.remove(5); // the service answers that rank with a failed status
        // The login has to be stored before the model exists, because the model begins loading
        // without being asked.
        storeLogin(*kugou);

        AppModel model;
        // The log records changes from here on and is still expected to hold the starting text, so
        // the model must not announce it before its constructor has returned.
        TextLog messages(model, &AppModel::rankLoadMessageChanged, &AppModel::rankLoadMessage);
        QTRY_COMPARE(model.rankLoadMessage(), finalText);
        // Waited for separately from the text, so the test assumes no order between the final text
        // and the flag going down.
        QTRY_VERIFY(!model.rankLoading());

        // One starting text plus one for each of the seven ranks. The check also guards the
        // indexing below, as a mismatch ends the test here.
        QCOMPARE(messages.values.size(), 8);
        QCOMPARE(messages.values.first(), QStringLiteral("正在自动读取全部榜单…"));
        // one text per finished rank, counting the finished ones whatever their order
        static const QRegularExpression progress(QStringLiteral("^全部榜单 (\\d+)/7 已缓存(?: · (\\d+) 个暂时不可用)?$"));
        // Starts at 1 to step over the starting text at index 0.
        for (int done = 1; done <= 7; ++done) {
            const QRegularExpressionMatch m = progress.match(messages.values[done]);
            QVERIFY2(m.hasMatch(), qPrintable(messages.values[done]));
            // Without a failure the second group captures nothing and converts to 0. With one
            // failure the last text gives 6 + 1 = 7, so the sum is the number of finished ranks in
            // both rows.
            QCOMPARE(m.captured(1).toInt() + m.captured(2).toInt(), done);
        }
        QCOMPARE(messages.values.last(), finalText);

        QList<qint64> ids;
        for (const ReferenceRank &r : model.referenceRanks())
            ids.append(r.id);
        QCOMPARE(ids, QList<qint64>({1, 2, 3, 4, 5, 6, 7}));
        // Index 3 is rank 4, the first child of the group node, which shows that a node without an
        // id takes no place in the list.
        QCOMPARE(model.referenceRanks()[3].name, QStringLiteral("榜4"));
        QCOMPARE(model.rankCache().size(), oneFails ? 6 : 7);
        // A failed rank has no entry at all, so it can be told from a rank that was read and is
        // empty.
        QCOMPARE(model.rankCache().contains(5), !oneFails);
        QCOMPARE(model.rankCache().value(1).size(), 250);

        // groups of 3, 3 and 1, one after another: no request of a later group before the last of an earlier one
        const QList<StandinRequest> pages = kugou->received(rankSongKey);
        int group = 0;
        for (const StandinRequest &r : pages) {
            // Ids 1 to 3 give group 0, ids 4 to 6 give 1 and id 7 gives 2; rank 5, for instance,
            // is (5 - 1) / 3 = 1. Within a group the order is free, since only a falling group
            // number fails.
            const int g = int((rankOf(r) - 1) / 3);
            QVERIFY2(g >= group, "a rank of a later group was asked for before an earlier group finished");
            group = g;
        }
        QVERIFY(kugou->maxInFlight() <= 3);
        QVERIFY(kugou->maxInFlight() >= 2); // the ranks of a group do run side by side
        QCOMPARE(kugou->rejectedSignatures, 0);
        QList<qint64> rankOnePages;
        for (const StandinRequest &r : pages)
            if (rankOf(r) == 1)
                rankOnePages.append(pageOf(r));
        QCOMPARE(rankOnePages, QList<qint64>({1, 1, 2, 3})); // the live page, then the whole rank

        // the first rank is selected and shown from the cache
        QCOMPARE(model.selectedRank(), 1);
        QCOMPARE(model.rankPage(), 1);
        QCOMPARE(model.rankTotal(), 250);
        // The list holds one page of 100 songs while rankTotal keeps the 250 of the whole rank.
        QCOMPARE(model.references().size(), 100);
        QCOMPARE(model.referenceSource(), QStringLiteral("榜1"));
    }

    void selectionSurvivesOnlyWhenStillListed_data()
    {
        QTest::addColumn<qint64>("before");
        QTest::addColumn<qint64>("after");
        // Rank 6 is in the tree and stays selected; 99 is not, so the selection falls back to rank
        // 1, the first one listed.
        QTest::newRow("still listed") << qint64(6) << qint64(6);
        QTest::newRow("gone") << qint64(99) << qint64(1);
    }
    void selectionSurvivesOnlyWhenStillListed()
    {
        QFETCH(qint64, before);
        QFETCH(qint64, after);
        serveSevenRanks();
        storeLogin(*kugou);
        AppModel model;
        model.setSelectedRank(before); // chosen before the tree arrives
        // Page 4 is expected to go back to 1 in both rows, even when the selected rank itself is
        // kept.
        model.setRankPage(4);
        // Selection and page are compared right after the list fills, with no further wait, so the
        // model must have settled them by the time the ranks can be seen.
        QTRY_VERIFY(!model.referenceRanks().isEmpty());
        QCOMPARE(model.selectedRank(), after);
        QCOMPARE(model.rankPage(), 1);
        QTRY_VERIFY(!model.rankLoading());
        QCOMPARE(model.referenceSource(), QStringLiteral("榜%1").arg(after));
    }

    void cachedRankPagesAreClamped_data()
    {
        QTest::addColumn<qint64>("asked");
        QTest::addColumn<qint64>("shown");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        // With 250 songs at 100 a page the last page is 3, holding songs 201 to 250. Page 0 is
        // raised to 1 and page 9 lowered to 3, where the first song is number 2 * 100 + 1 = 201.
        QTest::newRow("page 0") << qint64(0) << qint64(1) << 100 << "歌1";
        QTest::newRow("page 2") << qint64(2) << qint64(2) << 100 << "歌101";
        QTest::newRow("last page") << qint64(3) << qint64(3) << 50 << "歌201";
        QTest::newRow("past the end") << qint64(9) << qint64(3) << 50 << "歌201";
    }
    void cachedRankPagesAreClamped()
    {
        QFETCH(qint64, asked);
        QFETCH(qint64, shown);
        QFETCH(int, count);
        QFETCH(QString, first);
        serveSevenRanks();
        storeLogin(*kugou);
        AppModel model;
        // The cache size is part of the condition so that a loading flag that is not yet raised
        // cannot pass for a finished loading.
        QTRY_VERIFY(!model.rankLoading() && model.rankCache().size() == 7);
        const qsizetype sent = kugou->requests().size();

        model.setRankPage(asked);
        // The checks follow without a wait: a cached page has to be on show, with the page number
        // corrected, when this call returns.
        model.loadRankSongs();
        QCOMPARE(model.rankPage(), shown);
        QCOMPARE(model.rankTotal(), 250);
        QCOMPARE(model.references().size(), count);
        QCOMPARE(model.references().first().title, first);
        QCOMPARE(kugou->requests().size(), sent); // paging a cached rank costs no request
    }

    void emptyTreeSaysSo()
    {
        // No ranks are served here, so the tree comes back without a usable one and the selection
        // stays at 0, the value for no rank.
        storeLogin(*kugou);
        AppModel model;
        QTRY_COMPARE(model.rankLoadMessage(), QStringLiteral("暂未返回可用榜单，请刷新重试"));
        QTRY_VERIFY(!model.rankLoading());
        QCOMPARE(model.selectedRank(), 0);
        QVERIFY(kugou->received(rankSongKey).isEmpty()); // no rank selected: no page request either
    }

    void refreshKeepsWhatItHadOnFailure()
    {
        serveSevenRanks();
        storeLogin(*kugou);
        AppModel model;
        QTRY_VERIFY(!model.rankLoading() && model.rankCache().size() == 7);
        const QList<ReferenceSong> rankTwo = model.rankCache().value(2);

        // a rank that fails in a new loading keeps its earlier entry; a second refresh meanwhile does nothing
        kugou->rankSongs.remove(2);
        model.loadReferenceRanks();
        // The flag has to be up as soon as the call returns, because it is what the second call
        // runs into.
        QVERIFY(model.rankLoading());
        model.loadReferenceRanks();
        // The text counts this loading's own results, so it says 6 of 7 although the cache still
        // holds all seven ranks.
        QTRY_COMPARE(model.rankLoadMessage(), QStringLiteral("全部榜单 6/7 已缓存 · 1 个暂时不可用"));
        QTRY_VERIFY(!model.rankLoading());
        // One request from the model's start and one from the refresh; the call made while loading
        // added none.
        QCOMPARE(kugou->received(rankListKey).size(), 2);
        QCOMPARE(model.rankCache().value(2), rankTwo);

        // a tree that cannot be read keeps the list and the cache
        kugou->script(rankListKey, StandinReply::json(QJsonObject{{QStringLiteral("status"), 0}}));
        model.loadReferenceRanks();
        QTRY_COMPARE(model.rankLoadMessage(), QStringLiteral("酷狗榜单暂时不可用"));
        QTRY_VERIFY(!model.rankLoading());
        QCOMPARE(model.referenceRanks().size(), 7);
        QCOMPARE(model.rankCache().size(), 7);
    }

    void logoutDuringLoadingDropsTheLaterResults()
    {
        serveSevenRanks();
        // Slows rank 1 as well, so that the loading is still far from done when its first result
        // comes in.
        for (qint64 id = 1; id <= 7; ++id)
            kugou->rankSongDelayMs[id] = 300;
        storeLogin(*kugou);
        AppModel model;
        // The starting text does not begin this way, so a match means that at least one rank has
        // finished and the logout falls into the middle of the loading.
        QTRY_VERIFY(model.rankLoadMessage().startsWith(QStringLiteral("全部榜单 ")));

        QVERIFY(!await(model.logoutKugou()).error);
        // The logout itself ends the loading state; it does not wait for the requests still open.
        QVERIFY(!model.rankLoading());
        const QString shown = model.rankLoadMessage();
        // Attached only after the logout, so any text it catches would come from the abandoned
        // loading.
        TextLog messages(model, &AppModel::rankLoadMessageChanged, &AppModel::rankLoadMessage);
        // Late answers must have arrived before the checks below can prove that they were dropped.
        QTRY_COMPARE_WITH_TIMEOUT(kugou->inFlight(), 0, 10000);
        QVERIFY(settle()); // anything the loading would still do has been answered

        QVERIFY(messages.values.isEmpty());
        QCOMPARE(model.rankLoadMessage(), shown);
        QVERIFY(model.rankCache().isEmpty());
        QVERIFY(model.referenceRanks().isEmpty());
        QVERIFY(!model.rankLoading());
        // How many earlier ranks were asked for depends on timing. Rank 7 is alone in the last
        // group, so a request for it would mean that the loading had moved on.
        for (const StandinRequest &r : kugou->received(rankSongKey))
            QVERIFY2(rankOf(r) != 7, "the last group started after the logout");
    }

    void wholeRankIsFetchedPageByPage_data()
    {
        QTest::addColumn<int>("songs");
        QTest::addColumn<int>("badHashes");   // items at the start of page 1 without a usable hash
        QTest::addColumn<int>("duplicateOf"); // song 101 repeats this song number (0: none)
        QTest::addColumn<int>("expected");
        QTest::addColumn<QList<qint64>>("pages");
        QTest::newRow("250 songs") << 250 << 0 << 0 << 250 << QList<qint64>{1, 2, 3};
        // The announced total is reached with page 1, so no second request is sent to find out
        // that nothing follows.
        QTest::newRow("exactly one page") << 100 << 0 << 0 << 100 << QList<qint64>{1};
        QTest::newRow("empty rank") << 0 << 0 << 0 << 0 << QList<qint64>{1};
        // Page 1 yields 90 usable songs out of 100 and page 2 the other 20, 110 in all. Paging has
        // to go by the items received, not by the usable ones.
        QTest::newRow("unusable items do not stop paging") << 120 << 10 << 0 << 110 << QList<qint64>{1, 2};
        // Item 101 is a copy of song 1 and opens page 2, so that page adds 49 songs to the first
        // 100.
        QTest::newRow("a song on two pages is listed once") << 150 << 0 << 1 << 149 << QList<qint64>{1, 2};
    }
    void wholeRankIsFetchedPageByPage()
    {
        QFETCH(int, songs);
        QFETCH(int, badHashes);
        QFETCH(int, duplicateOf);
        QFETCH(int, expected);
        QFETCH(QList<qint64>, pages);
        QList<QJsonObject> items = rankSongs(songs, QStringLiteral("x"));
        for (int i = 0; i < badHashes; ++i)
            items[i][QStringLiteral("hash")] = QStringLiteral("short");
        // Index 100 is song 101, so a row that sets duplicateOf needs more than 100 songs; the
        // subtraction turns the song number into an index.
        if (duplicateOf > 0)
            items[100] = items[duplicateOf - 1];
        // Rank 42 is not in the tree, so the loading at the model's start leaves it alone and its
        // requests come from the fetch below.
        kugou->rankSongs[42] = items;
        storeLogin(*kugou);
        AppModel model;

        const auto fetched = await(model.fetchEntireRank(42));
        QVERIFY2(!fetched.error, qPrintable(errorOf(fetched.error)));
        QCOMPARE(fetched.value->size(), expected);
        QList<qint64> asked;
        for (const StandinRequest &r : kugou->received(rankSongKey))
            if (rankOf(r) == 42)
                asked.append(pageOf(r));
        QCOMPARE(asked, pages);
        if (expected > 0) {
            // Dropped items leave the numbering of the rest as it was: with 10 bad hashes the
            // first song listed is number 11.
            QCOMPARE(fetched.value->first().title, QStringLiteral("歌%1").arg(badHashes + 1));
            QCOMPARE(fetched.value->first().artist, QStringLiteral("歌手%1").arg(badHashes + 1));
        }
        QVERIFY(model.rankCache().isEmpty()); // the cache is not the fetch's business
    }

    // A huge announced total ends the paging by itself: at a page that adds no new song, or at the cap.
    void aHugeTotalStopsByItself_data()
    {
        QTest::addColumn<bool>("repeating");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("songs");
        // The second page holds only songs already known, which ends the fetch after two requests
        // as a success with the first 100 songs.
        QTest::newRow("the same page again and again") << true << 2 << 100;
        // With new songs on each page the fetch stops after 100 pages of 100 songs, far below the
        // announced total.
        QTest::newRow("new songs on every page") << false << 100 << 10000;
    }
    void aHugeTotalStopsByItself()
    {
        QFETCH(bool, repeating);
        QFETCH(int, requests);
        QFETCH(int, songs);
        storeLogin(*kugou);
        AppModel model;
        // Ten answers more than the 100 requests expected, so the paging ends by the client's own
        // rule and not because the answers ran out.
        for (int p = 0; p < 110; ++p) {
            QJsonArray page;
            // The prefix decides whether songs differ between pages: a fixed "x" repeats the same
            // hundred, while "p0-", "p1-" and so on make new ones.
            for (const QJsonObject &o : rankSongs(100, repeating ? QStringLiteral("x") : QStringLiteral("p%1-").arg(p)))
                page.append(o);
            // Both totals exceed a signed 32-bit integer, the smaller one, 2^31, by just one, so a
            // total narrowed on the way would change the result. They alternate to show that a
            // total that changes between pages does no harm.
            kugou->script(rankSongKey, StandinReply::json(songPage(page, p % 2 ? 1000000000000000LL : 2147483648LL)));
        }
        const auto fetched = await(model.fetchEntireRank(42), 120000);
        QVERIFY2(fetched.value, qPrintable(errorOf(fetched.error)));
        QCOMPARE(kugou->received(rankSongKey).size(), requests);
        QCOMPARE(fetched.value->size(), songs);
    }

    void shortPageFailsTheWholeRank()
    {
        storeLogin(*kugou);
        AppModel model;
        QJsonArray first;
        for (const QJsonObject &o : rankSongs(100, QStringLiteral("x")))
            first.append(o);
        // Scripted answers are used in the order they were added. The tree is empty, so the
        // model's own loading asks for no songs and both pages are left for the fetch.
        kugou->script(rankSongKey, StandinReply::json(songPage(first, 250)));
        kugou->script(rankSongKey, StandinReply::json(songPage({}, 250)));
        const auto fetched = await(model.fetchEntireRank(42));
        // An empty page while 150 songs are still owed is an error and the first 100 are not
        // handed out as the rank, unlike a full page of known songs, which ends the fetch
        // normally.
        QCOMPARE(errorOf(fetched.error), QStringLiteral("榜单歌曲未完整返回，请稍后重试"));
        QCOMPARE(kugou->received(rankSongKey).size(), 2);
    }

    void cancelledFetchSendsNothing()
    {
        storeLogin(*kugou);
        AppModel model;
        const CancelToken token = CancelToken::create();
        // Cancelled before the fetch begins, so the token has to be looked at ahead of the first
        // request. The result is an error, not an empty list that could be taken for an empty
        // rank.
        token.cancel();
        const auto fetched = await(model.fetchEntireRank(42, token));
        QVERIFY(fetched.error);
        QVERIFY(kugou->received(rankSongKey).isEmpty());
    }
};

// Runs the tests on a QCoreApplication, with no GUI needed. The moc include has to follow because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestKugouRanks)
#include "tst_kugouranks.moc"
