// A receipts file that exists but does not decode: the guard against a second submission is gone, so
// it is copied aside at start, left in place, and nothing may submit until it is mended or removed.

#include "../queue/QueueFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

namespace {

using Operation = std::function<void(FanqieUploadManager &, const DailyBatch &, const FanqieUploadJob &)>;

QString receiptsFile() { return FanqieUploadManager::receiptsURL(); }

QStringList asideCopies()
{
    const QFileInfo file(receiptsFile());
    return file.dir().entryList({u"release-receipts.无法读取-*.json"_s});
}

QString refusal(const QString &aside)
{
    return u"发行回执文件无法读取（已备份到 "_s + QFileInfo(receiptsFile()).dir().filePath(aside)
        + u"）。请先在番茄官网核对作品记录，再删除或修复 "_s + receiptsFile() + u" 后重新发行"_s;
}

// Two saved songs of a daily run, one waiting for its upload and one that passed the preflight, and
// a receipts file that holds content; then the program starts again over them.
struct DamagedStart
{
    UploadFixture f;
    DailyBatch d = dailyBatch(2);
    FanqieUploadJobList jobs;

    explicit DamagedStart(const QByteArray &content)
    {
        jobs << songJob(f, u"rec-1"_s, 0, u"待上传"_s) << songJob(f, u"rec-2"_s, 0, u"预检通过"_s);
        f.seed(jobs);
        writeFile(receiptsFile(), content);
        f.restart();
        knowAccount(f);
    }
};

} // namespace

Q_DECLARE_METATYPE(Operation)

class TestReceiptGuard : public QObject
{
    Q_OBJECT

private slots:
    void keptAsideAndSaidAtStart_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("cut short") << QByteArray("{\"rec-2-0\":\"pend");
        QTest::newRow("not JSON") << QByteArray("<html>502</html>");
        QTest::newRow("a value that is no text") << QByteArray(R"({"rec-2-0":1})");
        QTest::newRow("a list") << QByteArray(R"(["rec-2-0"])");
    }
    void keptAsideAndSaidAtStart()
    {
        QFETCH(QByteArray, content);
        DamagedStart s(content);
        const QStringList aside = asideCopies();
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readFile(QFileInfo(receiptsFile()).dir().filePath(aside.first())), content);
        QCOMPARE(readFile(receiptsFile()), content);
        QCOMPARE(s.f.manager->message(), refusal(aside.first()));
    }

    void everyPathThatCanSubmitRefuses_data()
    {
        QTest::addColumn<Operation>("operation");
        using M = FanqieUploadManager;
        QTest::newRow("manual batch") << Operation([](M &m, const DailyBatch &, const FanqieUploadJob &) {
            m.startBatchUpload(std::nullopt, std::nullopt);
        });
        QTest::newRow("scheduled batch") << Operation([](M &m, const DailyBatch &d, const FanqieUploadJob &) {
            m.processDailyUploads({d.plan.id}, {d.plan}, {d.run}, d.records);
        });
        QTest::newRow("single song") << Operation([](M &m, const DailyBatch &, const FanqieUploadJob &job) { m.upload(job); });
        QTest::newRow("automatic queue") << Operation([](M &m, const DailyBatch &, const FanqieUploadJob &) {
            m.setAutomaticQueue(true);
            m.processAutomaticQueue({});
        });
        QTest::newRow("continue a run") << Operation([](M &m, const DailyBatch &d, const FanqieUploadJob &) {
            m.continueArtistRun(d.run, {d.plan}, d.records, QString(), false);
        });
        QTest::newRow("resume by work ID") << Operation([](M &m, const DailyBatch &, const FanqieUploadJob &) {
            m.setResumeWorkID(u"7300000000001"_s);
            m.resumeSubmittedBatch();
        });
        QTest::newRow("contract") << Operation([](M &m, const DailyBatch &, const FanqieUploadJob &) { m.prepareCurrentContract(); });
    }
    void everyPathThatCanSubmitRefuses()
    {
        QFETCH(Operation, operation);
        DamagedStart s("{broken");
        const QString text = refusal(asideCopies().value(0));
        s.f.manager->setMessage(QString());
        const FanqieUploadJobList before = s.f.onDisk(); // as the start left them
        QCOMPARE(before.size(), 2);
        operation(*s.f.manager, s.d, s.jobs.first());
        QCOMPARE(s.f.manager->message(), text);
        QVERIFY(!s.f.manager->isWorking());
        QVERIFY(!s.f.manager->batch());
        QVERIFY(s.f.uploads.isEmpty());
        QVERIFY(s.f.session->scripts.isEmpty());
        // Nothing was counted against the songs: no retry time, no restart, no state change.
        QVERIFY(s.f.manager->uploadRetryCounts().isEmpty());
        QCOMPARE(s.f.onDisk(), before);
        QCOMPARE(readFile(receiptsFile()), QByteArray("{broken"));
    }

    // Once the file is removed the batch starts; once it is mended, its receipts hold again.
    void aRemovedOrMendedFileLiftsTheGuard_data()
    {
        QTest::addColumn<bool>("removed");
        QTest::newRow("removed") << true;
        QTest::newRow("mended") << false;
    }
    void aRemovedOrMendedFileLiftsTheGuard()
    {
        QFETCH(bool, removed);
        DamagedStart s("{broken");
        if (removed)
            QFile::remove(receiptsFile());
        else
            writeFile(receiptsFile(), R"({"rec-2-0":"pending"})");
        s.f.manager->startBatchUpload(std::nullopt, std::nullopt);
        if (removed) {
            QVERIFY(s.f.manager->isWorking());
            QTRY_VERIFY(!s.f.manager->isWorking());
        } else {
            QCOMPARE(s.f.manager->message(), u"本批有未确认的官网进度，请使用继续执行恢复原页面；禁止重新上传"_s);
            QCOMPARE(s.f.manager->submissionReceipts().value(u"rec-2-0"_s), u"pending"_s);
            QVERIFY(!s.f.manager->isWorking());
        }
    }
};

QTEST_GUILESS_MAIN(TestReceiptGuard)
#include "tst_receiptguard.moc"
