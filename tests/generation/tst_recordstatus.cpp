/*
 * Checks how record statuses are sorted into fixed lists and counted, and how a generation's age
 * and retry count decide whether it may be submitted again and under which request ID. Both parts
 * work on records built in memory, so no job is submitted. The policy checks pass in the current
 * time as an argument, which lets each row place a record exactly on one side of a limit.
 */
#include "TestSupport.h"
#include "app/AppModel.h"
#include "generation/RecordStatus.h"

#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {
// The fixed ID and start time make results exact: request IDs are built from "abc", and the ages
// of the retry rows are counted from a known moment. No processing start, retry count or recovery
// ID is set, so a test adds just what its row needs.
GenerationRecord recordWith(const QString &status)
{
    GenerationRecord r;
    r.id = QStringLiteral("abc");
    r.title = QStringLiteral("t");
    r.status = status;
    r.startedAt = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    return r;
}
} // namespace

class TestRecordStatus : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;

private slots:
    void init() { home = std::make_unique<IsolatedHome>(); }
    void cleanup() { home.reset(); }

    void countersUseTheFixedLists()
    {
        AppModel model;
        // Counting goes by exact text: "生成中" and "保存中" make the 2 executing, "失败已跳过" and "待核对" the
        // 2 needing attention. The generating text with a saved count appended matches neither
        // list, and neither do the submitting, network wait and unknown texts.
        model.setGenerationRecords({recordWith(QStringLiteral("生成中")), recordWith(QStringLiteral("正在提交")),
                                    recordWith(RecordStatus::generatingWithSaved(1)), recordWith(QStringLiteral("保存中")),
                                    recordWith(QStringLiteral("失败已跳过")), recordWith(QStringLiteral("待核对")),
                                    recordWith(QStringLiteral("等待网络恢复")), recordWith(QStringLiteral("奇怪的状态"))});
        QCOMPARE(model.executingTaskCount(), 2);
        QCOMPARE(model.attentionTaskCount(), 2);
        QCOMPARE(RecordStatus::obtained(2), QStringLiteral("已取得 2 个成品，正在保存"));
        QCOMPARE(RecordStatus::savedProgress(1, 2), QStringLiteral("已保存 1/2 个成品"));
    }

    // The fixed lists whole, in their order: a status added to or missing from one changes what is
    // counted, synced or cleaned.
    void fixedLists_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QStringList>("statuses");
        QTest::newRow("executing") << RecordStatus::executing()
                                   << QStringList{"排队中", "读取参考歌词", "正在写词", "等待提交", "生成中", "保存中"};
        QTest::newRow("attention") << RecordStatus::attention()
                                   << QStringList{"需处理", "生成失败", "失败已跳过", "保存失败", "待核对"};
        QTest::newRow("sync-exempt") << RecordStatus::syncExempt() << QStringList{"失败已跳过", "已停止"};
        QTest::newRow("cleanup-eligible") << RecordStatus::cleanupEligible()
                                          << QStringList{"生成成功", "生成失败", "失败已跳过", "已停止"};
    }
    void fixedLists()
    {
        QFETCH(QStringList, list);
        QFETCH(QStringList, statuses);
        QCOMPARE(list, statuses);
    }

    void retryWindowAndCount_data()
    {
        QTest::addColumn<int>("retries"); // -1: absent
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("fromProcessing");
        QTest::addColumn<bool>("canRetry");
        QTest::addColumn<bool>("expired");
        QTest::newRow("absent, 299 s") << -1 << 299 << true << true << false;
        // The window is 300 seconds with the end excluded, so 299 may retry and 300 may not. An
        // absent retry count behaves like one below the limit of 2.
        QTest::newRow("absent, 300 s") << -1 << 300 << true << false << true;
        QTest::newRow("1, 10 s") << 1 << 10 << true << true << false;
        // Running out of retries is not expiry: at 10 seconds both answers are false.
        QTest::newRow("2, 10 s") << 2 << 10 << true << false << false;
        QTest::newRow("from startedAt") << 0 << 301 << false << false << true;
        QTest::newRow("base in the future") << 0 << -20 << true << true << false;
    }
    void retryWindowAndCount()
    {
        QFETCH(int, retries);
        QFETCH(int, seconds);
        QFETCH(bool, fromProcessing);
        QFETCH(bool, canRetry);
        QFETCH(bool, expired);
        GenerationRecord r = recordWith(QStringLiteral("生成中"));
        if (retries >= 0)
            r.generationRetries = retries;
        // The processing start lies 1000 seconds after startedAt, so the two bases can't be
        // confused: measured from startedAt, the 299-second row would be 1299 seconds old and
        // fail.
        const QDateTime base = r.startedAt.addSecs(1000);
        QDateTime now;
        if (fromProcessing) {
            r.processingStartedAt = base;
            now = base.addSecs(seconds);
        } else {
            now = r.startedAt.addSecs(seconds);
        }
        QCOMPARE(GenerationFailurePolicy::canRetry(r, now), canRetry);
        QCOMPARE(GenerationFailurePolicy::expired(r, now), expired);
    }

    void resubmissionRequestIDs_data()
    {
        QTest::addColumn<int>("retries");
        QTest::addColumn<QString>("recovery"); // "-": absent
        QTest::addColumn<QString>("expected");
        QTest::newRow("absent") << -1 << "-" << "abc";
        QTest::newRow("zero") << 0 << "-" << "abc";
        QTest::newRow("two") << 2 << "-" << "abc-retry-2";
        QTest::newRow("recovery id") << 1 << "r1" << "r1-retry-1";
        // A recovery ID that is present but empty still replaces the record's ID, so nothing
        // stands before the suffix.
        QTest::newRow("empty recovery id") << 1 << "" << "-retry-1";
    }
    void resubmissionRequestIDs()
    {
        QFETCH(int, retries);
        QFETCH(QString, recovery);
        QFETCH(QString, expected);
        GenerationRecord r = recordWith(QStringLiteral("生成中"));
        if (retries >= 0)
            r.generationRetries = retries;
        if (recovery != u"-")
            r.manualRecoveryID = recovery;
        QCOMPARE(GenerationFailurePolicy::requestID(r), expected);
    }
};

QTEST_GUILESS_MAIN(TestRecordStatus)
#include "tst_recordstatus.moc"
