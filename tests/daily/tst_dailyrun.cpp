#include "DailyFixture.h"
#include "daily/TaskTextTitles.h"

using namespace hv;
using namespace hv::test;
using namespace std::chrono_literals;

namespace {
const QString submittedDetail = QStringLiteral("本日生成任务已提交；生成、保存及发行分别跟踪。");
const QString batchKey = QStringLiteral("POST /v1/workflow/inspirations/task-batch");
} // namespace

class TestDailyRun : public QObject
{
    Q_OBJECT
    std::unique_ptr<CreativeFixture> f;

    // Two ranks, the second one's name holding Top500 in mixed case; its songs have lyrics on Kugou.
    void serveRanks(int songs = 4)
    {
        f->kugou.rankTree = QJsonArray{rankNode(1, QStringLiteral("飙升榜")), rankNode(2, QStringLiteral("Top500 热歌"))};
        f->kugou.rankSongs[1] = rankSongs(2, QStringLiteral("u"));
        f->kugou.rankSongs[2] = rankSongs(songs, QStringLiteral("t"));
        // Lyrics are served for the songs of rank 2 alone, so a plan that picked songs from rank 1
        // would have no reference lyrics to send.
        for (const QJsonObject &item : f->kugou.rankSongs[2])
            f->serveLyrics(*AppModel::referenceSong(item, true), QStringLiteral("参考第一句\n参考第二句"));
    }
    DailyMusicPlan plan(const QString &mode, qint64 count)
    {
        // The ID P1 shows up again in the run ID, the theme request ID and the output path, so a
        // test with a second plan has to give that one another ID.
        DailyMusicPlan p = dailyPlan(QStringLiteral("P1"), QStringLiteral("阿木"), count);
        p.mode = mode;
        p.outputFolder = f->output;
        return p;
    }
    QString titlesFile(const QByteArray &content)
    {
        // The path is the same for each call within a test, so two plans with different title
        // files cannot both get theirs from here.
        const QString path = f->home.path() + QStringLiteral("/歌名.txt");
        writeFile(path, content);
        return path;
    }
    // Starts work and waits until the run task that starts has ended; the runs as stored at that end
    // are kept in ended, before the hand-off pass can start another run.
    QList<DailyMusicRun> ended;
    // Returns false if no run ended within the time limit, which also covers a start that was
    // refused. The done flag keeps the first end: if the hand-off starts and ends another run
    // while events are still being handled, ended is not overwritten.
    bool runToEnd(AppModel &model, const std::function<void()> &start)
    {
        ended.clear();
        bool done = false;
        // Connected before start is called, so that a run which begins and ends inside that call
        // is noticed too.
        const auto watch = connect(&model, &AppModel::dailyRunningChanged, &model, [&] {
            if (!model.dailyRunning() && !done) {
                done = true;
                ended = storedRuns();
            }
        });
        start();
        // Ninety seconds bound the wait, so a run that hangs fails the test instead of blocking
        // it. The loop needs the event loop turning, because the network replies and timers of the
        // run are delivered there.
        QDeadlineTimer deadline(90000);
        while (!done && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The handler refers to done on this stack frame, so it has to be gone before the method
        // returns; the model lives on and will emit the signal again.
        disconnect(watch);
        return done;
    }
    QStringList lyricRequestIDs() const
    {
        // Keeps the order of the posts and any repeats, so comparing the list with the expected
        // IDs also shows that no song was drafted twice.
        QStringList out;
        for (const QJsonObject &b : f->bodiesOf(f->maker, lyricsKey))
            out << b.value(u"request_id").toString();
        return out;
    }
    static QJsonObject storedRecord(AppModel &model, const QString &id)
    {
        // Looks in the stored JSON, not in the model's memory, so a field that was set but not
        // saved fails the test. An unknown ID gives an empty object, whose values then compare as
        // empty.
        for (const QJsonValue &v : storedRecords(model))
            if (v.toObject().value(u"id").toString() == id)
                return v.toObject();
        return {};
    }

private slots:
    // A fixed zone makes local times, and what is derived from them, the same on every machine.
    void initTestCase() { qputenv("TZ", "UTC"); }
    void init() { f = std::make_unique<CreativeFixture>(); }
    void cleanup() { f.reset(); }

    void copywritePlanTakesTheTop500RankAndSubmitsEverySong()
    {
        serveRanks();
        AppModel &model = f->makeModel(true);
        DailyMusicPlan p = plan(QStringLiteral("copywrite"), 3);
        // The pinned titles differ from those of the rank, so the check for 歌1 to 歌3 further down
        // proves that the songs came from the rank and not from this list.
        p.references = {song(u'a', QStringLiteral("固定一")), song(u'b', QStringLiteral("固定二")), song(u'c', QStringLiteral("固定三"))};
        // With no identity in the plan, the record is still expected to say "personal".
        p.signingIdentity.reset();
        model.setDailyPlans({p});
        QVERIFY(runToEnd(model, [&] { model.startArtistPlan(p.id); }));

        const DailyMusicRun run = ended.at(0);
        QCOMPARE(run.state, DailyRunState::submitted);
        QCOMPARE(run.detail, submittedDetail);
        QCOMPARE(run.submitted, 3);
        QCOMPARE(model.dailyMessage(), QStringLiteral("阿木 · 原创：") + submittedDetail);
        // The rank found by its name is written back to the plan. Rank 1 comes first in the tree,
        // so taking the first entry would give 1 here.
        QCOMPARE(storedPlans().at(0).sourceRankID, 2);
        QCOMPARE(storedPlans().at(0).sourceRankName, QStringLiteral("Top500 热歌"));
        QCOMPARE(titlesOf(*run.selectedTopics), (QStringList{QStringLiteral("歌1"), QStringLiteral("歌2"), QStringLiteral("歌3")}));

        QStringList expectedLyricIDs;
        // One request ID serves both calls for a song: the draft appends "-lyrics" to it and the
        // generation uses it bare. Comparing whole lists also fixes the order of the songs.
        for (const QString &id : run.requestIDs)
            expectedLyricIDs << id + QStringLiteral("-lyrics");
        QCOMPARE(lyricRequestIDs(), expectedLyricIDs);
        QStringList generationIDs;
        for (const QJsonObject &b : f->bodiesOf(f->maker, generationsKey))
            generationIDs << b.value(u"request_id").toString();
        QCOMPARE(generationIDs, run.requestIDs);
        const QJsonObject lyricBody = f->bodiesOf(f->maker, lyricsKey).first();
        // Here the reference lyrics carry the content and the topic stays empty. A plan in
        // original mode sends a topic sentence instead.
        QCOMPARE(lyricBody.value(u"topic").toString(), QString());
        QCOMPARE(lyricBody.value(u"original_lyrics").toString(), QStringLiteral("参考第一句\n参考第二句"));

        const QJsonObject record = storedRecord(model, run.requestIDs[0]);
        // The title is the drafted one, not the topic 歌1 that the song was chosen by.
        QCOMPARE(record.value(u"title").toString(), QStringLiteral("新·歌1"));
        QVERIFY(record.value(u"lyrics").toString().startsWith(u"[Verse]"));
        QVERIFY(record.contains(u"apiJobId"));
        QCOMPARE(record.value(u"dailyStyle").toString(), QStringLiteral("伤感情歌, piano"));
        QCOMPARE(record.value(u"signingIdentity").toString(), QStringLiteral("personal"));
        QCOMPARE(record.value(u"fastReleaseMode").toBool(), true);
        QCOMPARE(record.value(u"releaseAccountID").toString(), p.accountID);
        QCOMPARE(record.value(u"dailyPlanID").toString(), p.id);
        // The account, the plan and the day each have their own folder level, so batches of
        // different plans or days stay apart.
        QCOMPARE(record.value(u"dailyOutputFolder").toString(),
                 QDir(f->output).filePath(QStringLiteral("每日任务/acc-1/artist-P1/") + run.day));
        // A used topic is filed under the request ID of the song that took it, with the normalised
        // title as value. That lets a later batch tell which song holds which topic.
        QCOMPARE(model.usedTopicRequests().value(run.requestIDs[1]), TopicDedupPolicy::key(QStringLiteral("歌2")));
    }

    void originalPlanAsksForThemesUnderOneIDAcrossRetries()
    {
        AppModel &model = f->makeModel(false);
        f->maker.workflow.taskBatchPendingPolls = 0;
        // One refusal with a readable detail. That text is expected at the end of the run's own
        // detail, after the time of the automatic recovery.
        f->maker.script(batchKey, StandinReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("服务暂时不可用")}}, 503));
        DailyMusicPlan p = plan(QStringLiteral("original"), 2);
        p.customPrompt = QStringLiteral("  \n");
        model.setDailyPlans({p});
        QVERIFY(runToEnd(model, [&] { model.startArtistPlan(p.id); }));
        DailyMusicRun run = ended.at(0);
        QCOMPARE(run.state, DailyRunState::waiting);
        QCOMPARE(run.retryAttempts, 1);
        QVERIFY(run.detail.startsWith(QStringLiteral("等待自动恢复 ")));
        QVERIFY(run.detail.endsWith(QStringLiteral(" · 服务暂时不可用")));
        // The failed request leaves no references behind, so the resumed run has to ask for the
        // themes again.
        QVERIFY(!run.references);

        // The first delay is 30 seconds, so 31 make the run due.
        f->clock.advance(31s);
        QVERIFY(runToEnd(model, [&] { model.processDailyPlans(); }));
        run = ended.at(0);
        QCOMPARE(run.state, DailyRunState::submitted);
        // Success clears the retry time but leaves the attempt count alone.
        QVERIFY(!run.retryAfter);
        QCOMPARE(run.retryAttempts, 1); // kept
        const QList<QJsonObject> posts = f->bodiesOf(f->maker, batchKey);
        // At least the refused post and its repeat. The ID is built from the plan and the day
        // without an attempt number, so a retry is the same request to the service and not a
        // second batch.
        QVERIFY(posts.size() >= 2);
        for (const QJsonObject &b : posts)
            QCOMPARE(b.value(u"request_id").toString(), QStringLiteral("task-themes-P1-") + run.day);
        const QJsonObject lyricBody = f->bodiesOf(f->maker, lyricsKey).first();
        // The theme is wrapped in a sentence for the topic, while original_title carries it bare.
        QCOMPARE(lyricBody.value(u"topic").toString(), QStringLiteral("以《自动主题 1》为题，创作全新故事与歌词"));
        QCOMPARE(lyricBody.value(u"original_title").toString(), QStringLiteral("自动主题 1"));
        // A blank custom prompt does not count: the draft's own style prompt is the song's style.
        QCOMPARE(storedRecord(model, run.requestIDs[0]).value(u"dailyStyle").toString(), QStringLiteral("伤感情歌, piano"));
    }

    void ownRankTitlesAreCleanedAndShortageStoresNothing()
    {
        QList<QJsonObject> items;
        const QStringList titles{QStringLiteral("晴天 (Live)"), QStringLiteral("Hello, World!"), QStringLiteral("？！"),
                                 QStringLiteral("Love Story (Live Version)")};
        // Songs 1 to 4 get the titles above and the other eight keep their own. The third title is
        // punctuation only and cleans to an empty string, so it can't serve as a topic.
        for (qsizetype n = 1; n <= 12; ++n) {
            QJsonObject item = rankSong(n, QStringLiteral("k"));
            if (n <= titles.size())
                item.insert(QStringLiteral("songname"), titles[n - 1]);
            items << item;
        }
        // The name holds no Top500, so the plan's own sourceRankID has to lead to this rank.
        f->kugou.rankTree = QJsonArray{rankNode(7, QStringLiteral("飙升榜"))};
        f->kugou.rankSongs[7] = items;
        AppModel &model = f->makeModel(true);
        StringMap used;
        // Marks 歌5 to 歌9 as taken. Of the 12 songs, one has no title left and five are used, which
        // leaves 6 for a batch of 10.
        for (int n = 5; n <= 9; ++n)
            used.insert(QStringLiteral("old-%1").arg(n), TopicDedupPolicy::key(QStringLiteral("歌%1").arg(n)));
        model.setUsedTopicRequests(used);
        // Saved as well as set, so that the stored copy can be compared with the same map after
        // the run.
        model.saveUsedTopicRequests();
        DailyMusicPlan p = plan(QStringLiteral("copywrite"), 10);
        p.sourceRankID = 7;
        model.setDailyPlans({p});
        QVERIFY(runToEnd(model, [&] { model.startArtistPlan(p.id); }));

        const DailyMusicRun run = ended.at(0);
        QCOMPARE(run.state, DailyRunState::attention);
        QCOMPARE(run.detail, QStringLiteral("该题材来源没有足够的未使用题材，请增加题材或更换榜单后恢复任务"));
        // The fetched references stay on the run, including the one with an empty title. What is
        // missing is the selection.
        QCOMPARE(run.references->size(), 12);
        QCOMPARE(titlesOf(run.references->mid(0, 4)),
                 (QStringList{QStringLiteral("晴天"), QStringLiteral("HelloWorld"), QString(), QStringLiteral("LoveStory")}));
        QVERIFY(!run.selectedTopics);
        // Selection is all or nothing: the six free topics are not reserved in memory or in the
        // store, and no draft is requested.
        QCOMPARE(model.usedTopicRequests(), used);
        QCOMPARE(storedUsedTopics(model), used);
        QVERIFY(f->bodiesOf(f->maker, lyricsKey).isEmpty());
    }

    void titleFilePlanPausesWhenTitlesRunOutAndGoesOnAfterMore()
    {
        AppModel &model = f->makeModel(false);
        DailyMusicPlan p = plan(QStringLiteral("original"), 5);
        // Three titles for five songs, with CRLF line ends. A carriage return left on a title
        // would show in the comparison of the topics below.
        p.titlesFile = titlesFile("一\r\n二\r\n三\r\n");
        model.setDailyPlans({p});
        QVERIFY(runToEnd(model, [&] { model.startArtistPlan(p.id); }));
        DailyMusicRun run = ended.at(0);
        QCOMPARE(run.state, DailyRunState::attention);
        QCOMPARE(run.detail, QStringLiteral("TXT 已用完，本批暂停；补充歌名后继续执行"));
        QCOMPARE(run.submitted, 3);
        QCOMPARE(readFile(*p.titlesFile), QByteArray(""));
        // Index 3 is the fourth song, the first to find the file empty. It is marked before any
        // lyrics request goes out for it, hence three requests for three titles.
        QCOMPARE(model.recordByID(run.requestIDs[3])->status, RecordStatus::needsAttention);
        QCOMPARE(lyricRequestIDs().size(), 3);

        // This time the lines end in a bare LF, which has to be read just as well.
        writeFile(*p.titlesFile, "四\n五\n");
        QVERIFY(runToEnd(model, [&] { model.retryDailyPlan(p.id); }));
        run = ended.at(0);
        QCOMPARE(run.state, DailyRunState::submitted);
        QCOMPARE(run.submitted, 5);
        // Five requests over both passes: songs 1 to 3 are not drafted again, and songs 4 and 5
        // take the new lines under the IDs they were given at the start.
        QCOMPARE(lyricRequestIDs(), (QStringList{run.requestIDs[0] + QStringLiteral("-lyrics"), run.requestIDs[1] + QStringLiteral("-lyrics"),
                                                 run.requestIDs[2] + QStringLiteral("-lyrics"), run.requestIDs[3] + QStringLiteral("-lyrics"),
                                                 run.requestIDs[4] + QStringLiteral("-lyrics")}));
        QCOMPARE(titlesOf(*run.selectedTopics),
                 (QStringList{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"), QStringLiteral("五")}));
        QCOMPARE(model.recordByID(run.requestIDs[4])->title, QStringLiteral("五"));
        QCOMPARE(readFile(*p.titlesFile), QByteArray(""));
        const QJsonObject journal = QJsonDocument::fromJson(readFile(TaskTextTitles::journal())).object();
        // The journal holds one entry for each title taken, counted across both passes: 3 and then
        // 2.
        QCOMPARE(journal.size(), 5);
    }

    void transportFailureInATitleFilePlanRetriesWithBackOff()
    {
        AppModel &model = f->makeModel(false);
        DailyMusicPlan p = plan(QStringLiteral("original"), 1);
        p.titlesFile = titlesFile("甲\n乙\n");
        model.setDailyPlans({p});
        // The delay doubles from 30 to 240 seconds and stops at 300. The sixth entry repeats the
        // fifth because the attempt count stops at 5, so min(6, 5) gives the same delay again.
        const QList<int> delays{30, 60, 120, 240, 300, 300};
        for (int attempt = 0; attempt < delays.size(); ++attempt) {
            f->maker.script(lyricsKey, StandinReply::dropped(6));
            // Taken before the start, so the measured wait includes the time the attempt itself
            // took. That is why the window below reaches from 1 second under the delay to 30 over
            // it.
            const QDateTime before = hv::clock().now();
            // The first attempt is started by hand; the later ones have to be picked up by a
            // scheduler pass once their retry time is over.
            QVERIFY(runToEnd(model, [&] {
                if (attempt == 0)
                    model.startArtistPlan(p.id);
                else
                    model.processDailyPlans();
            }));
            // Drops that this attempt did not use up must not hit the final pass, which is
            // expected to succeed.
            f->maker.clearScripts();
            const DailyMusicRun run = ended.at(0);
            QCOMPARE(run.state, DailyRunState::waiting);
            QCOMPARE(run.retryAttempts, std::min(attempt + 1, 5));
            const qint64 wait = before.secsTo(*run.retryAfter);
            QVERIFY2(wait >= delays[attempt] - 1 && wait <= delays[attempt] + 30, qPrintable(QString::number(wait)));
            QCOMPARE(model.recordByID(run.requestIDs[0])->status, RecordStatus::writingLyrics); // kept as it was
            model.processDailyPlans(); // not yet due
            QVERIFY(!model.dailyRunning());
            // The retry time may lie up to 30 seconds beyond the nominal delay, so 31 extra
            // seconds pass it in each round: 61 after the first failure, 331 after the last.
            f->clock.advance(std::chrono::seconds(delays[attempt] + 31));
        }
        QVERIFY(runToEnd(model, [&] { model.processDailyPlans(); }));
        const DailyMusicRun run = ended.at(0);
        QCOMPARE(run.state, DailyRunState::submitted);
        // 甲 was taken on the first attempt and stays with the record. Had each retry taken a new
        // line, 乙 would be gone from the file as well.
        QCOMPARE(model.recordByID(run.requestIDs[0])->title, QStringLiteral("甲"));
        QCOMPARE(readFile(*p.titlesFile), QByteArray("乙\n")); // the title left the file once
    }

    void failedReferenceLyricsSkipOnlyThatSong()
    {
        serveRanks(3);
        // Takes the lyrics away from the second song, found by its mid. This has to follow
        // serveRanks, which fills both the songs and their lyrics.
        f->kugou.lyricCandidates.remove(AppModel::referenceSong(f->kugou.rankSongs[2][1], true)->mid);
        AppModel &model = f->makeModel(true);
        DailyMusicPlan p = plan(QStringLiteral("parody"), 3);
        p.sourceRankID = 2;
        model.setDailyPlans({p});
        QVERIFY(runToEnd(model, [&] { model.startArtistPlan(p.id); }));
        const DailyMusicRun run = ended.at(0);
        // A skipped song does not hold the run back: it counts as submitted with 2 of its 3 songs.
        QCOMPARE(run.state, DailyRunState::submitted);
        QCOMPARE(run.submitted, 2);
        const GenerationRecord *failed = model.recordByID(run.requestIDs[1]);
        QCOMPARE(failed->status, RecordStatus::skipped);
        QVERIFY(failed->error && !failed->error->isEmpty());
        QVERIFY(failed->finishedAt);
        QVERIFY(model.logText().contains(QStringLiteral("《歌2》处理失败，已跳过，继续下一首")));
        // The song without reference lyrics fails before its draft is requested, so two posts
        // remain.
        QCOMPARE(f->bodiesOf(f->maker, lyricsKey).size(), 2);
    }

    void creditsBelowOneStopWithoutTouchingSettledSongs_data()
    {
        QTest::addColumn<qint64>("balance");
        QTest::newRow("0") << qint64(0);
        QTest::newRow("1") << qint64(1);
    }
    void creditsBelowOneStopWithoutTouchingSettledSongs()
    {
        QFETCH(qint64, balance);
        AppModel &model = f->makeModel(false);
        f->maker.balance = balance;
        // With both prices at zero the balance does not shrink during the run, so the two rows
        // test just the limit: 0 stops the run and 1 lets it through.
        f->maker.pricePerLyric = 0;
        f->maker.pricePerGeneration = 0;
        f->maker.workflow.taskBatchPendingPolls = 0;
        const DailyMusicPlan p = plan(QStringLiteral("original"), 3);
        model.setDailyPlans({p});
        // Creates the run and its three records without starting any work, so that one song can be
        // put into a later state first.
        model.prepareDailyRecords(p, QStringLiteral("D"), hv::clock().now());
        const QString settled = model.dailyRuns().at(0).requestIDs[0];
        // A record with a job ID counts as settled: the run must neither submit it again nor
        // change its status when the credits are short.
        model.updateRecord(settled, [](GenerationRecord &r) {
            r.status = RecordStatus::generating;
            r.apiJobId = QStringLiteral("job-early");
        });
        // Points the plan at the prepared run. The pass looks for a run under the plan's execution
        // day, so with another day the edited records would not be used.
        QList<DailyMusicPlan> plans = model.dailyPlans();
        plans[0].executionDay = QStringLiteral("D");
        model.setDailyPlans(plans);
        QVERIFY(runToEnd(model, [&] { model.processDailyPlans(p.id); }));
        const DailyMusicRun run = ended.at(0);
        if (balance == 0) {
            QCOMPARE(run.state, DailyRunState::attention);
            QCOMPARE(run.detail, QStringLiteral("积分不足，请充值后继续本日任务"));
            QCOMPARE(model.recordByID(settled)->status, RecordStatus::generating);
            // Both open songs are marked, not just the one at which the shortage was noticed.
            QCOMPARE(model.recordByID(run.requestIDs[1])->status, RecordStatus::needsAttention);
            QCOMPARE(model.recordByID(run.requestIDs[2])->error, QStringLiteral("积分不足，请充值后继续本日任务"));
        } else {
            QCOMPARE(run.state, DailyRunState::submitted);
            // Three songs less the settled one.
            QCOMPARE(f->bodiesOf(f->maker, lyricsKey).size(), 2);
        }
    }

    void accountChangeStopsTheRunAtTheNextSong_data()
    {
        QTest::addColumn<bool>("signOut");
        QTest::newRow("signed out") << true;
        QTest::newRow("e-mail in another case") << false;
    }
    void accountChangeStopsTheRunAtTheNextSong()
    {
        QFETCH(bool, signOut);
        AppModel &model = f->makeModel(false);
        f->maker.workflow.taskBatchPendingPolls = 0;
        const DailyMusicPlan p = plan(QStringLiteral("original"), 3);
        model.setDailyPlans({p});
        StandinReply slow = StandinReply::json(QJsonObject{{QStringLiteral("title"), QStringLiteral("慢歌")},
                                                           {QStringLiteral("lyrics"), QStringLiteral("词")}});
        // The delay keeps the draft open while the account changes, so the change falls between
        // the request and its answer.
        slow.delayMs = 300;
        f->maker.script(lyricsKey, slow);
        // Reacts to lyrics posts alone. Acting on the earlier theme request would stop the run
        // before its first song.
        connect(&f->maker, &StandinServer::requestReceived, &model, [&](const StandinRequest &r) {
            if (r.key() != lyricsKey)
                return;
            if (signOut)
                model.setIsAuthenticated(false);
            else
                model.setLoginEmail(email.toUpper());
        });
        QVERIFY(runToEnd(model, [&] { model.startArtistPlan(p.id); }));
        const DailyMusicRun run = ended.at(0);
        QCOMPARE(run.state, DailyRunState::attention);
        QCOMPARE(run.detail, QStringLiteral("澜禾账号已切换或退出，任务暂停"));
        // The song in progress is skipped with its own message, while the songs not yet begun are
        // marked for attention and can be resumed.
        QCOMPARE(model.recordByID(run.requestIDs[0])->status, RecordStatus::skipped);
        QCOMPARE(model.recordByID(run.requestIDs[0])->error, QStringLiteral("澜禾账号已退出，任务暂停"));
        QCOMPARE(model.recordByID(run.requestIDs[1])->status, RecordStatus::needsAttention);
        // The answer to the draft may still arrive, but nothing is submitted for generation under
        // the changed account.
        QVERIFY(f->bodiesOf(f->maker, generationsKey).isEmpty());
    }

    void skipDuringADraftKeepsTheSkipAndStartsTheNextPlan()
    {
        AppModel &model = f->makeModel(false);
        f->maker.workflow.taskBatchPendingPolls = 0;
        const DailyMusicPlan p = plan(QStringLiteral("original"), 4);
        DailyMusicPlan next = plan(QStringLiteral("original"), 1);
        next.id = QStringLiteral("P2");
        next.titlesFile = titlesFile("下一首\n"); // its topic cannot collide with the skipped batch's themes
        model.setDailyPlans({p, next});
        StandinReply slow = StandinReply::json(QJsonObject{{QStringLiteral("title"), QStringLiteral("慢歌")},
                                                           {QStringLiteral("lyrics"), QStringLiteral("词")}});
        // Two seconds keep the third draft open long enough for the skip to arrive before its
        // answer.
        slow.delayMs = 2000;
        int lyricPosts = 0;
        connect(&f->maker, &StandinServer::requestReceived, &model, [&](const StandinRequest &r) {
            // The counter goes up for lyrics posts alone, since the key is tested first. Posts 1
            // and 2 get the normal answer and the third one triggers the skip.
            if (r.key() != lyricsKey || ++lyricPosts != 3)
                return;
            // Scripted before the stand-in picks this post's answer, so the skip lands during the draft.
            f->maker.script(lyricsKey, slow);
            // Deferred to the event loop, so the skip does not run inside the server's signal
            // handler.
            QTimer::singleShot(0, &model, [&] { model.skipArtistBatch(p.id); });
        });
        model.startArtistPlan(p.id);
        // Waits until the first plan is well into its songs, so the second start finds a run at
        // work and is queued.
        QTRY_VERIFY_WITH_TIMEOUT(lyricPosts >= 2, 30000);
        model.startArtistPlan(next.id); // waits in the queue
        // The run ID is the plan ID, a dash and the execution day, which is read from the stored
        // plan because a start by hand creates the day key.
        QTRY_VERIFY_WITH_TIMEOUT(runOf(model, QStringLiteral("P2-") + storedPlans().at(1).executionDay.value()).state
                                     == DailyRunState::submitted,
                                 90000);
        const DailyMusicRun run = runsOfPlan(model, p.id).at(0);
        QCOMPARE(run.state, DailyRunState::skipped);
        QCOMPARE(run.detail, QStringLiteral("用户跳过本批；生成记录、成品和合同凭据保留"));
        // A skip by the user is final, so no song of either plan may be left asking for attention.
        for (const GenerationRecord &r : model.generationRecords())
            QVERIFY(r.status != RecordStatus::needsAttention);
        // Index 2 is the song of the third post. Its late answer must not turn the stopped record
        // back into a submission, so it has no job ID.
        QCOMPARE(model.recordByID(run.requestIDs[2])->status, RecordStatus::stopped);
        QVERIFY(!model.recordByID(run.requestIDs[2])->apiJobId);
        // The message belongs to the second plan; the end of the skipped run must not replace it.
        QCOMPARE(model.dailyMessage(), QStringLiteral("阿木 · 原创：") + submittedDetail);
    }

    void draftedSongIsSubmittedWithoutANewDraft()
    {
        AppModel &model = f->makeModel(false);
        DailyMusicPlan p = plan(QStringLiteral("original"), 1);
        p.titlesFile = titlesFile("乙\n");
        p.executionDay = QStringLiteral("D");
        model.setDailyPlans({p});
        model.prepareDailyRecords(p, QStringLiteral("D"), hv::clock().now());
        QList<DailyMusicRun> runs = model.dailyRuns();
        // The song already has the topic 甲, while the file offers 乙. If the run took a new title,
        // both the file and the journal would show it.
        runs[0].references = QList<ReferenceSong>{{QStringLiteral("甲"), QStringLiteral("甲"), QString()}};
        runs[0].selectedTopics = runs[0].references;
        model.setDailyRuns(runs);
        const QString id = runs[0].requestIDs[0];
        // Stored lyrics make the difference: the record asks for attention, yet the run goes
        // straight to generation with the text it has.
        model.updateRecord(id, [](GenerationRecord &r) {
            r.title = QStringLiteral("甲");
            r.lyrics = QStringLiteral("早先写好的词");
            r.status = RecordStatus::needsAttention;
        });
        QVERIFY(runToEnd(model, [&] { model.processDailyPlans(p.id); }));
        QCOMPARE(ended.at(0).state, DailyRunState::submitted);
        QVERIFY(f->bodiesOf(f->maker, lyricsKey).isEmpty());
        QCOMPARE(f->bodiesOf(f->maker, generationsKey).size(), 1);
        QCOMPARE(f->bodiesOf(f->maker, generationsKey).first().value(u"request_id").toString(), id);
        QCOMPARE(readFile(*p.titlesFile), QByteArray("乙\n"));
        QVERIFY(!QFile::exists(TaskTextTitles::journal()));
    }

    void titleFileRunWithAGapStops()
    {
        AppModel &model = f->makeModel(false);
        DailyMusicPlan p = plan(QStringLiteral("original"), 3);
        p.titlesFile = titlesFile("乙\n丙\n");
        p.executionDay = QStringLiteral("D");
        model.setDailyPlans({p});
        model.prepareDailyRecords(p, QStringLiteral("D"), hv::clock().now());
        QList<DailyMusicRun> runs = model.dailyRuns();
        runs[0].references = QList<ReferenceSong>{};
        runs[0].selectedTopics = QList<ReferenceSong>{}; // song 1 has no title although song 2 would get one
        model.setDailyRuns(runs);
        // The job ID settles song 1, so song 2 is the next to need a title. Topics are matched to
        // songs by position, and adding 乙 to the empty list would put it in the place of song 1.
        model.updateRecord(runs[0].requestIDs[0], [](GenerationRecord &r) { r.apiJobId = QStringLiteral("job"); });
        QVERIFY(runToEnd(model, [&] { model.processDailyPlans(p.id); }));
        const DailyMusicRun run = ended.at(0);
        QCOMPARE(run.state, DailyRunState::attention);
        QCOMPARE(run.detail, QStringLiteral("当天题材快照不完整，请核对任务"));
        // The run stops before a title is taken, so both lines are still there.
        QCOMPARE(readFile(*p.titlesFile), QByteArray("乙\n丙\n"));
    }

    // After a replenishment the surviving songs keep their topics; the new slot must not take one of them.
    void newSlotNeverDoublesAKeptTopic()
    {
        AppModel &model = f->makeModel(false);
        DailyMusicPlan p = plan(QStringLiteral("original"), 3);
        p.executionDay = QStringLiteral("D");
        model.setDailyPlans({p});
        model.prepareDailyRecords(p, QStringLiteral("D"), hv::clock().now());
        QList<DailyMusicRun> runs = model.dailyRuns();
        const QStringList ids = runs[0].requestIDs;
        // Four topics for three songs. The selection is not set here, so the run has to work it
        // out from these and the used topics.
        runs[0].references = QList<ReferenceSong>{song(u'1', QStringLiteral("歌1")), song(u'2', QStringLiteral("歌2")),
                                                  song(u'3', QStringLiteral("歌3")), song(u'4', QStringLiteral("歌4"))};
        runs[0].failedRequestIDs = QStringList{QStringLiteral("OLD")};
        model.setDailyRuns(runs);
        // 歌1 and 歌3 are held by the surviving songs, and 歌2 by the failed request OLD, which still
        // blocks it. The second slot is left with 歌4.
        model.setUsedTopicRequests({{QStringLiteral("OLD"), TopicDedupPolicy::key(QStringLiteral("歌2"))},
                                    {ids[0], TopicDedupPolicy::key(QStringLiteral("歌1"))},
                                    {ids[2], TopicDedupPolicy::key(QStringLiteral("歌3"))}});
        // Songs 1 and 3 are already submitted, so the run has work for the second slot alone.
        for (const QString &id : {ids[0], ids[2]})
            model.updateRecord(id, [](GenerationRecord &r) { r.apiJobId = QStringLiteral("job"); });
        QVERIFY(runToEnd(model, [&] { model.processDailyPlans(p.id); }));
        const DailyMusicRun run = ended.at(0);
        QCOMPARE(run.state, DailyRunState::submitted);
        // The kept topics stay at the positions of their songs, and the new one goes between them
        // instead of to the end.
        QCOMPARE(titlesOf(*run.selectedTopics), (QStringList{QStringLiteral("歌1"), QStringLiteral("歌4"), QStringLiteral("歌3")}));
        QCOMPARE(f->bodiesOf(f->maker, lyricsKey).size(), 1);
        QCOMPARE(f->bodiesOf(f->maker, lyricsKey).first().value(u"original_title").toString(), QStringLiteral("歌4"));
    }
};

QTEST_GUILESS_MAIN(TestDailyRun)
#include "tst_dailyrun.moc"
