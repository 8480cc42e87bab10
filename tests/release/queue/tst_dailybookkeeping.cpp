// The release side's bookkeeping of daily batches: the sentence that says what holds a batch up.

#include "../ReleaseFixture.h"
#include "generation/RecordStatus.h"
#include "release/model/ReleaseNaming.h"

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
        // Gives rec-1-1.mp3 and rec-1-2.mp3 for the first record. File names count from 1, while
        // the job versions made from them count from 0.
        r.audioFiles = {folder + u'/' + id + QStringLiteral("-1.mp3"), folder + u'/' + id + QStringLiteral("-2.mp3")};
        // The files must really exist: a listed file that is missing on disk holds its version
        // back, and two of the tables below rely on that by deleting one.
        for (const QString &file : std::as_const(r.audioFiles))
            writeFile(file, "ID3");
        r.releaseAccountID = QStringLiteral("A");
        r.releaseMusicianID = QStringLiteral("m1");
        r.dailyPlanID = QStringLiteral("plan-1");
        records << r;
    }
    return records;
}

// The order is fixed, and rows pick jobs by index: 0 and 1 are the two versions of rec-1, 2 and 3
// those of rec-2.
FanqieUploadJobList allJobs(const QString &state)
{
    FanqieUploadJobList out;
    for (const QString &record : {QStringLiteral("rec-1"), QStringLiteral("rec-2")})
        for (int v = 0; v < 2; ++v)
            out << releaseJob(QStringLiteral("A"), record, v, state);
    return out;
}

// The IDs agree with savedSongs() and the account. Suffix pool and signing settings are left
// unset, so a test that leaves them so gets the account's choices.
DailyMusicPlan planOf()
{
    DailyMusicPlan plan;
    plan.id = QStringLiteral("plan-1");
    plan.accountID = QStringLiteral("A");
    plan.musicianID = QStringLiteral("m1");
    plan.autoUpload = true;
    return plan;
}

// A manager whose account A knows musician m1.
std::unique_ptr<FanqieUploadManager> startWithAccount(ReleaseFixture &f, const FanqieUploadJobList &jobs = {})
{
    FanqieAccount a = account(QStringLiteral("A"));
    a.musicians = QList<FanqieMusician>{FanqieMusician{QStringLiteral("m1"), QStringLiteral("阿木"), {}, {}}};
    a.signingIdentity = QStringLiteral("soleproprietor");
    f.storeAccounts({a}, QStringLiteral("A"));
    // Accounts and jobs go to storage before the start, so the manager finds them there as it
    // would after an earlier session.
    f.storeJobs(jobs);
    return f.start();
}

// A read that yields no value counts as an empty list, so tests should check the size before they
// index into it.
FanqieUploadJobList onDisk(ReleaseFixture &f) { return readFanqieUploadJobsFile(f.jobsFile()).value_or(FanqieUploadJobList{}); }

} // namespace

