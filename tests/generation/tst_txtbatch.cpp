#include "ModelFixture.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "base/Clock.h"
#include "generation/InterruptedSubmission.h"
#include "generation/RecordStatus.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {
void write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}
} // namespace

class TestTxtBatch : public QObject
{
    Q_OBJECT
    std::unique_ptr<ModelFixture> fx;
    QString lyrics;
    QString out;

    QStringList submittedTitles() const
    {
        QStringList titles;
        for (const StandinRequest &r : fx->maker.received(QStringLiteral("POST /v1/generations")))
            titles << r.json().value(u"title").toString();
        return titles;
    }
    const GenerationRecord *recordTitled(const QString &title) const
    {
        for (const GenerationRecord &r : fx->model->generationRecords())
            if (r.title == title)
                return &r;
        return nullptr;
    }
    const SongItem *songTitled(const QString &title) const
    {
        for (const SongItem &s : fx->model->songs())
            if (s.title() == title)
                return &s;
        return nullptr;
    }
    QString lastLogLine() const { return fx->model->logText().trimmed().section(u'\n', -1).section(QStringLiteral("] "), 1); }
    void chooseLyrics()
    {
        fx->model->setFolderChooser([this](const FolderRequest &) { return std::optional<QString>(lyrics); });
        fx->model->chooseSource();
    }

    // Syncs until every record has come home (or gives up after a few passes).
    void syncUntilSaved()
    {
        const auto saved = [this] {
            for (const GenerationRecord &r : fx->model->generationRecords())
                if (r.status != RecordStatus::succeeded && r.status != RecordStatus::skipped)
                    return false;
            return true;
        };
        for (int pass = 0; pass < 8 && !saved(); ++pass)
            QVERIFY(await(fx->model->refreshRecords()).done);
        QVERIFY(saved());
    }
    // Every record the service heard of has exactly one job, made for its own request id, charged once.
    void verifyOneJobPerRecord()
    {
        QSet<QString> jobs;
        for (const GenerationRecord &r : fx->model->generationRecords()) {
            QCOMPARE(r.status, RecordStatus::succeeded);
            QVERIFY(r.apiJobId);
            QCOMPARE(fx->maker.jobByRequestID.value(r.id), *r.apiJobId);
            jobs.insert(*r.apiJobId);
        }
        QCOMPARE(jobs.size(), fx->model->generationRecords().size());
        QCOMPARE(fx->maker.jobs.size(), jobs.size());
        QCOMPARE(fx->maker.balance, 120 - fx->maker.pricePerGeneration * jobs.size());
    }

private slots:
    void initTestCase() { MakerStandin::audioBytes(QStringLiteral("mp3")); }
    void init()
    {
        fx = std::make_unique<ModelFixture>();
        fx->makeModel();
        lyrics = fx->home.path() + QStringLiteral("/歌词");
        out = fx->output;
    }
    void cleanup() { fx.reset(); }

