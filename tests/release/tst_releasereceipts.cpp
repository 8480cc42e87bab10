/*
 * Checks the receipts that stop a song from being uploaded twice. A receipt maps a job ID to
 * "pending" or "confirmed"; restore() applies it to a job that has lost its progress, save() and
 * read() move the map to and from disk, and confirm() turns pending into confirmed for released
 * jobs. Each test has its own isolated home, so a file that exists there was written by that test.
 */
#include "TestSupport.h"
#include "base/Errors.h"
#include "release/model/ReleaseReceiptStore.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

namespace {
// An empty mark leaves releaseMark unset instead of storing an empty string. The fixed detail text
// shows whether restore() rewrote it.
FanqieUploadJob job(const QString &id, const QString &state, const QString &mark = {})
{
    FanqieUploadJob j;
    j.id = id;
    j.recordID = u"r"_s;
    j.title = u"晴天"_s;
    j.state = state;
    j.detail = u"原说明"_s;
    if (!mark.isEmpty())
        j.releaseMark = mark;
    return j;
}
} // namespace

class TestReleaseReceipts : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;
    // Built on each call, because init() replaces home for every test and data row.
    QString receipts() const { return home->dataHome() + u"/澜禾音乐/release-receipts.json"_s; }
    QString jobsFile() const { return home->dataHome() + u"/澜禾音乐/fanqie-upload-jobs.json"_s; }

private slots:
    void init() { home = std::make_unique<IsolatedHome>(); }
    void cleanup() { home.reset(); }

    void restore_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QString>("receipt");
        QTest::addColumn<QString>("newState");
        QTest::addColumn<QString>("newDetail");
        QTest::addColumn<QString>("newMark");
        const QString kept = u"原说明"_s;
        // A waiting job with a pending receipt may already have been submitted, so it moves out of
        // 待上传 and its detail forbids an automatic retry, but it gets no release mark.
        QTest::newRow("pending, waiting") << "待上传" << "" << "pending" << "等待授权"
                                          << "曾发起合同提交，请核对官网状态，禁止自动重传" << "";
        QTest::newRow("confirmed, waiting") << "待上传" << "" << "confirmed" << "已提交"
                                            << "已恢复持久化发行凭据，禁止重复上传" << "已发行";
        // A job past the waiting state keeps its state and detail; a confirmed receipt only adds
        // the mark.
        QTest::newRow("confirmed, in review") << "审核中" << "" << "confirmed" << "审核中" << kept << "已发行";
        QTest::newRow("pending, in review") << "审核中" << "" << "pending" << "审核中" << kept << "";
        // A pending receipt does not take away a mark the job already has.
        QTest::newRow("pending, marked and rejected") << "未通过" << "已发行" << "pending" << "未通过" << kept << "已发行";
        QTest::newRow("unknown value") << "待上传" << "" << "other" << "待上传" << kept << "";
    }
    void restore()
    {
        QFETCH(QString, state);
        QFETCH(QString, mark);
        QFETCH(QString, receipt);
        QFETCH(QString, newState);
        QFETCH(QString, newDetail);
        QFETCH(QString, newMark);
        FanqieUploadJob j = job(u"j"_s, state, mark);
        ReleaseReceiptStore::restore(j, {{u"j"_s, receipt}});
        QCOMPARE(j.state, newState);
        QCOMPARE(j.detail, newDetail);
        // Unset and empty marks compare as equal here, so the rows with "" accept either.
        QCOMPARE(j.releaseMark.value_or(QString()), newMark);
    }

    void saveWritesAndReadsBack()
    {
        ReleaseReceiptStore::save({}, receipts());
        // An empty map still produces a file holding an empty object.
        QCOMPARE(readFile(receipts()), QByteArray("{}"));
        ReleaseReceiptStore::save({{u"a"_s, u"pending"_s}}, receipts());
        QCOMPARE(ReleaseReceiptStore::read(receipts()).receipts.value(u"a"_s), u"pending"_s);
        // This is valid JSON, but the value is a number where a string is needed, so the file is
        // reported as damaged.
        writeFile(receipts(), "{\"a\":1}");
        QVERIFY(ReleaseReceiptStore::read(receipts()).damaged);
    }

    void confirmWritesNothingUnlessEveryJobIsReleased()
    {
        ReleaseReceiptStore::Receipts r{{u"a"_s, u"pending"_s}};
        // Job a is submitted and can be confirmed; job b still waits for authorization and cannot.
        const FanqieUploadJobList jobs{job(u"a"_s, u"已提交"_s), job(u"b"_s, u"等待授权"_s)};
        // No IDs, one unreleased job among released ones, and an unknown ID. In the second case a
        // alone would pass, so b must be checked before anything is changed.
        for (const QStringList &ids : {QStringList{}, QStringList{u"a"_s, u"b"_s}, QStringList{u"missing"_s}}) {
            QVERIFY_THROWS_EXCEPTION(PelloAppError,
                                     ReleaseReceiptStore::confirm(ids, jobs, r, receipts(), jobsFile()));
            QVERIFY(!QFileInfo::exists(receipts()));
            QVERIFY(!QFileInfo::exists(jobsFile()));
            // The caller's map is passed to confirm() and must also stay as it was when it throws.
            QCOMPARE(r.value(u"a"_s), u"pending"_s);
        }
        ReleaseReceiptStore::confirm({u"a"_s}, jobs, r, receipts(), jobsFile());
        QCOMPARE(r.value(u"a"_s), u"confirmed"_s);
        // The jobs file receives the whole list, including job b, which was not confirmed.
        QCOMPARE(readFanqieUploadJobsFile(jobsFile())->size(), 2);
        QCOMPARE(ReleaseReceiptStore::read(receipts()).receipts, r);
    }
};

QTEST_GUILESS_MAIN(TestReleaseReceipts)
#include "tst_releasereceipts.moc"
