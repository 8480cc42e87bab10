// The release side's bookkeeping of daily batches: the sentence that says what holds a batch up.

#include "../ReleaseFixture.h"
#include "generation/RecordStatus.h"

#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {

using RecordChange = std::function<void(GenerationRecordList &, const QString &folder)>;
using JobsOf = std::function<FanqieUploadJobList()>;

// Two saved songs of one batch, bound to account A and musician m1, with both versions on disk.
GenerationRecordList savedSongs(const QString &folder)
{
    GenerationRecordList records;
    for (const QString &id : {QStringLiteral("rec-1"), QStringLiteral("rec-2")}) {
        GenerationRecord r;
        r.id = id;
        r.title = id == u"rec-1" ? QStringLiteral("晚风") : QStringLiteral("晴天");
        r.status = RecordStatus::succeeded;
        r.audioFiles = {folder + u'/' + id + QStringLiteral("-1.mp3"), folder + u'/' + id + QStringLiteral("-2.mp3")};
        for (const QString &file : std::as_const(r.audioFiles))
            writeFile(file, "ID3");
        r.releaseAccountID = QStringLiteral("A");
        r.releaseMusicianID = QStringLiteral("m1");
        r.dailyPlanID = QStringLiteral("plan-1");
        records << r;
    }
    return records;
}

FanqieUploadJobList allJobs(const QString &state)
{
    FanqieUploadJobList out;
    for (const QString &record : {QStringLiteral("rec-1"), QStringLiteral("rec-2")})
        for (int v = 0; v < 2; ++v)
            out << releaseJob(QStringLiteral("A"), record, v, state);
    return out;
}

} // namespace

class TestDailyBookkeeping : public QObject
{
    Q_OBJECT

private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    void blocker_data()
    {
        QTest::addColumn<RecordChange>("change");
        QTest::addColumn<JobsOf>("jobsOf");
        QTest::addColumn<bool>("autoUpload");
        QTest::addColumn<QString>("sentence");

        const RecordChange keep = [](GenerationRecordList &, const QString &) {};
        const JobsOf none = [] { return FanqieUploadJobList{}; };
        const JobsOf released = [] { return allJobs(QStringLiteral("已上架")); };

        QTest::newRow("a song still generating, another record missing")
            << RecordChange([](GenerationRecordList &r, const QString &) {
                   r[1].status = QStringLiteral("生成中");
                   r[1].error = QStringLiteral("排队较久");
                   r.removeFirst();
               })
            << none << true << "当前步骤：《晴天》生成中 · 排队较久";
        QTest::newRow("one version not saved yet")
            << RecordChange([](GenerationRecordList &r, const QString &) { r[0].audioFiles.removeLast(); }) << none << true
            << "等待生成记录或两个版本保存完成";
        QTest::newRow("auto-upload off") << keep << none << false << "已保存，本任务未开启自动发行";
        QTest::newRow("a retry waits, another job paused")
            << keep
            << JobsOf([] {
                   FanqieUploadJobList jobs = allJobs(QStringLiteral("待重试"));
                   jobs[0].automaticUploadPaused = true;
                   jobs[2].automaticRetryAfter = QDateTime(QDate(2026, 12, 31), QTime(14, 30, 10));
                   jobs[3].automaticRetryAfter = QDateTime(QDate(2026, 12, 31), QTime(16, 0));
                   return jobs;
               })
            << true << "等待自动恢复 · 2:30 PM · 其他批次继续执行";
        QTest::newRow("stopped at a non-uploadable state")
            << keep
            << JobsOf([] {
                   FanqieUploadJobList jobs = allJobs(QStringLiteral("已上架"));
                   jobs[3].state = QStringLiteral("待网页提交");
                   jobs[3].detail = QStringLiteral("素材已交给网页");
                   return jobs;
               })
            << true << "发行停在：待网页提交 · 素材已交给网页；点击继续执行核对并恢复";
        QTest::newRow("account gone")
            << RecordChange([](GenerationRecordList &r, const QString &) { r[1].releaseAccountID = QStringLiteral("Z"); })
            << none << true << "成品已保存，但原发行账号不存在；请恢复账号资料";
        QTest::newRow("musician not collected")
            << RecordChange([](GenerationRecordList &r, const QString &) { r[0].releaseMusicianID = QStringLiteral("m9"); })
            << none << true << "成品已保存，但缺少任务绑定的艺人资料；请采集该账号艺人后继续";
        QTest::newRow("audio file missing")
            << RecordChange([](GenerationRecordList &r, const QString &) { QFile::remove(r[1].audioFiles[1]); }) << none << true
            << "本地音频文件缺失，尚未进入发行队列；请恢复文件或重新同步保存";
        QTest::newRow("not queued, everything present") << keep << none << true
                                                         << "成品尚未进入发行队列，请点击继续执行检查账号、艺人或命名设置";
        QTest::newRow("queued") << keep << JobsOf([] { return allJobs(QStringLiteral("预检通过")); }) << true
                                << "已进入发行队列，等待当前批次完成";
        QTest::newRow("all released") << keep << released << true << "全部可发行版本已完成";
        QTest::newRow("released by mark")
            << keep
            << JobsOf([] {
                   FanqieUploadJobList jobs = allJobs(QStringLiteral("待上传"));
                   for (FanqieUploadJob &j : jobs)
                       j.releaseMark = FanqieUploadJob::releasedMark;
                   return jobs;
               })
            << true << "全部可发行版本已完成";
    }

    void blocker()
    {
        QFETCH(RecordChange, change);
        QFETCH(JobsOf, jobsOf);
        QFETCH(bool, autoUpload);
        QFETCH(QString, sentence);
        ReleaseFixture f;
        FanqieAccount a = account(QStringLiteral("A"));
        a.musicians = QList<FanqieMusician>{FanqieMusician{QStringLiteral("m1"), QStringLiteral("阿木"), {}, {}}};
        f.storeAccounts({a}, QStringLiteral("A"));
        f.storeJobs(jobsOf());
        auto m = f.start();
        GenerationRecordList records = savedSongs(f.home.path());
        change(records, f.home.path());
        DailyMusicRun run;
        run.id = QStringLiteral("run-1");
        run.planID = QStringLiteral("plan-1");
        run.requestIDs = {QStringLiteral("rec-1"), QStringLiteral("rec-2")};
        QCOMPARE(m->artistRunBlocker(run, records, autoUpload), sentence);
    }
};

QTEST_GUILESS_MAIN(TestDailyBookkeeping)
#include "tst_dailybookkeeping.moc"