class TestDailyBookkeeping : public QObject
{
    Q_OBJECT

private slots:
    // One expected sentence holds a formatted time of day. A fixed locale keeps it the same on any
    // machine, and cleanup() puts the system's locale back after each test.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    void blocker_data()
    {
        // A row's change is applied to the records once the manager runs, while its jobs are
        // stored before the start. The sentence must come from both together with the autoUpload
        // argument.
        QTest::addColumn<RecordChange>("change");
        QTest::addColumn<JobsOf>("jobsOf");
        QTest::addColumn<bool>("autoUpload");
        QTest::addColumn<QString>("sentence");

        const RecordChange keep = [](GenerationRecordList &, const QString &) {};
        const JobsOf none = [] { return FanqieUploadJobList{}; };
        const JobsOf released = [] { return allJobs(QStringLiteral("已上架")); };

        // The order matters: r[1] is edited first, since removing the first record moves it to
        // index 0. The run still asks for rec-1, yet the sentence reports the song that can be
        // found.
        QTest::newRow("a song still generating, another record missing")
            << RecordChange([](GenerationRecordList &r, const QString &) {
                   r[1].status = QStringLiteral("生成中");
                   r[1].error = QStringLiteral("排队较久");
                   r.removeFirst();
               })
            << none << true << "当前步骤：《晴天》生成中 · 排队较久";
        // Here the record itself lists only one version, so the song still counts as unfinished;
        // compare the row with a listed file missing on disk.
        QTest::newRow("one version not saved yet")
            << RecordChange([](GenerationRecordList &r, const QString &) { r[0].audioFiles.removeLast(); }) << none << true
            << "等待生成记录或两个版本保存完成";
        QTest::newRow("auto-upload off") << keep << none << false << "已保存，本任务未开启自动发行";
        // Jobs 2 and 3 wait until 14:30:10 and 16:00, and the earlier time is reported. Job 0 is
        // paused without a time and must not hide the pending retry.
        QTest::newRow("a retry waits, another job paused")
            << keep
            << JobsOf([] {
                   FanqieUploadJobList jobs = allJobs(QStringLiteral("待重试"));
                   jobs[0].automaticUploadPaused = true;
                   jobs[2].automaticRetryAfter = QDateTime(QDate(2026, 12, 31), QTime(14, 30, 10));
                   jobs[3].automaticRetryAfter = QDateTime(QDate(2026, 12, 31), QTime(16, 0));
                   return jobs;
               })
            << true << "等待自动恢复 · 14:30:10 · 其他批次继续执行"; // hours, minutes and seconds
        // Three jobs are released, so the sentence has to come from the one left over, job 3, with
        // its state first and its detail after it.
        QTest::newRow("stopped at a non-uploadable state")
            << keep
            << JobsOf([] {
                   FanqieUploadJobList jobs = allJobs(QStringLiteral("已上架"));
                   jobs[3].state = QStringLiteral("待网页提交");
                   jobs[3].detail = QStringLiteral("素材已交给网页");
                   return jobs;
               })
            << true << "发行停在：待网页提交 · 素材已交给网页；点击继续执行核对并恢复";
        // One record with an unknown account is enough: rec-1 still belongs to A, and the run is
        // reported as held up all the same.
        QTest::newRow("account gone")
            << RecordChange([](GenerationRecordList &r, const QString &) { r[1].releaseAccountID = QStringLiteral("Z"); })
            << none << true << "成品已保存，但原发行账号不存在；请恢复账号资料";
        QTest::newRow("musician not collected")
            << RecordChange([](GenerationRecordList &r, const QString &) { r[0].releaseMusicianID = QStringLiteral("m9"); })
            << none << true << "成品已保存，但缺少任务绑定的艺人资料；请采集该账号艺人后继续";
        // The record keeps both paths and only the file is gone, so the song counts as saved but
        // cannot be queued.
        QTest::newRow("audio file missing")
            << RecordChange([](GenerationRecordList &r, const QString &) { QFile::remove(r[1].audioFiles[1]); }) << none << true
            << "本地音频文件缺失，尚未进入发行队列；请恢复文件或重新同步保存";
        QTest::newRow("not queued, everything present") << keep << none << true
                                                         << "成品尚未进入发行队列，请点击继续执行检查账号、艺人或命名设置";
        QTest::newRow("queued") << keep << JobsOf([] { return allJobs(QStringLiteral("预检通过")); }) << true
                                << "已进入发行队列，等待当前批次完成";
        QTest::newRow("all released") << keep << released << true << "全部可发行版本已完成";
        // The state still reads 待上传. The release mark outweighs it, so these jobs count as
        // finished and not as waiting for upload.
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
        // The run refers to its songs by record ID only; a row that drops a record leaves its ID
        // here without a match.
        run.requestIDs = {QStringLiteral("rec-1"), QStringLiteral("rec-2")};
        QCOMPARE(m->artistRunBlocker(run, records, autoUpload), sentence);
    }

