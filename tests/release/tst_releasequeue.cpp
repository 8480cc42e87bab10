/*
 * Checks how songs enter and leave the upload queue through FanqieUploadManager: by hand with
 * enqueue(), automatically with reconcile(), and out again when their audio is deleted. Each test
 * gets a fresh fixture with accounts A and B, with A selected and its naming fixed so that titles
 * are predictable. Results are read in three places: the manager's job list, its message and the
 * jobs file on disk. Versions count from 0 in the calls and job IDs, but from 1 in messages and
 * folder names.
 */
#include "ReleaseFixture.h"
#include "base/Clock.h"
#include "generation/GenerationRecord.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

class TestReleaseQueue : public QObject
{
    Q_OBJECT
    std::unique_ptr<ReleaseFixture> fx;
    // Declared after fx, so it is also destroyed before it; cleanup() keeps the same order and the
    // manager goes while its fixture still exists.
    std::unique_ptr<FanqieUploadManager> m;

    // Writes two real audio files under the fixture's home, one folder per version: audioFiles[0]
    // is in 版本1. Records with different IDs get separate folders.
    GenerationRecord record(const QString &id = u"rec"_s)
    {
        GenerationRecord r;
        r.id = id;
        r.title = u"晚风"_s;
        const QString folder = fx->home.path() + u"/Music/"_s + id;
        for (int v = 1; v <= 2; ++v) {
            r.audioFiles << folder + u"/版本%1/a.mp3"_s.arg(v);
            writeFile(r.audioFiles.last(), "audio");
        }
        r.lyrics = u"第一行\n"_s;
        r.finishedAt = hv::clock().now();
        return r;
    }

private slots:
    void init()
    {
        fx = std::make_unique<ReleaseFixture>();
        FanqieAccount a = account(u"A"_s);
        // With random naming off, version 1 takes secondVersionSuffix, so titles can be compared
        // without scripting the random source.
        a.randomNaming = false;
        a.secondVersionSuffix = u"回响版"_s;
        fx->storeAccounts({a, account(u"B"_s)}, u"A"_s);
        m = fx->start();
    }
    void cleanup()
    {
        m.reset();
        fx.reset();
    }

    void refusals_data()
    {
        QTest::addColumn<qint64>("version");
        QTest::addColumn<QString>("message");
        // The record has two audio files, so 0 and 1 are the valid versions; -1 and 2 are the
        // nearest values outside.
        QTest::newRow("below") << qint64(-1) << "这个版本还没有保存到本机";
        QTest::newRow("at count") << qint64(2) << "这个版本还没有保存到本机";
    }
    void refusals()
    {
        QFETCH(qint64, version);
        QFETCH(QString, message);
        QVERIFY(!m->enqueue(record(), version, {}));
        QCOMPARE(m->message(), message);
        // A refusal must come before any save: the jobs file has not even been created.
        QVERIFY(!QFileInfo::exists(fx->jobsFile()));
    }

    void enqueueAddsOneJobPerVersionAndAccount()
    {
        const GenerationRecord r = record();
        QVERIFY(m->enqueue(r, 1, {}));
        QCOMPARE(m->message(), u"已加入《晚风》版本 2"_s);
        const FanqieUploadJob &j = m->jobs().first();
        QCOMPARE(j.id, u"A-rec-1"_s);
        QCOMPARE(j.title, u"晚风（回响版）"_s);
        QCOMPARE(j.lyrics, u"第一行\n"_s);
        QCOMPARE(j.detail, u"等待发行预检"_s);
        QCOMPARE(j.state, u"待上传"_s);
        // The lyrics are also written as a text file next to the audio of the queued version.
        QCOMPARE(readFile(QFileInfo(r.audioFiles[1]).absolutePath() + u"/歌词.txt"_s), QByteArray("第一行\n"));

        // The bytes are kept to show that the refused repeat leaves the file's content as it was.
        const QByteArray file = readFile(fx->jobsFile());
        QVERIFY(!m->enqueue(r, 1, {}));
        QCOMPARE(m->message(), u"《晚风》版本 2 已在上传队列"_s);
        QCOMPARE(readFile(fx->jobsFile()), file);

        // The account ID is the first part of the job ID, so the same record and version can be
        // queued once more under B.
        m->selectAccount(u"B"_s);
        QVERIFY(m->enqueue(r, 1, {}));
        QCOMPARE(m->jobs().size(), 2);
    }

