#include "../creative/CreativeFixture.h"

using namespace hv;
using namespace hv::test;

namespace {
const QString searchKey = QStringLiteral("GET /api/v3/search/song");

QJsonObject searchSong(const QString &hash, const QString &title, const QString &singer)
{
    return QJsonObject{{QStringLiteral("hash"), hash}, {QStringLiteral("songname"), title}, {QStringLiteral("singername"), singer}};
}
// The default of 32 characters makes a hash the client accepts; a length of 31 makes one whose
// song is left out of the results.
QString hashOf(QChar c, int length = 32) { return QString(length, c); }

// The delay matters only in combination with the clock: once idle advance is off, an answer with a
// delay is held until the test moves the time on.
StandinReply searchAnswer(const QList<QJsonObject> &songs, int delayMs = 0)
{
    QJsonArray info;
    for (const QJsonObject &s : songs)
        info.append(s);
    StandinReply r = StandinReply::json(
        QJsonObject{{QStringLiteral("status"), 1}, {QStringLiteral("data"), QJsonObject{{QStringLiteral("info"), info}}}});
    r.delayMs = delayMs;
    return r;
}

// The total is independent of the songs given, so 7 songs can come with a total of 250 and the
// model's rankTotal can be told from the length of its list.
StandinReply rankPageAnswer(const QList<QJsonObject> &songs, qint64 total, int delayMs = 0)
{
    QJsonArray info;
    for (const QJsonObject &s : songs)
        info.append(s);
    StandinReply r = StandinReply::json(QJsonObject{
        {QStringLiteral("status"), 1},
        {QStringLiteral("data"), QJsonObject{{QStringLiteral("info"), info}, {QStringLiteral("total"), total}}}});
    r.delayMs = delayMs;
    return r;
}
} // namespace

class TestKugouReferences : public QObject
{
    Q_OBJECT
    std::unique_ptr<CreativeFixture> fx;
    // Points into fx and owns nothing, so it is valid only from init until cleanup destroys the
    // fixture.
    KugouStandin *kugou = nullptr;

    // A model logged in to the stand-in whose first rank loading has finished. Answers the stand-in
    // holds back stay held until the test moves the clock, so the order of answers is the test's.
    AppModel *loggedInModel()
    {
        AppModel *model = &fx->makeModel(true);
        // Turned off only after makeModel has returned; the first loading needs the clock to move
        // by itself, or its own delayed answers would be held as well.
        fx->clock.setIdleAdvance(false);
        return model;
    }
    // Lets the held answers go and waits until the client has taken them.
    void releaseHeldAnswers()
    {
        // 300 ms equals the longest delay used by these tests; an answer with a longer one would
        // stay held and the wait below would run out.
        fx->clock.advance(std::chrono::milliseconds(300));
        QTRY_COMPARE(kugou->inFlight(), 0);
        QTRY_COMPARE(Clock::realWorkInFlight(), 0);
        QCoreApplication::processEvents();
    }

private slots:
    void init()
    {
        fx = std::make_unique<CreativeFixture>();
        kugou = &fx->kugou;
        // Served to searches that have no scripted answer. Two of the three songs have a usable
        // hash, so a list of exactly two is the sign, in the tests below, that this answer was
        // taken.
        kugou->searchResults = {searchSong(hashOf(u'a'), QStringLiteral("晚风"), QStringLiteral("歌手甲")),
                                searchSong(hashOf(u'b', 31), QStringLiteral("短哈希"), QStringLiteral("歌手乙")),
                                searchSong(hashOf(u'c'), QStringLiteral("晚风 (Live)"), QStringLiteral("歌手丙"))};
    }
    void cleanup() { fx.reset(); }

    void searchShowsTheSongsItFound()
    {
        AppModel *model = loggedInModel();
        // A page other than 1, to show below that a search leaves the rank page alone.
        model->setRankPage(3);
        model->setReferenceQuery(QStringLiteral(" 晚风 "));
        model->searchReferences();
        // Flag and label are checked before any event is processed, so both have to be set inside
        // searchReferences itself.
        QVERIFY(model->creativeBusy());
        QCOMPARE(model->referenceSource(), QStringLiteral("搜索： 晚风 ")); // labelled as typed, spaces and all

        QTRY_VERIFY(!model->creativeBusy());
        QCOMPARE(titlesOf(model->references()), QStringList({QStringLiteral("晚风"), QStringLiteral("晚风 (Live)")}));
        QCOMPARE(model->references().first().artist, QStringLiteral("歌手甲"));
        QCOMPARE(model->creativeMessage(), QStringLiteral("找到 2 首参考歌曲")); // the song without a hash is not counted
        QCOMPARE(model->referenceSource(), QStringLiteral("搜索： 晚风 "));
        QCOMPARE(model->rankPage(), 3);
        const QList<StandinRequest> sent = kugou->received(searchKey);
        QCOMPARE(sent.size(), 1);
        // The keyword reaches the service with its spaces; blankness is judged separately and does
        // not trim what is sent.
        QCOMPARE(KugouStandin::paramsOf(sent.first()).value(QStringLiteral("keyword")), QStringLiteral(" 晚风 "));
    }

