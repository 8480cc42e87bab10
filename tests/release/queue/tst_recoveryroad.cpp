// A daily batch on the release road in real headless Chromium against the creator-site stand-in,
// whose Next meets the site's rejected-batch notice on every try: the batch stays on its page with
// its files, and once its retry is due the scheduler continues it and the recovery presses Next
// once more, on to the signed contract without sending a file again.

#include "StandinManagerFixture.h"
#include "base/Clock.h"
#include "daily/DailyTypes.h"
#include "generation/RecordStatus.h"

#include <QtTest>

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

namespace {

// The system's time moved on by a shift; sleeps stay real.
class ShiftedClock : public Clock
{
public:
    QDateTime now() const override { return Clock::now().addSecs(shift); }
    qint64 shift = 0;
};

} // namespace

class TestRecoveryRoad : public QObject
{
    Q_OBJECT
    StandinManagerFixture f;
    ShiftedClock later;

private slots:
    void initTestCase() { Clock::setInstance(&later); }
    void cleanupTestCase()
    {
        f.endChromium();
        Clock::setInstance(nullptr);
    }

    void aRejectedSubmissionIsContinuedOnceDue()
    {
        FanqieUploadManager &m = f.start();
        FanqieAccount account = FanqieAccount::make(1);
        account.id = StandinManagerFixture::account;
        account.label = u"主号"_s;
        account.musicians = QList<FanqieMusician>{FanqieMusician{StandinManagerFixture::musician, u"林晚星"_s, {}, {}}};
        m.setAccounts({account});
        f.site.setScenario({{u"esign"_s, false}, {u"notices"_s, 3}, {u"noticeText"_s, u"作品信息提交失败，请稍后重试"_s}});
        // One song's two versions, each its own job.
        FanqieUploadJobList jobs = f.songs({u"夜空"_s, u"晚风"_s});
        for (int i = 0; i < 2; ++i) {
            jobs[i].recordID = u"rec-1"_s;
            jobs[i].version = i;
        }
        f.seed(jobs);

        DailyMusicPlan plan;
        plan.id = u"plan-1"_s;
        plan.accountID = StandinManagerFixture::account;
        plan.musicianID = StandinManagerFixture::musician;
        plan.autoUpload = true;
        DailyMusicRun run;
        run.id = u"run-1"_s;
        run.planID = plan.id;
        GenerationRecord record;
        record.id = u"rec-1"_s;
        record.title = u"夜空"_s;
        record.status = RecordStatus::succeeded;
        record.audioFiles = {jobs[0].audioPath, jobs[1].audioPath};
        run.requestIDs << record.id;
        const GenerationRecordList records{record};
        const auto tick = [&] { m.processDailyUploads({plan.id}, {plan}, {run}, records); };

        for (int i = 0; i < 3 && !m.isWorking(); ++i)
            tick();
        QVERIFY2(m.isWorking(), qPrintable(m.dailyUploadStatus() + u" / "_s + m.message()));
        QTRY_VERIFY_WITH_TIMEOUT(!m.isWorking(), 180000);
        f.track();

        // Three presses, three notices: the batch keeps its page and waits for its retry.
        QCOMPARE(f.nextPresses(), 3);
        QCOMPARE(f.site.batches().size(), 0);
        QCOMPARE(m.message(), u"已保留本批，等待核对官网回执；其他批次继续排队"_s);
        for (const FanqieUploadJob &j : jobs) {
            QVERIFY2(f.stored(j.id).automaticRetryAfter, qPrintable(f.stored(j.id).state));
            QVERIFY(f.stored(j.id).state != u"已提交");
        }
        tick(); // not due yet
        QVERIFY(!m.isWorking());
        QCOMPARE(f.nextPresses(), 3);

        later.shift = 3600;
        tick();
        QVERIFY2(m.isWorking(), qPrintable(m.dailyUploadStatus() + u" / "_s + m.message()));
        QTRY_VERIFY_WITH_TIMEOUT(!m.isWorking(), 180000);
        f.track();

        QCOMPARE(f.nextPresses(), 4);
        QCOMPARE(f.site.batches().size(), 1);
        QCOMPARE(f.site.events(u"sign"_s).size(), 1);
        for (const FanqieUploadJob &j : jobs)
            QCOMPARE(f.stored(j.id).state, u"已提交"_s);
        // Each file reached the site once, in the rows the batch filled.
        QCOMPARE(f.site.events(u"file"_s).size(), 6);
        for (int i = 0; i < 2; ++i)
            f.checkRow(i, jobs.at(i));
    }
};

QTEST_GUILESS_MAIN(TestRecoveryRoad)
#include "tst_recoveryroad.moc"
