#include "CreativeFixture.h"
#include "creative/CreativeBatch.h"

using namespace hv;
using namespace hv::test;

namespace {
const QString gathering = QStringLiteral("正在自动采集并去重素材");
const QString themesKey = QStringLiteral("GET /v1/workflow/inspirations");

// Goes through AppModel's own conversion, so the song has the same mid as one the batch gathers,
// and serveLyrics files the lyrics under that mid. The result is dereferenced unchecked: the row
// must be one that converts.
ReferenceSong rankReference(qint64 n, const QString &tag) { return *AppModel::referenceSong(rankSong(n, tag), true); }

// The keys of a used-topic map are record ids, which differ from run to run, so tests compare the
// values alone. As a set they show neither order nor repeats; where that matters, the map's size
// is checked.
StringSet valuesOf(const StringMap &map)
{
    StringSet out;
    for (const QString &v : map)
        out.insert(v);
    return out;
}
} // namespace

class TestCreativeBatch : public QObject
{
    Q_OBJECT
    std::unique_ptr<CreativeFixture> f;

    // Submits typed topics, one per line. Everything is set before the submit, and the call
    // returns before the songs are made, so follow it with waitForEnd unless a refusal is
    // expected.
    void startManual(AppModel &model, const QString &topics, qint64 count)
    {
        model.setCreativeMode(QStringLiteral("original"));
        model.setOriginalSource(QStringLiteral("manual"));
        model.setCreativeTopic(topics);
        model.setBatchCount(count);
        model.submitCreativeBatch();
    }
    // Call it only after a submit: a batch that was refused or never begun looks the same as one
    // that has ended. False means it was still busy after 30 seconds.
    static bool waitForEnd(AppModel &model)
    {
        QDeadlineTimer deadline(30000);
        // Replies and timers arrive through the event loop, so the wait has to process events;
        // merely sleeping would hold the batch up. Each pass is limited to 20 ms so that the
        // deadline is looked at often.
        while (model.creativeBusy() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return !model.creativeBusy();
    }
    // Two ranks, the second marked TOP500; every song of it has lyrics on Kugou.
    void serveRanks()
    {
        // Rank 2 is deliberately not the first, so choosing it shows that the marker in its name
        // was matched and not simply the top of the list taken.
        f->kugou.rankTree = QJsonArray{rankNode(1, QStringLiteral("飙升榜")), rankNode(2, QStringLiteral("酷狗Top500"))};
        f->kugou.rankSongs[1] = rankSongs(2, QStringLiteral("u"));
        // Four songs, one more than the batches of three need, so a test can see that the batch
        // stops at its count.
        f->kugou.rankSongs[2] = rankSongs(4, QStringLiteral("t"));
        // Only the songs tagged t get lyrics; those of rank 1 have none. Both %1 are replaced by
        // the same number, so song 2 has 参考2第一句 and 参考2第二句.
        for (qint64 n = 1; n <= 4; ++n)
            f->serveLyrics(rankReference(n, QStringLiteral("t")), QStringLiteral("参考%1第一句\n参考%1第二句").arg(n));
    }

private slots:
    void init() { f = std::make_unique<CreativeFixture>(); }
    void cleanup() { f.reset(); }

    void refusals_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("dailyRunning");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("message");
        const QString wait = QStringLiteral("请登录并等待当前写词提交完成");
        const QString range = QStringLiteral("请输入 1 至 200 首");
        // Two conditions fail here, and the message shows that the folder is looked at before the
        // login.
        QTest::newRow("no folder, signed out as well") << false << false << false << false << qint64(3)
                                                       << QStringLiteral("请先选择成品文件夹");
        QTest::newRow("signed out") << true << false << false << false << qint64(3) << wait;
        // Busy is set beforehand, so this row also shows that a refused submit leaves the running
        // task's flag alone.
        QTest::newRow("a creative task runs") << true << true << true << false << qint64(3) << wait;
        QTest::newRow("a daily run executes") << true << true << false << true << qint64(3) << wait;
        // 0 and 201 lie just outside the range; countBoundsStart covers 1 and 200, just inside it.
        QTest::newRow("count 0") << true << true << false << false << qint64(0) << range;
        QTest::newRow("count 201") << true << true << false << false << qint64(201) << range;
    }
    void refusals()
    {
        QFETCH(bool, folder);
        QFETCH(bool, signedIn);
        QFETCH(bool, busy);
        QFETCH(bool, dailyRunning);
        QFETCH(qint64, count);
        QFETCH(QString, message);
        AppModel &model = f->makeModel(false);
        model.setOutputFolder(folder ? f->output : QString());
        model.setIsAuthenticated(signedIn);
        model.setCreativeBusy(busy);
        model.setDailyRunning(dailyRunning);
        // Cleared after the model is made, so that requests sent while setting it up are not taken
        // for the batch's.
        f->maker.clearLog();
        // Three different topics satisfy a count of 3, so a shortage cannot be the cause of a
        // refusal.
        startManual(model, QStringLiteral("甲\n乙\n丙"), count);
        QCOMPARE(model.creativeMessage(), message);
        // Compared with the value set before the submit, not with false: the refusal must neither
        // raise the flag nor lower it.
        QCOMPARE(model.creativeBusy(), busy);
        QVERIFY(f->maker.requests().isEmpty());
        QVERIFY(model.generationRecords().isEmpty());
        QVERIFY(model.usedTopicRequests().isEmpty());
    }