    void blankQueryDoesNothing_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("empty") << "";
        QTest::newRow("spaces") << "   ";
        QTest::newRow("line breaks and tabs") << "\n\t \r\n";
    }
    void blankQueryDoesNothing()
    {
        QFETCH(QString, query);
        AppModel *model = loggedInModel();
        // Serial, label and flag are compared with their earlier values to show that a blank query
        // returns before it begins a request, not merely that nothing was sent.
        const qint64 serial = model->referenceRequestSerial();
        const QString source = model->referenceSource();
        model->setReferenceQuery(query);
        model->searchReferences();
        QVERIFY(!model->creativeBusy());
        QCOMPARE(model->referenceRequestSerial(), serial);
        QCOMPARE(model->referenceSource(), source);
        QVERIFY(settle());
        QVERIFY(kugou->received(searchKey).isEmpty());
    }

    void onlyTheLatestSearchIsShown()
    {
        AppModel *model = loggedInModel();
        // Taken by the first search only; the second one gets the two songs set in init, so one
        // song against two tells the answers apart.
        kugou->script(searchKey, searchAnswer({searchSong(hashOf(u'd'), QStringLiteral("旧的"), QStringLiteral("甲"))}, 300));
        model->setReferenceQuery(QStringLiteral("旧"));
        model->searchReferences();
        // The first request has to arrive before the second is made, otherwise the slow scripted
        // answer could go to the newer search.
        QTRY_COMPARE(kugou->received(searchKey).size(), 1);
        model->setReferenceQuery(QStringLiteral("新"));
        model->searchReferences();

        QTRY_COMPARE(model->references().size(), 2);
        QVERIFY(!model->creativeBusy()); // the newer answer cleared the flag while the older one still runs
        QVERIFY(kugou->inFlight() > 0);
        releaseHeldAnswers();
        QCOMPARE(titlesOf(model->references()), QStringList({QStringLiteral("晚风"), QStringLiteral("晚风 (Live)")}));
        QCOMPARE(model->referenceSource(), QStringLiteral("搜索：新"));
        QCOMPARE(model->creativeMessage(), QStringLiteral("找到 2 首参考歌曲"));
        QVERIFY(!model->creativeBusy());
    }

    void olderSearchThatFailsStillReports()
    {
        AppModel *model = loggedInModel();
        StandinReply failing = StandinReply::json(QJsonObject(), 500);
        failing.delayMs = 300;
        kugou->script(searchKey, failing);
        model->setReferenceQuery(QStringLiteral("旧"));
        model->searchReferences();
        QTRY_COMPARE(kugou->received(searchKey).size(), 1);
        model->setReferenceQuery(QStringLiteral("新"));
        model->searchReferences();
        QTRY_COMPARE(model->references().size(), 2);
        releaseHeldAnswers();

        // Being overtaken drops an older search's songs but not its error: the message replaces
        // the newer search's count, while list and flag stay as the newer answer left them.
        QTRY_COMPARE(model->creativeMessage(), QStringLiteral("酷狗服务暂时不可用"));
        QCOMPARE(model->references().size(), 2); // the newer answer's songs stay
        QVERIFY(!model->creativeBusy());
    }

    void searchWithoutKugouLoginFails()
    {
        AppModel &model = fx->makeModel(false);
        // Put in place beforehand so that a failed search can be seen to leave the list untouched.
        const QList<ReferenceSong> held{{hashOf(u'e'), QStringLiteral("留着"), QStringLiteral("甲")}};
        model.setReferences(held);
        model.setReferenceQuery(QStringLiteral("晚风"));
        model.searchReferences();
        QTRY_COMPARE(model.creativeMessage(), QStringLiteral("请先在软件内登录酷狗"));
        QVERIFY(!model.creativeBusy());
        QCOMPARE(model.references(), held);
        // The label changes when the search starts and is not put back on failure, so here it
        // names the search while the songs are still the earlier ones.
        QCOMPARE(model.referenceSource(), QStringLiteral("搜索：晚风"));
        QVERIFY(kugou->received(searchKey).isEmpty());
    }

    void searchResultsStayWhenTheSelectedRankIsCached()
    {
        kugou->rankTree = QJsonArray{rankNode(1, QStringLiteral("飙升榜"))};
        kugou->rankSongs[1] = rankSongs(5, QStringLiteral("a"));
        kugou->rankSongDelayMs[1] = 300; // the live page and the download both answer slowly
        storeLogin(*kugou);
        // Stopped before the model is built, unlike in loggedInModel, because here the answers of
        // the first loading are the ones that must be late.
        fx->clock.setIdleAdvance(false);
        fx->model = std::make_unique<AppModel>(); // its own start: the rank's download and live page are held
        AppModel &model = *fx->model;
        QTRY_COMPARE(model.referenceSource(), QStringLiteral("飙升榜")); // the live page request is out
        QTRY_VERIFY(kugou->inFlight() > 0);
        model.setReferenceQuery(QStringLiteral("晚风"));
        model.searchReferences();
        QTRY_COMPARE(model.references().size(), 2);
        QVERIFY(!model.creativeBusy());
        releaseHeldAnswers();
        QTRY_COMPARE(model.rankLoadMessage(), QStringLiteral("全部榜单 1/1 已缓存"));

        // The download still fills the cache after the search, but a rank that becomes cached may
        // not redraw the list, even if it is the selected one, while a search is on show.
        QCOMPARE(model.rankCache().value(1).size(), 5);
        QCOMPARE(model.referenceSource(), QStringLiteral("搜索：晚风"));
        QCOMPARE(titlesOf(model.references()), QStringList({QStringLiteral("晚风"), QStringLiteral("晚风 (Live)")}));
    }

    void livePageShowsOnlyTheLatestRequest()
    {
        // rank 2 fails in the loading, so it is not cached and the page asks the service
        kugou->rankTree = QJsonArray{rankNode(1, QStringLiteral("榜1")), rankNode(2, QStringLiteral("榜2"))};
        kugou->rankSongs[1] = rankSongs(3, QStringLiteral("a"));
        AppModel *model = loggedInModel();
        QVERIFY(!model->rankCache().contains(2));

        // Page 1 is held with 100 songs and page 2 comes at once with 7, so the length of the list
        // alone tells which page is shown.
        kugou->script(rankSongKey, rankPageAnswer(rankSongs(100, QStringLiteral("p1")), 250, 300));
        kugou->script(rankSongKey, rankPageAnswer(rankSongs(7, QStringLiteral("p2")), 250));
        // The first loading has already asked for songs, so the wait below counts from here
        // instead of from zero.
        const qsizetype asked = kugou->received(rankSongKey).size();
        model->setSelectedRank(2);
        model->setRankPage(1);
        model->loadRankSongs();
        QCOMPARE(model->referenceSource(), QStringLiteral("榜2")); // named before the songs arrive
        // Makes sure page 1 has taken the held answer before page 2 is requested.
        QTRY_COMPARE(kugou->received(rankSongKey).size(), asked + 1);
        model->setRankPage(2);
        model->loadRankSongs();

        QTRY_COMPARE(model->references().size(), 7);
        QCOMPARE(model->rankTotal(), 250);
        releaseHeldAnswers();
        QCOMPARE(model->references().size(), 7); // page 1 came back late and was dropped
        QCOMPARE(model->rankPage(), 2);

        // a failing page leaves the songs on show and says why
        kugou->script(rankSongKey, StandinReply::json(QJsonObject{{QStringLiteral("status"), 0}}));
        // Page 3 is asked for after the others have settled, so its failure is the latest request
        // and still leaves the 7 songs in place.
        model->setRankPage(3);
        model->loadRankSongs();
        QTRY_COMPARE(model->creativeMessage(), QStringLiteral("酷狗榜单歌曲暂时不可用"));
        QCOMPARE(model->references().size(), 7);
        QCOMPARE(model->referenceSource(), QStringLiteral("榜2"));
    }

    void livePageAnswerAfterASearchIsDropped()
    {
        kugou->rankTree = QJsonArray{rankNode(2, QStringLiteral("榜2"))};
        AppModel *model = loggedInModel(); // rank 2 is not served, so it is never cached
        // Scripted after the first loading has finished, as that loading would otherwise use up
        // the answer for rank 2.
        kugou->script(rankSongKey, rankPageAnswer(rankSongs(4, QStringLiteral("p")), 4, 300));
        // Rank 2 needs no explicit selection: it is the first in the tree and so is already
        // selected.
        model->setRankPage(1);
        model->loadRankSongs();
        // The failed loading has already left a song request on record, so the part about inFlight
        // is what shows the live page is being held.
        QTRY_VERIFY(!kugou->received(rankSongKey).isEmpty() && kugou->inFlight() > 0);
        model->setReferenceQuery(QStringLiteral("晚风"));
        model->searchReferences();
        QTRY_COMPARE(model->references().size(), 2);
        QVERIFY(!model->creativeBusy());
        releaseHeldAnswers();
        // A search overtakes a rank page just as a newer page does, so the four late songs must
        // not replace the two found.
        QCOMPARE(model->references().size(), 2);
        QCOMPARE(model->referenceSource(), QStringLiteral("搜索：晚风"));
    }

    void noRankSelectedShowsNothing()
    {
        AppModel *model = loggedInModel(); // the stand-in serves no ranks
        QCOMPARE(model->selectedRank(), 0);
        // With rank 0 selected the call has to return before it counts as a new request, so the
        // serial stays the same and nothing reaches the service.
        const qint64 serial = model->referenceRequestSerial();
        model->loadRankSongs();
        QCOMPARE(model->referenceRequestSerial(), serial);
        QVERIFY(settle());
        QVERIFY(kugou->received(rankSongKey).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestKugouReferences)
#include "tst_kugoureferences.moc"
