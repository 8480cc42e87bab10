#include "TestSupport.h"
#include "base/Errors.h"
#include "base/Json.h"
#include "release/model/FanqieUploadJob.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {
QByteArray job(const QString &extra = {}, const QString &drop = {})
{
    QStringList fields{QStringLiteral(R"("id":"acc-rec-0")"),       QStringLiteral(R"("recordID":"rec")"),
                       QStringLiteral(R"("version":0)"),            QStringLiteral(R"("title":"晴天")"),
                       QStringLiteral(R"("audioPath":"/m/a.mp3")"), QStringLiteral(R"("lyrics":"")"),
                       QStringLiteral(R"("state":"待上传")"),       QStringLiteral(R"("detail":"")")};
    if (!drop.isEmpty())
        fields.removeIf([&](const QString &f) { return f.startsWith(u'"' + drop + u'"'); });
    if (!extra.isEmpty())
        fields << extra;
    return (u'{' + fields.join(u',') + u'}').toUtf8();
}
} // namespace

class TestFanqieUploadJob : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;

private slots:
    void init() { home = std::make_unique<IsolatedHome>(); }
    void cleanup() { home.reset(); }

    void releasedByMarkOrState_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<bool>("released");
        QTest::newRow("marked while waiting") << "待上传" << "已发行" << true;
        QTest::newRow("submitted") << "已提交" << "" << true;
        QTest::newRow("in review") << "审核中" << "" << true;
        QTest::newRow("published") << "已上架" << "" << true;
        QTest::newRow("rejected") << "未通过" << "" << false;
        QTest::newRow("taken down") << "已下架" << "" << false;
        QTest::newRow("failed mark") << "待上传" << "发行失败" << false;
        QTest::newRow("cancelled") << "已取消" << "" << false;
    }
    void releasedByMarkOrState()
    {
        QFETCH(QString, state);
        QFETCH(QString, mark);
        QFETCH(bool, released);
        FanqieUploadJob j;
        j.state = state;
        if (!mark.isEmpty())
            j.releaseMark = mark;
        QCOMPARE(j.isReleased(), released);
    }

    void decodingReadsRequiredAndIgnoresTheRest()
    {
        const QByteArray data = '[' + job(QStringLiteral(R"("releaseMark":null,"accountID":"acc","unknown":[1])")) + ','
                                + job(QStringLiteral(R"("releaseMark":"已发行")")) + ']';
        const FanqieUploadJobList jobs = decodeFanqieUploadJobs(data);
        QCOMPARE(jobs.size(), 2);
        QCOMPARE(jobs[0].recordID, QStringLiteral("rec"));
        QCOMPARE(jobs[0].state, QStringLiteral("待上传"));
        QCOMPARE(jobs[0].title, QStringLiteral("晴天"));
        QVERIFY(!jobs[0].releaseMark);
        QCOMPARE(jobs[1].releaseMark, QStringLiteral("已发行"));
    }

    void oneBadJobFailsTheWholeFile_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("no detail") << QByteArray('[' + job() + ',' + job({}, QStringLiteral("detail")) + ']');
        QTest::newRow("no recordID") << QByteArray('[' + job({}, QStringLiteral("recordID")) + ']');
        QTest::newRow("version as text") << QByteArray('[' + job({}, QStringLiteral("version")).replace("}", R"(,"version":"0"})") + ']');
        QTest::newRow("mark of wrong type") << QByteArray('[' + job(QStringLiteral(R"("releaseMark":1)")) + ']');
        QTest::newRow("not an array") << job();
        QTest::newRow("not JSON") << QByteArray("[{");
        QTest::newRow("not an object") << QByteArray("[1]");
    }
    void oneBadJobFailsTheWholeFile()
    {
        QFETCH(QByteArray, data);
        QVERIFY_THROWS_EXCEPTION(json::DecodeError, decodeFanqieUploadJobs(data));
    }

    void fileReaderTellsMissingFromUnreadable()
    {
        const QString path = QDir(home->path()).filePath(QStringLiteral("fanqie-upload-jobs.json"));
        QVERIFY(!readFanqieUploadJobsFile(path));

        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[]");
        f.close();
        QCOMPARE(readFanqieUploadJobsFile(path)->size(), 0);

        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write('[' + job({}, QStringLiteral("detail")) + ']');
        f.close();
        try {
            readFanqieUploadJobsFile(path);
            QFAIL("a job without detail was accepted");
        } catch (const PelloAppError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("发行任务文件无法解析：") + path), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("detail")), qPrintable(e.message()));
        }

        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path));
        QVERIFY_THROWS_EXCEPTION(PelloAppError, readFanqieUploadJobsFile(path));
    }
};

QTEST_GUILESS_MAIN(TestFanqieUploadJob)
#include "tst_fanqieuploadjob.moc"