    void newJobsOfADailySong()
    {
        ReleaseFixture f;
        auto m = startWithAccount(f);
        // Picks the last of n entries. The pool below ends in a blank, so if that counted, n would
        // be 2 and index 1 would pick it; with the blank dropped, n is 1 and index 0 gives DJ版.
        ReleaseNaming::setRandomSource([](qsizetype n) { return n - 1; });
        GenerationRecordList records = savedSongs(f.home.path());
        records[0].title = QStringLiteral("晚风");
        records[0].lyrics = QString(); // empty lyrics stay empty: no file is looked up
        // Lies in the folder handed to reconcileDaily() and is named after the song, so a lookup
        // by title would find it and put this text into the job's lyrics.
        writeFile(f.home.path() + QStringLiteral("/晚风.txt"), "不该被读到");
        DailyMusicPlan plan = planOf();
        plan.secondSuffixPool = QStringList{QStringLiteral("（DJ版）"), QStringLiteral(" ")};
        // Differs from the account's soleproprietor, so the checks below show that the plan's
        // signing settings win over the account's.
        plan.signingIdentity = QStringLiteral("company");
        plan.signingCompany = QStringLiteral("甲公司");
        plan.fastReleaseMode = false;
        m->reconcileDaily(records, {plan}, f.home.path());
        m->persist();
        // The source is shared by the whole process. It is reset ahead of the checks because a
        // failing QCOMPARE leaves the function at once and would hand the fixed choice on to later
        // tests.
        ReleaseNaming::setRandomSource(nullptr);

        const FanqieUploadJobList jobs = onDisk(f);
        QCOMPARE(jobs.size(), 4);
        const FanqieUploadJob &first = jobs.at(0), &second = jobs.at(1);
        // A job ID is made of account, record and version index, so the same song and version lead
        // to the same ID on each pass.
        QCOMPARE(first.id, QStringLiteral("A-rec-1-0"));
        QCOMPARE(first.title, QStringLiteral("晚风"));
        // The pool entry came with full-width brackets, but the stored suffix has none; the title
        // adds a single pair and does not double them.
        QCOMPARE(second.title, QStringLiteral("晚风（DJ版）"));
        QCOMPARE(second.namingSuffix, std::optional<QString>(QStringLiteral("DJ版")));
        QCOMPARE(first.lyrics, QString());
        QCOMPARE(first.musicianName, std::optional<QString>(QStringLiteral("阿木")));
        QCOMPARE(first.state, QStringLiteral("待上传"));
        QCOMPARE(first.detail, QStringLiteral("每日任务成品，已绑定发行账号及音乐人"));
        QCOMPARE(first.signingIdentity, std::optional<QString>(QStringLiteral("company")));
        QCOMPARE(first.signingCompany, std::optional<QString>(QStringLiteral("甲公司")));
        QCOMPARE(first.fastReleaseMode, std::optional<bool>(false));

        // A second pass creates and writes nothing.
        QFile::remove(f.jobsFile());
        m->reconcileDaily(records, {plan}, f.home.path());
        QCOMPARE(m->jobs().size(), 4);
        QVERIFY(!m->jobStore().savePending()); // no save was asked for, so none comes later
        QVERIFY(!QFileInfo::exists(f.jobsFile()));
    }

    void songsThatGetNoJobs_data()
    {
        QTest::addColumn<RecordChange>("change");
        QTest::addColumn<bool>("autoUpload");
        // Two songs with two versions make four jobs at most. A row that rules out a whole song
        // leaves 2, and one that rules out a single version leaves 3.
        QTest::addColumn<int>("jobs");

        QTest::newRow("plan without automatic release") << RecordChange([](GenerationRecordList &, const QString &) {}) << false << 0;
        QTest::newRow("a musician no longer collected")
            << RecordChange([](GenerationRecordList &r, const QString &) { r[0].releaseMusicianID = QStringLiteral("m9"); }) << true << 2;
        QTest::newRow("an unknown account")
            << RecordChange([](GenerationRecordList &r, const QString &) { r[0].releaseAccountID = QStringLiteral("Z"); }) << true << 2;
        QTest::newRow("another plan") << RecordChange([](GenerationRecordList &r, const QString &) { r[1].dailyPlanID = QStringLiteral("gone"); })
                                      << true << 2;
        // A missing file costs only its own version: the other version of rec-2 still gets its
        // job, so 4 - 1 = 3.
        QTest::newRow("a missing audio file")
            << RecordChange([](GenerationRecordList &r, const QString &) { QFile::remove(r[1].audioFiles[0]); }) << true << 3;
        QTest::newRow("not saved") << RecordChange([](GenerationRecordList &r, const QString &) { r[1].status = QStringLiteral("生成中"); })
                                   << true << 2;
    }

    void songsThatGetNoJobs()
    {
        QFETCH(RecordChange, change);
        QFETCH(bool, autoUpload);
        QFETCH(int, jobs);
        ReleaseFixture f;
        auto m = startWithAccount(f);
        GenerationRecordList records = savedSongs(f.home.path());
        for (GenerationRecord &r : records)
            r.lyrics = QStringLiteral("歌词");
        change(records, f.home.path());
        DailyMusicPlan plan = planOf();
        plan.autoUpload = autoUpload;
        // With a single entry the choice of suffix cannot vary, so no fixed random source is
        // needed here.
        plan.secondSuffixPool = QStringList{QStringLiteral("DJ版")};
        m->reconcileDaily(records, {plan}, QString());
        QCOMPARE(m->jobs().size(), jobs);
    }