    void blankLyricsWithoutAFile()
    {
        GenerationRecord r = record();
        // Lyrics of spaces alone count as none. The song is still queued, but its detail asks for
        // the lyrics file.
        r.lyrics = u"   "_s;
        QVERIFY(m->enqueue(r, 0, {}));
        QCOMPARE(m->jobs().first().lyrics, QString());
        QCOMPARE(m->jobs().first().detail, u"缺少歌词，请先补齐歌词文件"_s);
    }

    void confirmedReceiptComesBackReleased()
    {
        // Receipts are keyed by job ID, and version 0 of this record under A becomes A-rec-0. The
        // receipt is there before the job, so the new job starts as submitted and is not ready for
        // another upload.
        m->saveReceipts({{u"A-rec-0"_s, u"confirmed"_s}});
        QVERIFY(m->enqueue(record(), 0, {}));
        QCOMPARE(m->jobs().first().state, u"已提交"_s);
        QCOMPARE(m->jobs().first().releaseMark, u"已发行"_s);
        QCOMPARE(m->batchReadyCount(), 0);
    }

    void reconcileQueuesFinishedSongsOnce()
    {
        GenerationRecord finished = record(u"done"_s);
        GenerationRecord unfinished = record(u"open"_s);
        unfinished.finishedAt.reset();
        GenerationRecord daily = record(u"daily"_s);
        daily.releaseAccountID = u"A"_s;
        m->reconcile({finished, unfinished, daily}, {});
        QVERIFY(m->jobs().isEmpty()); // automatic queueing is off

        // Switching automatic queueing on stores the time it happened. The record was stamped
        // before that, so its finish time is moved an hour ahead to lie after the switch.
        finished.finishedAt = hv::clock().now().addSecs(3600);
        m->setAutomaticQueue(true);
        m->reconcile({finished, unfinished, daily}, {});
        // Three records with two audio files each are passed in, but only two jobs may result.
        QCOMPARE(m->jobs().size(), 2);
        // The same input again adds nothing, so reconcile() can be called repeatedly.
        m->reconcile({finished, unfinished, daily}, {});
        QCOMPARE(m->jobs().size(), 2);
        QCOMPARE(m->batchReadyCount(), 2);
    }

    void cancelDeletedAssets()
    {
        const GenerationRecord r = record();
        QVERIFY(m->enqueue(r, 0, {}));
        QVERIFY(m->enqueue(r, 1, {}));
        // While work is running, a deletion leaves the job's state alone. The first path is
        // therefore passed again once work has stopped.
        m->setIsWorking(true);
        m->cancelDeletedAssets({r.audioFiles[0]});
        QCOMPARE(m->jobs().first().state, u"待上传"_s);
        m->setIsWorking(false);
        m->cancelDeletedAssets({r.audioFiles[0], r.audioFiles[1]});
        QCOMPARE(m->jobs().first().state, u"已取消"_s);
        QCOMPARE(m->jobs().first().detail, u"本地成品已删除，已停止自动发行"_s);
        // The second job is read from the file to show that the cancellation was saved, not just
        // made in memory.
        QCOMPARE(readFanqieUploadJobsFile(fx->jobsFile())->at(1).state, u"已取消"_s);
    }

    void aFailedWriteIsNotReportedAsAdded()
    {
        // A folder where the jobs file goes: the write fails even for root.
        QVERIFY(QDir().mkpath(fx->jobsFile()));
        m->enqueue(record(), 0, {});
        QVERIFY2(m->message().startsWith(u"发行记录保存失败："_s), qPrintable(m->message()));
        // The failed save must also leave what stood in its place: the folder is still a folder.
        QVERIFY(QFileInfo(fx->jobsFile()).isDir());
    }
};

QTEST_GUILESS_MAIN(TestReleaseQueue)
#include "tst_releasequeue.moc"