    void runsAFolderOfLyricsThroughTheService()
    {
        write(lyrics + QStringLiteral("/1.txt"), "第一首\n");
        write(lyrics + QStringLiteral("/2.txt"), "第二首\n");
        write(lyrics + QStringLiteral("/10.txt"), "  第十首  \n");
        write(lyrics + QStringLiteral("/空白.txt"), " \n\t\n  ");
        write(lyrics + QStringLiteral("/坏.txt"), "\xff\xfe\x00歌");
        write(lyrics + QStringLiteral("/.hidden.txt"), "隐藏");
        write(lyrics + QStringLiteral("/子文件夹/3.txt"), "子文件夹");
        chooseLyrics();
        QCOMPARE(fx->model->songs().size(), 5);

        // The service turns the second submission down.
        int posts = 0;
        connect(&fx->maker, &StandinServer::requestReceived, this, [&](const StandinRequest &r) {
            if (r.key() == u"POST /v1/generations" && ++posts == 2)
                fx->maker.script(r.key(), StandinReply::json(QJsonObject{{"detail", "内容审核未通过"}}, 400));
        });
        std::optional<GenerationRecord> rejected;
        connect(fx->model.get(), &AppModel::logTextChanged, this, [&] {
            if (!rejected && fx->model->logText().contains(QStringLiteral("❌ 《2》")))
                rejected = *recordTitled(QStringLiteral("2"));
        });

        QStringList balances;
        connect(fx->model.get(), &AppModel::balanceTextChanged, this, [&] { balances << fx->model->balanceText(); });
        fx->model->start();
        QVERIFY(fx->model->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!fx->model->isRunning(), 60000);

        // In file-browser order; the blank and bad files never go out. The polling may send 2 again in between.
        QStringList firstSeen = submittedTitles();
        firstSeen.removeDuplicates();
        QCOMPARE(firstSeen, (QStringList{"1", "2", "10"}));
        QCOMPARE(balances.value(0), QStringLiteral("可用积分：120")); // shown, not compared with the prices
        QCOMPARE(fx->model->summary(), QStringLiteral("批量完成：成功 2，失败 3"));
        QCOMPARE(lastLogLine(), QStringLiteral("批量完成：成功 2，失败 3。成品目录：") + out);
        QVERIFY(fx->model->logText().contains(QStringLiteral("📤 1/5《1》已提交到澜禾API，任务：job-1")));
        QVERIFY(fx->model->logText().contains(QStringLiteral("❌ 《2》：内容审核未通过")));
        QVERIFY(fx->model->logText().contains(QStringLiteral("❌ 《空白》：歌词文件为空")));

        for (const QString &title : {QStringLiteral("1"), QStringLiteral("10")}) {
            const SongItem *song = songTitled(title);
            QCOMPARE(song->status, RecordStatus::succeeded);
            QVERIFY(QFileInfo(song->localFile).isFile());
            QVERIFY(song->localFile.startsWith(out + u'/' + title + u'/'));
            const GenerationRecord *r = recordTitled(title);
            QCOMPARE(r->apiJobId, song->taskId);
            QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                        .match(r->id).hasMatch());
            QCOMPARE(r->dailyStyle, fx->model->style());
        }
        QCOMPARE(recordTitled(QStringLiteral("10"))->lyrics, QStringLiteral("  第十首  \n")); // sent untrimmed
        QCOMPARE(songTitled(QStringLiteral("2"))->status, QStringLiteral("提交失败：内容审核未通过"));
        QCOMPARE(songTitled(QStringLiteral("空白"))->status, QStringLiteral("提交失败：歌词文件为空"));
        QVERIFY(songTitled(QStringLiteral("坏"))->status.startsWith(QStringLiteral("提交失败：")));

        const GenerationRecord blank = *recordTitled(QStringLiteral("空白"));
        QCOMPARE(blank.status, RecordStatus::awaitingAutoRetry);
        QCOMPARE(blank.error, QStringLiteral("歌词文件为空"));
        QVERIFY(!blank.lyrics && !blank.apiJobId);
        QCOMPARE(blank.workflow, true);