    // Both ends of the count start; the single typed topic then falls short.
    void countBoundsStart_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("1") << qint64(1) << "已提交 1 首，生成状态请查看任务记录";
        // 200 passes the range check and fails only once the material has been gathered, with 1
        // topic against 200.
        QTest::newRow("200") << qint64(200) << "去重后只有 1 个可用题材，需要 200 个；请补充素材或调整首数";
    }
    void countBoundsStart()
    {
        QFETCH(qint64, count);
        QFETCH(QString, outcome);
        AppModel &model = f->makeModel(false);
        QStringList messages;
        // Connected before the submit because creativeMessage holds just the latest text, and the
        // gathering message would already have been replaced by the end.
        connect(&model, &AppModel::creativeMessageChanged, this, [&] { messages << model.creativeMessage(); });
        startManual(model, QStringLiteral("甲"), count);
        QVERIFY(waitForEnd(model));
        // value(0) gives an empty string for an empty list, so this check fails and leaves the
        // test before last() could be called on nothing.
        QCOMPARE(messages.value(0), gathering);
        QCOMPARE(messages.last(), outcome);
    }

    void manualTopics_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("topics");
        // The second A stays: splitting only trims lines and drops blank ones, and repeats are
        // removed later, when the batch is gathered.
        QTest::newRow("blank lines, spaces, repeats") << "A\n\n  B \t\nA\n" << QStringList{"A", "B", "A"};
        // U+3000 is the wide space of Chinese input. It is trimmed like a plain one, and so is the
        // carriage return left over when splitting at line feeds.
        QTest::newRow("carriage returns and wide spaces") << QStringLiteral("A\r\n\u3000B\u3000\r\n \r\n")
                                                          << QStringList{"A", "B"};
        QTest::newRow("nothing typed") << "" << QStringList{};
    }
    void manualTopics()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, topics);
        QCOMPARE(CreativeBatchRules::manualTopics(text), topics);
    }

    void rankChoice_data()
    {
        QTest::addColumn<qint64>("chosen");
        QTest::addColumn<QList<ReferenceRank>>("ranks");
        QTest::addColumn<qint64>("rank");
        const QList<ReferenceRank> marked{{7, QStringLiteral("飙升榜")}, {8, QStringLiteral("酷狗Top500")}, {9, QStringLiteral("TOP500")}};
        // Rank 3 is not in the list and is still returned, so a positive choice is taken without
        // looking it up.
        QTest::newRow("a chosen rank wins") << qint64(3) << marked << qint64(3);
        // The marker is matched without regard to case: 8, Top500, comes before 9, TOP500, and the
        // first match wins.
        QTest::newRow("first marked rank") << qint64(0) << marked << qint64(8);
        // -1 counts as no choice, just as 0 does. TOP 500 does not match, so the first rank in the
        // list, 7, is the fallback.
        QTest::newRow("a space breaks the marker")
            << qint64(-1) << QList<ReferenceRank>{{7, QStringLiteral("飙升榜")}, {8, QStringLiteral("TOP 500")}} << qint64(7);
        // The marked rank is settled on before its id is looked at, so the result is 0 and not the
        // fallback 7. 0 is also the result for an empty list.
        QTest::newRow("marked rank without an id") << qint64(0)
                                                   << QList<ReferenceRank>{{7, QStringLiteral("飙升榜")}, {0, QStringLiteral("top500")}}
                                                   << qint64(0);
        QTest::newRow("no ranks") << qint64(0) << QList<ReferenceRank>{} << qint64(0);
    }
    void rankChoice()
    {
        QFETCH(qint64, chosen);
        QFETCH(QList<ReferenceRank>, ranks);
        QFETCH(qint64, rank);
        QCOMPARE(CreativeBatchRules::rankFor(chosen, ranks), rank);
    }

    void manualBatchOfThree()
    {
        AppModel &model = f->makeModel(false); // Kugou is not needed for typed topics
        QList<qint64> draftsAt;
        connect(&f->maker, &StandinServer::requestReceived, this, [&](const StandinRequest &r) {
            if (r.key() == lyricsKey)
                draftsAt << hv::clock().monotonicMs();
        });
        f->kugou.clearLog();
        // Four topics remain after the blank line is dropped. 晚风！ has the same dedup key as 晚风,
        // since the punctuation does not count, which leaves exactly the three needed, in the
        // order typed.
        startManual(model, QStringLiteral("晚风\n\n  夜空 \n晚风！\n海岸"), 3);
        // Still busy here, which proves that the submit came back before the batch was done.
        QVERIFY(model.creativeBusy());
        QVERIFY(waitForEnd(model));
        QCOMPARE(model.creativeMessage(), QStringLiteral("已提交 3 首，生成状态请查看任务记录"));

        const QList<QJsonObject> drafts = f->bodiesOf(f->maker, lyricsKey);
        // Must come before the loop, which indexes drafts by position.
        QCOMPARE(drafts.size(), 3);
        const QStringList titles{QStringLiteral("晚风"), QStringLiteral("夜空"), QStringLiteral("海岸")};
        QCOMPARE(model.generationRecords().size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QJsonObject &d = drafts[i];
            QCOMPARE(d.value(u"topic").toString(), QStringLiteral("以《") + titles[i] + QStringLiteral("》为题，创作全新故事与歌词"));
            QCOMPARE(d.value(u"original_title").toString(), titles[i]);
            QCOMPARE(d.value(u"original_lyrics").toString(), QString());
            QCOMPARE(d.value(u"mode").toString(), QStringLiteral("original"));
            const GenerationRecord &r = model.generationRecords()[2 - i]; // newest first
            QCOMPARE(r.title, titles[i]);
            // The request id is built from the record's id, which ties each draft to its record;
            // the used topic is kept under that same id.
            QCOMPARE(d.value(u"request_id").toString(), r.id + QStringLiteral("-lyrics"));
            QVERIFY(r.apiJobId);
            QCOMPARE(model.usedTopicRequests().value(r.id), TopicDedupPolicy::key(titles[i]));
        }
        QCOMPARE(valuesOf(storedUsedTopics(model)),
                 (StringSet{QStringLiteral("晚风"), QStringLiteral("夜空"), QStringLiteral("海岸")}));
        QVERIFY(f->kugou.requests().isEmpty());
        // Drafts are spaced at least 2000 ms apart, so a batch of three takes over 4 seconds; the
        // limit in waitForEnd has to leave room for that.
        QVERIFY(draftsAt[1] - draftsAt[0] >= 2000);
        QVERIFY(draftsAt[2] - draftsAt[1] >= 2000);
        QVERIFY(model.logText().isEmpty());
    }

    void shortageAfterDuplicates()
    {
        AppModel &model = f->makeModel(false);
        startManual(model, QStringLiteral("A\n\n B \nA"), 3);
        QVERIFY(waitForEnd(model));
        // A, B and A make two topics against a count of 3. The batch then makes no songs at all
        // rather than two, and reserves nothing.
        QCOMPARE(model.creativeMessage(), QStringLiteral("去重后只有 2 个可用题材，需要 3 个；请补充素材或调整首数"));
        QVERIFY(f->maker.received(lyricsKey).isEmpty());
        QVERIFY(model.usedTopicRequests().isEmpty());
        QVERIFY(model.logText().isEmpty());
    }

    void usedTopicsStopALaterBatch()
    {
        AppModel &model = f->makeModel(false);
        startManual(model, QStringLiteral("晚风\n夜空"), 2);
        QVERIFY(waitForEnd(model));
        QCOMPARE(model.creativeMessage(), QStringLiteral("已提交 2 首，生成状态请查看任务记录"));

        // After a restart the history still holds both topics.
        f->model.reset();
        // The first model is gone, so its reference must not be used from here on; only again is
        // valid.
        AppModel &again = f->makeModel(false);
        f->maker.clearLog();
        // 《晚风》 has the same key as the used 晚风, and 夜空 is used too. Only 海岸 is left, one short of
        // 2.
        startManual(again, QStringLiteral("《晚风》\n夜空\n海岸"), 2);
        QVERIFY(waitForEnd(again));
        QCOMPARE(again.creativeMessage(), QStringLiteral("去重后只有 1 个可用题材，需要 2 个；请补充素材或调整首数"));
        QVERIFY(f->maker.received(lyricsKey).isEmpty());

        // The same text with a count of 1 goes through with 海岸, so the batch that fell short did
        // not use that topic up.
        startManual(again, QStringLiteral("《晚风》\n夜空\n海岸"), 1);
        QVERIFY(waitForEnd(again));
        QCOMPARE(f->bodiesOf(f->maker, lyricsKey).value(0).value(u"original_title").toString(), QStringLiteral("海岸"));
    }

    void rankBatchInAnImitationMode()
    {
        serveRanks();
        AppModel &model = f->makeModel(true);
        QCOMPARE(model.referenceRanks().size(), 2);
        // With 0 the batch looks for the marked rank itself and must come to rank 2, though rank 1
        // stands first.
        model.setSelectedRank(0); // the rank page showed the first rank; none is chosen for the batch
        model.setCreativeMode(QStringLiteral("copywrite"));
        // Picked songs come before those of the rank. The pick is 歌2 and the rank gives 歌1, 歌2,
        // 歌3, 歌4; without the repeat and cut to three, the order is 歌2, 歌1, 歌3.
        model.toggleReferenceSelection(rankReference(2, QStringLiteral("t"))); // also on the rank
        model.setBatchCount(3);
        f->kugou.clearLog();
        model.submitCreativeBatch();
        QVERIFY(waitForEnd(model));
        QCOMPARE(model.creativeMessage(), QStringLiteral("已提交 3 首，生成状态请查看任务记录"));

        for (const StandinRequest &r : f->kugou.received(rankSongKey))
            QCOMPARE(KugouStandin::paramsOf(r).value(QStringLiteral("rankid")), QStringLiteral("2"));
        // The loop above would pass with no requests at all, so at least one is demanded here.
        QVERIFY(!f->kugou.received(rankSongKey).isEmpty());
        // One search per song drafted: lyrics are not looked up for 歌4, which the batch does not
        // need.
        QCOMPARE(f->kugou.received(kugouSearchKey).size(), 3);

        const QList<QJsonObject> drafts = f->bodiesOf(f->maker, lyricsKey);
        QStringList references;
        for (const QJsonObject &d : drafts) {
            references << d.value(u"original_title").toString();
            // In this mode the reference song goes out in the original_ fields and the topic stays
            // empty; typed topics get a full sentence there.
            QCOMPARE(d.value(u"topic").toString(), QString());
            QCOMPARE(d.value(u"mode").toString(), QStringLiteral("copywrite"));
        }
        QCOMPARE(references, (QStringList{QStringLiteral("歌2"), QStringLiteral("歌1"), QStringLiteral("歌3")}));
        QCOMPARE(drafts[0].value(u"original_artist").toString(), QStringLiteral("歌手2"));
        QCOMPARE(drafts[0].value(u"original_lyrics").toString(), QStringLiteral("参考2第一句\n参考2第二句"));
        // The record has the new song's title, while the used topic remains that of the reference,
        // 歌3, so the same reference is recognised next time.
        QCOMPARE(model.generationRecords().first().title, QStringLiteral("新·歌3"));
        QCOMPARE(valuesOf(model.usedTopicRequests()), (StringSet{QStringLiteral("歌2"), QStringLiteral("歌1"), QStringLiteral("歌3")}));
    }

    void themeBatch()
    {
        f->maker.workflow.addThemes(3);
        AppModel &model = f->makeModel(false);
        const MakerWorkflow::Theme &third = f->maker.workflow.themes[2];
        // The third theme is picked by hand and is in the library as well. It must come first and
        // only once, followed by themes 1 and 2.
        model.setSelectedInspirationItems({Inspiration{third.id, third.title, third.direction, third.promptSeed, false}});
        model.setCreativeMode(QStringLiteral("original"));
        model.setOriginalSource(QStringLiteral("quotes"));
        model.setBatchCount(3);
        model.submitCreativeBatch();
        QVERIFY(waitForEnd(model));
        QCOMPARE(model.creativeMessage(), QStringLiteral("已提交 3 首，生成状态请查看任务记录"));
        QStringList titles;
        for (const QJsonObject &d : f->bodiesOf(f->maker, lyricsKey))
            titles << d.value(u"original_title").toString();
        QCOMPARE(titles, (QStringList{third.title, f->maker.workflow.themes[0].title, f->maker.workflow.themes[1].title}));
        // The library is asked for unused themes only, so part of the filtering is left to the
        // server.
        QCOMPARE(f->maker.received(themesKey).value(0).query.queryItemValue(QStringLiteral("only_unused")), QStringLiteral("true"));
    }

    void gatheringFailures_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("kugouLogin");
        QTest::addColumn<QString>("failure"); // how the material fails
        QTest::addColumn<QString>("message");
        // The three picks made below would fill the batch by themselves, yet the rank source still
        // demands the Kugou login.
        QTest::newRow("Kugou signed out, picks would do") << "copywrite" << "rank" << false << ""
                                                          << "请先登录酷狗，才能自动采集榜单素材";
        // Original mode takes only titles from the rank, but needs the login all the same.
        QTest::newRow("original rank titles, Kugou signed out") << "original" << "rank" << false << ""
                                                                << "请先登录酷狗，才能自动采集榜单素材";
        QTest::newRow("no ranks loaded") << "parody" << "rank" << true << "no ranks" << "请先加载酷狗榜单";
        QTest::newRow("rank cannot be fetched") << "parody" << "rank" << true << "unknown rank" << "酷狗榜单歌曲暂时不可用";
        QTest::newRow("theme library fails") << "original" << "quotes" << false << "themes" << "澜禾主题库维护中";
    }
    void gatheringFailures()
    {
        QFETCH(QString, mode);
        QFETCH(QString, source);
        QFETCH(bool, kugouLogin);
        QFETCH(QString, failure);
        QFETCH(QString, message);
        serveRanks();
        AppModel &model = f->makeModel(kugouLogin);
        // Three picks match the count of 3, so no row can fail merely for want of songs.
        for (qint64 n = 1; n <= 3; ++n)
            model.toggleReferenceSelection(rankReference(n, QStringLiteral("t")));
        model.setSelectedRank(0);
        // The ranks were loaded when the model was made, so they are emptied afterwards.
        if (failure == u"no ranks")
            model.setReferenceRanks({});
        // serveRanks knows ranks 1 and 2 only. As 99 is a positive choice it is used as it stands,
        // and the failure comes when its songs are fetched.
        if (failure == u"unknown rank")
            model.setSelectedRank(99);
        if (failure == u"themes")
            f->maker.script(themesKey, StandinReply::json(QJsonObject{{"detail", "佩洛主题库维护中"}}, 503));
        model.setCreativeMode(mode);
        model.setOriginalSource(source);
        model.setBatchCount(3);
        model.submitCreativeBatch();
        QVERIFY(waitForEnd(model));
        QCOMPARE(model.creativeMessage(), message);
        // A failure while gathering ends the batch before its first song: no draft, no used topic,
        // no log line and no record.
        QVERIFY(f->maker.received(lyricsKey).isEmpty());
        QVERIFY(model.usedTopicRequests().isEmpty());
        QVERIFY(model.logText().isEmpty());
        QVERIFY(model.generationRecords().isEmpty());
    }

    void failedSongIsReportedAndTheBatchGoesOn()
    {
        AppModel &model = f->makeModel(false);
        int drafts = 0;
        QList<qint64> draftsAt;
        connect(&f->maker, &StandinServer::requestReceived, this, [&](const StandinRequest &r) {
            if (r.key() != lyricsKey)
                return;
            draftsAt << hv::clock().monotonicMs();
            // The reply is scripted at the moment the second draft arrives, so the first song is
            // answered as usual and only item 2 fails.
            if (++drafts == 2)
                f->maker.script(lyricsKey, StandinReply::json(QJsonObject{{"detail", "佩洛写词失败"}}, 500));
        });
        QStringList messages;
        connect(&model, &AppModel::creativeMessageChanged, this, [&] { messages << model.creativeMessage(); });
        startManual(model, QStringLiteral("一\n二\n三"), 3);
        QVERIFY(waitForEnd(model));

        const QString failed = QStringLiteral("已提交 1/3；第 2 项失败：澜禾写词失败，继续处理剩余任务");
        // Progress counts items begun, while the last message counts songs submitted: 3/3 is
        // followed by 2, because item 2 failed.
        QCOMPARE(messages, (QStringList{gathering, QStringLiteral("正在写词并提交 1/3"), QStringLiteral("正在写词并提交 2/3"),
                                        failed, QStringLiteral("正在写词并提交 3/3"),
                                        QStringLiteral("已提交 2 首，生成状态请查看任务记录")}));
        QCOMPARE(model.logText().count(u'\n'), 1);
        QVERIFY2(model.logText().endsWith(QStringLiteral("] 流水线第 2 项失败：澜禾写词失败\n")), qPrintable(model.logText()));
        // The pause is kept after a failed song too, so a failure does not bring the next request
        // forward.
        QVERIFY(draftsAt[2] - draftsAt[1] >= 2000);
        QCOMPARE(model.generationRecords().size(), 2);
        QVERIFY(valuesOf(model.usedTopicRequests()).contains(QStringLiteral("二"))); // the failed song's topic stays used
    }

    void topicTakenMeanwhileIsSkipped()
    {
        AppModel &model = f->makeModel(false);
        startManual(model, QStringLiteral("一\n二"), 2);
        // The batch is already running, but its event loop has not turned since the submit. The
        // map is copied, extended and set back whole, so entries already in it survive.
        StringMap used = model.usedTopicRequests(); // another writer took it
        // The entry stands under a foreign id, so item 2 can be recognised as taken only by
        // comparing the topic, not the key.
        used.insert(QStringLiteral("daily-song"), QStringLiteral("二"));
        model.setUsedTopicRequests(used);
        QVERIFY(waitForEnd(model));
        QCOMPARE(model.creativeMessage(), QStringLiteral("已提交 1 首，生成状态请查看任务记录"));
        QVERIFY(model.logText().endsWith(QStringLiteral("流水线第 2 项失败：题材已使用，已跳过\n")));
        // One entry is from item 1 and one is daily-song; reserving 二 again under the song's own
        // id would make three.
        QCOMPARE(model.usedTopicRequests().size(), 2); // not reserved again
        QCOMPARE(f->maker.received(lyricsKey).size(), 1);
    }

    void draftAnswers_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("tags"); // empty: the song fails
        QTest::newRow("no arrangement prompt: the style of now") << QJsonObject{{"title", "歌"}, {"lyrics", "词"}} << "新风格";
        // An empty expectation already stands for a failed song, so <empty> marks a song that
        // succeeds with empty tags. A prompt that is present but empty is kept and does not fall
        // back to the style.
        QTest::newRow("empty arrangement prompt kept")
            << QJsonObject{{"title", "歌"}, {"lyrics", "词"}, {"stylePrompt", ""}} << "<empty>";
        // The number is not turned into text; the draft counts as incomplete, just as with empty
        // lyrics.
        QTest::newRow("title is a number") << QJsonObject{{"title", 7}, {"lyrics", "词"}} << "";
        QTest::newRow("lyrics empty") << QJsonObject{{"title", "歌"}, {"lyrics", ""}} << "";
    }
    void draftAnswers()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, tags);
        AppModel &model = f->makeModel(false);
        f->maker.script(lyricsKey, StandinReply::json(answer));
        startManual(model, QStringLiteral("一"), 1);
        // The draft request still has the style set by makeModel, 伤感情歌, while the generation
        // request that follows reads the style afresh and gets 新风格.
        model.setStyle(QStringLiteral("新风格")); // while the draft is on its way
        QVERIFY(waitForEnd(model));
        QCOMPARE(f->bodiesOf(f->maker, lyricsKey).value(0).value(u"style").toString(), QStringLiteral("伤感情歌"));
        if (tags.isEmpty()) {
            QCOMPARE(model.creativeMessage(), QStringLiteral("已提交 0 首，生成状态请查看任务记录"));
            QVERIFY(model.logText().endsWith(QStringLiteral("流水线第 1 项失败：写词结果不完整\n")));
            // An incomplete draft stops the song before anything is sent for generation.
            QVERIFY(f->maker.received(generationsKey).isEmpty());
            QCOMPARE(model.usedTopicRequests().size(), 1); // reserved before the draft
        } else {
            QCOMPARE(model.creativeMessage(), QStringLiteral("已提交 1 首，生成状态请查看任务记录"));
            QCOMPARE(f->bodiesOf(f->maker, generationsKey).value(0).value(u"tags").toString(),
                     tags == u"<empty>" ? QString() : tags);
        }
    }
};

// Runs the tests with a QCoreApplication, which supplies the event loop waitForEnd relies on
// without needing a display.
QTEST_GUILESS_MAIN(TestCreativeBatch)
#include "tst_creativebatch.moc"
