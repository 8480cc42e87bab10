#include "MakerStandin.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "base/Clock.h"
#include "generation/RecordStatus.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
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
    std::unique_ptr<IsolatedHome> home;
    std::unique_ptr<MakerStandin> maker;
    std::unique_ptr<Clock> fast;
    std::unique_ptr<AppModel> model;
    QString lyrics;
    QString out;

    QStringList submittedTitles() const
    {
        QStringList titles;
        for (const StandinRequest &r : maker->received(QStringLiteral("POST /v1/generations")))
            titles << r.json().value(u"title").toString();
        return titles;
    }
    const GenerationRecord *recordTitled(const QString &title) const
    {
        for (const GenerationRecord &r : model->generationRecords())
            if (r.title == title)
                return &r;
        return nullptr;
    }
    const SongItem *songTitled(const QString &title) const
    {
        for (const SongItem &s : model->songs())
            if (s.title() == title)
                return &s;
        return nullptr;
    }
    QString lastLogLine() const { return model->logText().trimmed().section(u'\n', -1).section(QStringLiteral("] "), 1); }
    void chooseLyrics()
    {
        model->setFolderChooser([this](const FolderRequest &) { return std::optional<QString>(lyrics); });
        model->chooseSource();
    }

private slots:
    void initTestCase() { MakerStandin::audioBytes(QStringLiteral("mp3")); }
    void init()
    {
        home = std::make_unique<IsolatedHome>();
        maker = std::make_unique<MakerStandin>();
        Settings().setString(QStringLiteral("serviceBaseURL"), maker->baseUrl().toString());
        fast = std::make_unique<Clock>();
        fast->setSpeed(50);
        Clock::setInstance(fast.get());
        model = std::make_unique<AppModel>();
        model->setApiKey(maker->issueToken());
        model->setIsAuthenticated(true);
        lyrics = home->path() + QStringLiteral("/歌词");
        out = home->path() + QStringLiteral("/成品");
        model->setOutputFolder(out);
    }
    void cleanup()
    {
        model.reset();
        maker.reset();
        Clock::setInstance(nullptr);
        home.reset();
    }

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
        QCOMPARE(model->songs().size(), 5);

        // The service turns the second submission down.
        int posts = 0;
        connect(maker.get(), &StandinServer::requestReceived, this, [&](const StandinRequest &r) {
            if (r.key() == u"POST /v1/generations" && ++posts == 2)
                maker->script(r.key(), StandinReply::json(QJsonObject{{"detail", "内容审核未通过"}}, 400));
        });
        std::optional<GenerationRecord> rejected;
        connect(model.get(), &AppModel::logTextChanged, this, [&] {
            if (!rejected && model->logText().contains(QStringLiteral("❌ 《2》")))
                rejected = *recordTitled(QStringLiteral("2"));
        });

        QStringList balances;
        connect(model.get(), &AppModel::balanceTextChanged, this, [&] { balances << model->balanceText(); });
        model->start();
        QVERIFY(model->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!model->isRunning(), 60000);

        // In file-browser order; the blank and bad files never go out. The polling may send 2 again in between.
        QStringList firstSeen = submittedTitles();
        firstSeen.removeDuplicates();
        QCOMPARE(firstSeen, (QStringList{"1", "2", "10"}));
        QCOMPARE(balances.value(0), QStringLiteral("可用积分：120")); // shown, not compared with the prices
        QCOMPARE(model->summary(), QStringLiteral("批量完成：成功 2，失败 3"));
        QCOMPARE(lastLogLine(), QStringLiteral("批量完成：成功 2，失败 3。成品目录：") + out);
        QVERIFY(model->logText().contains(QStringLiteral("📤 1/5《1》已提交到澜禾API，任务：job-1")));
        QVERIFY(model->logText().contains(QStringLiteral("❌ 《2》：内容审核未通过")));
        QVERIFY(model->logText().contains(QStringLiteral("❌ 《空白》：歌词文件为空")));

        for (const QString &title : {QStringLiteral("1"), QStringLiteral("10")}) {
            const SongItem *song = songTitled(title);
            QCOMPARE(song->status, RecordStatus::succeeded);
            QVERIFY(QFileInfo(song->localFile).isFile());
            QVERIFY(song->localFile.startsWith(out + u'/' + title + u'/'));
            const GenerationRecord *r = recordTitled(title);
            QCOMPARE(r->apiJobId, song->taskId);
            QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                        .match(r->id).hasMatch());
            QCOMPARE(r->dailyStyle, model->style());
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
        QVERIFY(model->recordPollingStarted());
        QTRY_VERIFY_WITH_TIMEOUT(recordTitled(QStringLiteral("2"))->status == RecordStatus::succeeded, 30000);
        int sent = 0;
        for (const StandinRequest &r : maker->received(QStringLiteral("POST /v1/generations")))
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
        model->setCountOption(QStringLiteral("2"));
        model->setSubmitInterval(30);
        model->setStopRequested(true); // left from an earlier stop: start clears it
        if (submitMs > 0) {
            // Answer the first submission late; later ones fall through to the stand-in's own route.
            StandinReply slow = StandinReply::json(QJsonObject{{"id", "job-slow"}});
            slow.delayMs = submitMs / 50;
            maker->script(QStringLiteral("POST /v1/generations"), slow);
            maker->addJob(QStringLiteral("job-slow"));
        }
        QList<qint64> arrivals;
        connect(maker.get(), &StandinServer::requestReceived, this, [&](const StandinRequest &r) {
            if (r.key() == u"POST /v1/generations")
                arrivals << hv::clock().monotonicMs();
        });
        QStringList summaries;
        connect(model.get(), &AppModel::summaryChanged, this, [&] { summaries << model->summary(); });

        model->start();
        QTRY_VERIFY_WITH_TIMEOUT(!model->isRunning(), 60000);
        QCOMPARE(arrivals.size(), 2);
        const double gap = double(arrivals[1] - arrivals[0]) / 1000.0;
        QVERIFY2(gap >= gapSeconds - 1 && gap < gapSeconds + 10, qPrintable(QString::number(gap)));
        QCOMPARE(summaries.count(QStringLiteral("已提交 1/2，按 30 秒间隔继续提交")), 1);
        for (const QString &s : summaries)
            QVERIFY2(!s.startsWith(QStringLiteral("已提交 2/2，按")), qPrintable(s)); // no pause after the last song
        QCOMPARE(model->summary(), QStringLiteral("批量完成：成功 2，失败 0"));
        QCOMPARE(songTitled(QStringLiteral("c"))->status, QStringLiteral("等待"));
    }

    void noIntervalStillSaysSoOncePerSong()
    {
        for (const char *name : {"a.txt", "b.txt"})
            write(lyrics + u'/' + QString::fromLatin1(name), "歌词");
        chooseLyrics();
        QStringList summaries;
        connect(model.get(), &AppModel::summaryChanged, this, [&] { summaries << model->summary(); });
        model->start();
        QTRY_VERIFY_WITH_TIMEOUT(!model->isRunning(), 60000);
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
        model->setSubmitInterval(30);
        maker->defaultPendingPolls = 1000; // the songs never finish on their own
        if (duringSubmission) {
            connect(maker.get(), &StandinServer::requestReceived, this, [&](const StandinRequest &r) {
                if (r.key() == u"POST /v1/generations")
                    model->stop();
            });
        } else {
            connect(model.get(), &AppModel::summaryChanged, this, [&] {
                if (model->summary().startsWith(QStringLiteral("已提交 1/3，按")))
                    model->stop();
            });
        }
        model->start();
        QTRY_VERIFY_WITH_TIMEOUT(!model->isRunning(), 60000);

        QCOMPARE(submittedTitles(), QStringList{"a"});
        QCOMPARE(model->summary(), QStringLiteral("已停止：成功 0，失败 1"));
        QCOMPARE(lastLogLine(), QStringLiteral("已停止：成功 0，失败 1。成品目录：") + out);
        const GenerationRecord *a = recordTitled(QStringLiteral("a"));
        QCOMPARE(a->status, RecordStatus::stopped);
        QVERIFY(a->finishedAt && !a->error);
        QCOMPARE(model->generationRecords().size(), 1);
        QCOMPARE(songTitled(QStringLiteral("b"))->status, QStringLiteral("等待"));
        QCOMPARE(songTitled(QStringLiteral("c"))->status, QStringLiteral("等待"));
        if (duringSubmission) { // accepted, then stopped at the monitor's first look, without a query
            QCOMPARE(songTitled(QStringLiteral("a"))->status, QStringLiteral("已提交，后台生成中"));
            QCOMPARE(maker->received(QStringLiteral("GET /v1/generations/job-1")).size(), 0);
        }
    }

    void aBalanceFailureChangesNothing()
    {
        write(lyrics + QStringLiteral("/a.txt"), "歌词");
        chooseLyrics();
        const QString summary = model->summary();
        const QString log = model->logText();
        maker->script(QStringLiteral("GET /v1/balance"), StandinReply::json(QJsonObject{{"detail", "服务繁忙"}}, 500));
        QSignalSpy alerts(model.get(), &AppModel::alertRequested);
        model->start();
        QTRY_VERIFY_WITH_TIMEOUT(!model->isRunning(), 20000);
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.first().first().toString(), QStringLiteral("澜禾API连接或密钥验证失败：服务繁忙"));
        QVERIFY(model->generationRecords().isEmpty());
        QCOMPARE(model->summary(), summary);
        QCOMPARE(model->logText(), log);
        QCOMPARE(model->songs().first().status, QStringLiteral("等待"));
        QVERIFY(submittedTitles().isEmpty());
    }

    void anOutputFolderThatCannotBeMadeEndsTheRun()
    {
        write(lyrics + QStringLiteral("/a.txt"), "歌词");
        write(home->path() + QStringLiteral("/占用"), "a file where the folder should go");
        chooseLyrics();
        model->setOutputFolder(home->path() + QStringLiteral("/占用/成品"));
        QSignalSpy alerts(model.get(), &AppModel::alertRequested);
        model->start();
        QTRY_VERIFY_WITH_TIMEOUT(!model->isRunning(), 20000);
        QCOMPARE(alerts.size(), 1);
        QVERIFY(alerts.first().first().toString().startsWith(QStringLiteral("无法创建成品目录：")));
        QCOMPARE(model->balanceText(), QStringLiteral("可用积分：120"));
        QVERIFY(model->generationRecords().isEmpty());
        QVERIFY(submittedTitles().isEmpty());
        // start stored the folder before the run began
        QCOMPARE(model->settings().string(QStringLiteral("outputFolder")), home->path() + QStringLiteral("/占用/成品"));
    }
};

QTEST_GUILESS_MAIN(TestTxtBatch)
#include "tst_txtbatch.moc"