        // The rejected song waited with its lyrics, and the polling sends it again under the same id.
        QVERIFY(rejected);
        QCOMPARE(rejected->status, RecordStatus::awaitingAutoRetry);
        QCOMPARE(rejected->error, QStringLiteral("内容审核未通过"));
        QCOMPARE(rejected->lyrics, QStringLiteral("第二首\n"));
        QVERIFY(rejected->processingStartedAt && !rejected->apiJobId);
        QVERIFY(fx->model->recordPollingStarted());
        QTRY_VERIFY_WITH_TIMEOUT(recordTitled(QStringLiteral("2"))->status == RecordStatus::succeeded, 30000);
        int sent = 0;
        for (const StandinRequest &r : fx->maker.received(QStringLiteral("POST /v1/generations")))
            sent += r.json().value(u"request_id").toString() == rejected->id;
        QCOMPARE(sent, 2);
        QCOMPARE(submittedTitles().size(), 4);
    }

    void submissionsArePaced_data()
    {
        QTest::addColumn<int>("submitMs"); // how long the first submission takes, clock time
        QTest::addColumn<int>("gapSeconds");
        QTest::newRow("quick submission") << 0 << 30;
        QTest::newRow("slow submission counts towards the pause") << 8000 << 30;
        QTest::newRow("submission longer than the pause") << 40000 << 40;
    }
    void submissionsArePaced()
    {
        QFETCH(int, submitMs);
        QFETCH(int, gapSeconds);
        for (const char *name : {"a.txt", "b.txt", "c.txt"})
            write(lyrics + u'/' + QString::fromLatin1(name), "歌词");
        chooseLyrics();
        fx->model->setCountOption(QStringLiteral("2"));
        fx->model->setSubmitInterval(30);
        fx->model->setStopRequested(true); // left from an earlier stop: start clears it
        if (submitMs > 0) {
            // Answer the first submission late; later ones fall through to the stand-in's own route.
            StandinReply slow = StandinReply::json(QJsonObject{{"id", "job-slow"}});
            slow.delayMs = submitMs;
            fx->maker.script(QStringLiteral("POST /v1/generations"), slow);
            fx->maker.addJob(QStringLiteral("job-slow"));
        }
        QList<qint64> arrivals;
        connect(&fx->maker, &StandinServer::requestReceived, this, [&](const StandinRequest &r) {
            if (r.key() == u"POST /v1/generations")
                arrivals << hv::clock().monotonicMs();
        });
        QStringList summaries;
        connect(fx->model.get(), &AppModel::summaryChanged, this, [&] { summaries << fx->model->summary(); });

        fx->model->start();
        QTRY_VERIFY_WITH_TIMEOUT(!fx->model->isRunning(), 60000);
        QCOMPARE(arrivals.size(), 2);
        const double gap = double(arrivals[1] - arrivals[0]) / 1000.0;
        QVERIFY2(gap >= gapSeconds - 1 && gap < gapSeconds + 10, qPrintable(QString::number(gap)));
        QCOMPARE(summaries.count(QStringLiteral("已提交 1/2，按 30 秒间隔继续提交")), 1);
        for (const QString &s : summaries)
            QVERIFY2(!s.startsWith(QStringLiteral("已提交 2/2，按")), qPrintable(s)); // no pause after the last song
        QCOMPARE(fx->model->summary(), QStringLiteral("批量完成：成功 2，失败 0"));
        QCOMPARE(songTitled(QStringLiteral("c"))->status, QStringLiteral("等待"));
    }

    void noIntervalStillSaysSoOncePerSong()
    {
        for (const char *name : {"a.txt", "b.txt"})
            write(lyrics + u'/' + QString::fromLatin1(name), "歌词");
        chooseLyrics();
        QStringList summaries;
        connect(fx->model.get(), &AppModel::summaryChanged, this, [&] { summaries << fx->model->summary(); });
        fx->model->start();
        QTRY_VERIFY_WITH_TIMEOUT(!fx->model->isRunning(), 60000);
        QCOMPARE(summaries.mid(0, 3), (QStringList{QStringLiteral("提交 1/2：《a》"),
                                                   QStringLiteral("已提交 1/2，按 0 秒间隔继续提交"),
                                                   QStringLiteral("提交 2/2：《b》")}));
        QCOMPARE(summaries.at(3), QStringLiteral("已提交 2 首，后台并行生成和下载中…"));
        QVERIFY(summaries.contains(QStringLiteral("已提交 2 首；已完成 1，失败 0")));
        QCOMPARE(summaries.last(), QStringLiteral("批量完成：成功 2，失败 0"));
    }

    void stopEndsTheRunAndItsMonitors_data()
    {
        QTest::addColumn<bool>("duringSubmission"); // else during the pause after it
        QTest::newRow("during a submission") << true;
        QTest::newRow("during a pause") << false;
    }
    void stopEndsTheRunAndItsMonitors()
    {
        QFETCH(bool, duringSubmission);
        for (const char *name : {"a.txt", "b.txt", "c.txt"})
            write(lyrics + u'/' + QString::fromLatin1(name), "歌词");
        chooseLyrics();
        fx->model->setSubmitInterval(30);
        fx->maker.defaultPendingPolls = 1000; // the songs never finish on their own
        if (duringSubmission) {
            connect(&fx->maker, &StandinServer::requestReceived, this, [&](const StandinRequest &r) {
                if (r.key() == u"POST /v1/generations")
                    fx->model->stop();
            });
        } else {
            connect(fx->model.get(), &AppModel::summaryChanged, this, [&] {
                if (fx->model->summary().startsWith(QStringLiteral("已提交 1/3，按")))
                    fx->model->stop();
            });
        }
        fx->model->start();
        QTRY_VERIFY_WITH_TIMEOUT(!fx->model->isRunning(), 60000);

        QCOMPARE(submittedTitles(), QStringList{"a"});
        QCOMPARE(fx->model->summary(), QStringLiteral("已停止：成功 0，失败 1"));
        QCOMPARE(lastLogLine(), QStringLiteral("已停止：成功 0，失败 1。成品目录：") + out);
        const GenerationRecord *a = recordTitled(QStringLiteral("a"));
        QCOMPARE(a->status, RecordStatus::stopped);
        QVERIFY(a->finishedAt && !a->error);
        QCOMPARE(fx->model->generationRecords().size(), 1);
        QCOMPARE(songTitled(QStringLiteral("b"))->status, QStringLiteral("等待"));
        QCOMPARE(songTitled(QStringLiteral("c"))->status, QStringLiteral("等待"));
        if (duringSubmission) { // accepted, then stopped at the monitor's first look, without a query
            QCOMPARE(songTitled(QStringLiteral("a"))->status, QStringLiteral("已提交，后台生成中"));
            QCOMPARE(fx->maker.received(QStringLiteral("GET /v1/generations/job-1")).size(), 0);
        }
    }

    void aRecordLeftAtSubmittingIsSentAgainUnderItsRequestID_data()
    {
        QTest::addColumn<bool>("withLyrics");
        QTest::addColumn<bool>("serviceHasIt");
        QTest::newRow("the service took it, the answer was lost") << true << true;
        QTest::newRow("it never reached the service") << true << false;
        QTest::newRow("cut before its lyrics were read") << false << false;
    }
    void aRecordLeftAtSubmittingIsSentAgainUnderItsRequestID()
    {
        QFETCH(bool, withLyrics);
        QFETCH(bool, serviceHasIt);
        fx->model.reset();
        GenerationRecord left;
        left.id = QStringLiteral("6F1C2A9E-3B7D-4C55-8E21-0A9B8C7D6E5F");
        left.title = QStringLiteral("夜航");
        left.status = RecordStatus::submitting;
        left.startedAt = hv::clock().now().addSecs(-3600);
        left.outputFolder = out;
        if (withLyrics) {
            left.lyrics = QStringLiteral("夜航的歌词\n");
            left.processingStartedAt = left.startedAt;
            left.dailyStyle = QStringLiteral("民谣");
        }
        writeFile(AppModel::recordsFileURL(false), encodeGenerationRecords({left}));
        if (serviceHasIt) { // accepted and charged before the program ended
            fx->maker.addJob(QStringLiteral("job-1")).requestID = left.id;
            fx->maker.jobByRequestID.insert(left.id, QStringLiteral("job-1"));
            fx->maker.balance -= fx->maker.pricePerGeneration;
        }
        fx->makeModel();

        const GenerationRecord taken = fx->model->generationRecords().value(0);
        QCOMPARE(taken.status, withLyrics ? RecordStatus::awaitingAutoRetry : RecordStatus::skipped);
        QCOMPARE(taken.error, withLyrics ? InterruptedSubmission::resendError : InterruptedSubmission::notSentError);
        QVERIFY(fx->model->logText().contains(QStringLiteral("提交时程序被中断")));
        // What the start decided is stored, so a second cut changes nothing of it.
        QTRY_COMPARE(decodeGenerationRecords(readFile(AppModel::recordsFileURL(false))).value(0).status, taken.status);

        syncUntilSaved();
        const QList<StandinRequest> posts = fx->maker.received(QStringLiteral("POST /v1/generations"));
        if (!withLyrics) {
            QVERIFY(posts.isEmpty());
            QVERIFY(fx->maker.jobs.isEmpty());
            return;
        }
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().json().value(u"request_id").toString(), left.id);
        QCOMPARE(posts.first().json().value(u"prompt").toString(), *left.lyrics);
        QCOMPARE(posts.first().json().value(u"tags").toString(), QStringLiteral("民谣"));
        verifyOneJobPerRecord();
        QCOMPARE(*fx->model->generationRecords().first().apiJobId, QStringLiteral("job-1"));
    }

    // A kill leaves the records file as it was at that moment; a quit saves what the program held. After
    // the next start every song the batch had begun ends saved with one job, charged once.
    void aBatchCutOffAtAnyMomentEndsWithOneJobPerSong_data()
    {
        QTest::addColumn<int>("cutAt");    // the submission during which the program ends
        QTest::addColumn<bool>("reached"); // whether the service took that submission
        QTest::addColumn<bool>("kill");    // kill (the disk as it was) or quit (the normal path)
        QTest::newRow("kill during the first submission, accepted") << 1 << true << true;
        QTest::newRow("kill during the second submission, accepted") << 2 << true << true;
        QTest::newRow("kill during the second submission, never arrived") << 2 << false << true;
        QTest::newRow("quit during the second submission, accepted") << 2 << true << false;
        QTest::newRow("quit during the first submission, never arrived") << 1 << false << false;
    }
    void aBatchCutOffAtAnyMomentEndsWithOneJobPerSong()
    {
        QFETCH(int, cutAt);
        QFETCH(bool, reached);
        QFETCH(bool, kill);
        for (const char *name : {"a", "b", "c"})
            write(lyrics + u'/' + QLatin1String(name) + QStringLiteral(".txt"), QByteArray("歌词 ") + name);
        chooseLyrics();
        fx->maker.defaultPendingPolls = 0;

        bool cut = false;
        int posts = 0;
        QByteArray onDisk;
        const QMetaObject::Connection program = connect(&fx->maker, &StandinServer::requestReceived, this, [&](const StandinRequest &r) {
            if (cut) { // the program is gone: nothing it still sends arrives
                fx->maker.script(r.key(), StandinReply::dropped(1));
                return;
            }
            if (r.key() != u"POST /v1/generations" || ++posts != cutAt)
                return;
            cut = true;
            onDisk = readFile(AppModel::recordsFileURL(false));
            if (!reached)
                fx->maker.script(r.key(), StandinReply::dropped(1));
            QTimer::singleShot(0, this, [this] { fx->model.reset(); });
        });
        fx->model->start();
        QTRY_VERIFY_WITH_TIMEOUT(!fx->model, 20000);
        disconnect(program);
        fx->maker.clearScripts();
        if (kill)
            writeFile(AppModel::recordsFileURL(false), onDisk);

        // A wait of the gone program's abandoned tasks stays registered on the test clock; the new
        // start is not to wait for it.
        fx->clock.setIdleAdvance(false);
        fx->makeModel();
        fx->clock.setIdleAdvance(true);
        QVERIFY(fx->model->generationRecords().size() >= cutAt);
        syncUntilSaved();
        verifyOneJobPerRecord();
    }

    void aBalanceFailureChangesNothing()
    {
        write(lyrics + QStringLiteral("/a.txt"), "歌词");
        chooseLyrics();
        const QString summary = fx->model->summary();
        const QString log = fx->model->logText();
        fx->maker.script(QStringLiteral("GET /v1/balance"), StandinReply::json(QJsonObject{{"detail", "服务繁忙"}}, 500));
        QSignalSpy alerts(fx->model.get(), &AppModel::alertRequested);
        fx->model->start();
        QTRY_VERIFY_WITH_TIMEOUT(!fx->model->isRunning(), 20000);
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.first().first().toString(), QStringLiteral("澜禾API连接或密钥验证失败：服务繁忙"));
        QVERIFY(fx->model->generationRecords().isEmpty());
        QCOMPARE(fx->model->summary(), summary);
        QCOMPARE(fx->model->logText(), log);
        QCOMPARE(fx->model->songs().first().status, QStringLiteral("等待"));
        QVERIFY(submittedTitles().isEmpty());
    }

    void anOutputFolderThatCannotBeMadeEndsTheRun()
    {
        write(lyrics + QStringLiteral("/a.txt"), "歌词");
        write(fx->home.path() + QStringLiteral("/占用"), "a file where the folder should go");
        chooseLyrics();
        fx->model->setOutputFolder(fx->home.path() + QStringLiteral("/占用/成品"));
        QSignalSpy alerts(fx->model.get(), &AppModel::alertRequested);
        fx->model->start();
        QTRY_VERIFY_WITH_TIMEOUT(!fx->model->isRunning(), 20000);
        QCOMPARE(alerts.size(), 1);
        QVERIFY(alerts.first().first().toString().startsWith(QStringLiteral("无法创建成品目录：")));
        QCOMPARE(fx->model->balanceText(), QStringLiteral("可用积分：120"));
        QVERIFY(fx->model->generationRecords().isEmpty());
        QVERIFY(submittedTitles().isEmpty());
        // start stored the folder before the run began
        QCOMPARE(fx->model->settings().string(QStringLiteral("outputFolder")), fx->home.path() + QStringLiteral("/占用/成品"));
    }
};

QTEST_GUILESS_MAIN(TestTxtBatch)
#include "tst_txtbatch.moc"