    void withoutAPoolTheAccountNamesTheSecondVersion()
    {
        ReleaseFixture f;
        auto m = startWithAccount(f);
        GenerationRecordList records = savedSongs(f.home.path());
        m->reconcileDaily(records, {planOf()}, QString());
        const FanqieUploadJob *second = m->jobStore().find(QStringLiteral("A-rec-1-1"));
        QVERIFY(second);
        // The suffix is chosen at random and not known in advance. The test therefore requires one
        // to be there and rebuilds the expected title from it.
        QVERIFY(!second->namingSuffix->isEmpty());
        QCOMPARE(second->title, ReleaseNaming::title(QStringLiteral("晚风"), *second->namingSuffix));
        QCOMPARE(second->signingIdentity, std::optional<QString>(QStringLiteral("soleproprietor"))); // the account's
    }

    void repairs_data()
    {
        QTest::addColumn<QString>("state");
        // State of the first job, the one whose company signing contradicts the personal plan used
        // in each row. A repair needs a state from which the upload can start over, no submission
        // time and no running operation.
        QTest::addColumn<bool>("submitted");
        QTest::addColumn<bool>("working");
        QTest::addColumn<bool>("repaired");

        QTest::newRow("preflighted company job under a personal plan") << "预检通过" << false << false << true;
        QTest::newRow("waiting for web submission") << "待网页提交" << false << false << true;
        // A submission time means the site may already hold the song under the old signing, so
        // even a preflighted job must be left as it is.
        QTest::newRow("with a submission time") << "预检通过" << true << false << false;
        QTest::newRow("in progress") << "处理中" << false << false << false;
        QTest::newRow("at authorization") << "等待授权" << false << false << false;
        // The job alone would qualify for repair; it is held back because a running operation may
        // be using it.
        QTest::newRow("while a release operation runs") << "预检通过" << false << true << false;
    }

    void repairs()
    {
        QFETCH(QString, state);
        QFETCH(bool, submitted);
        QFETCH(bool, working);
        QFETCH(bool, repaired);
        ReleaseFixture f;
        GenerationRecordList records = savedSongs(f.home.path());
        FanqieUploadJobList jobs;
        for (const GenerationRecord &r : std::as_const(records))
            for (int v = 0; v < 2; ++v) {
                FanqieUploadJob j = releaseJob(QStringLiteral("A"), r.id, v, QStringLiteral("已上架"));
                // The other three jobs already agree with the plan and are released, so jobs[0] is
                // the only one a repair may touch.
                j.signingIdentity = QStringLiteral("personal");
                jobs << j;
            }
        FanqieUploadJob &job = jobs[0];
        job.state = state;
        job.signingIdentity = QStringLiteral("company");
        job.signingCompany = QStringLiteral("甲公司");
        // Ties the job to an earlier upload. The repair must drop it, or the fresh upload would
        // still count as part of the old batch.
        job.uploadBatchID = QStringLiteral("OLD");
        if (submitted)
            job.submittedAt = QDateTime::currentDateTimeUtc();
        auto m = startWithAccount(f, jobs);
        // The start-up takes an interrupted upload back; put the state of the row in place again.
        const_cast<FanqieJobStore &>(m->jobStore()).update(job.id, [&](FanqieUploadJob &j) { j.state = state; });
        // Taken after the state was put back and before the reconcile, so an unrepaired job is
        // compared with what the manager really held.
        const FanqieUploadJob before = m->jobs().first();
        m->setIsWorking(working);
        DailyMusicPlan plan = planOf();
        plan.signingIdentity = QStringLiteral("personal");
        m->reconcileDaily(records, {plan}, QString());
        m->persist();
        const FanqieUploadJob stored = onDisk(f).first();
        if (!repaired) {
            QCOMPARE(stored, before);
            return;
        }
        QCOMPARE(stored.state, QStringLiteral("待上传"));
        QCOMPARE(stored.detail, QStringLiteral("已按所属任务恢复签约设置，将在新页面重新上传"));
        QCOMPARE(stored.signingIdentity, std::optional<QString>(QStringLiteral("personal")));
        // The company belongs to the former signing identity. Leaving it on a personal job would
        // keep half of the old settings.
        QVERIFY(!stored.signingCompany);
        QVERIFY(!stored.uploadBatchID);
        // Compared with the list as seeded: neither the start-up nor the repair may alter the
        // released jobs.
        QCOMPARE(onDisk(f).mid(1), jobs.mid(1));
        // Repaired once: a second call changes nothing.
        m->reconcileDaily(records, {plan}, QString());
        // A job that already agrees with its plan no longer qualifies. Without that, each
        // reconcile would send it back to 待上传 and its upload could never get ahead.
        QCOMPARE(m->jobs().first(), stored);
    }
};

// The moc include has to follow the class, as its generated code needs the full definition of the
// Q_OBJECT class above.
QTEST_GUILESS_MAIN(TestDailyBookkeeping)
#include "tst_dailybookkeeping.moc"
