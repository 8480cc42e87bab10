/*
 * Checks the rules that decide whether a daily music plan is usable, when it may start, how long
 * to wait after an error, and when its batch counts as ready and complete. The tests are mostly
 * table driven: a _data slot fills the rows, and the slot of the same name runs once per row. Plan
 * rows hold an edit to one valid plan, and small builders supply runs, records and jobs. The
 * policy functions are called directly, while the completion cases also compare a
 * FanqieUploadManager's answer with the policy's.
 */
#include "TestSupport.h"
#include "base/Errors.h"
#include "daily/DailyTaskPolicy.h"
#include "generation/RecordStatus.h"
#include "release/model/FanqieUploadManager.h"

#include <QtTest>

using namespace hv;

namespace {

// Passes validation as it stands, so a row that expects false can blame its single change. The
// start time 09:30 is minute 9 * 60 + 30 = 570 of the day, the boundary that the canRun rows test
// from both sides.
DailyMusicPlan validPlan()
{
    DailyMusicPlan p;
    p.id = QStringLiteral("P1");
    p.name = QStringLiteral("阿木 · 原创");
    p.accountID = QStringLiteral("acc");
    p.musicianID = QStringLiteral("m1");
    p.musicianName = QStringLiteral("阿木");
    p.mode = QStringLiteral("original");
    p.outputFolder = QStringLiteral("/out");
    p.halvoraEmail = QStringLiteral("a@x");
    p.count = 10;
    p.hour = 9;
    p.minute = 30;
    p.enabled = true;
    p.scheduled = true;
    return p;
}

DailyMusicRun runOf(const QString &day, const QString &state)
{
    DailyMusicRun r;
    r.id = QStringLiteral("P1-") + day;
    r.planID = QStringLiteral("P1");
    r.day = day;
    r.state = state;
    return r;
}

// The last two arguments are counts. Two files of record A become /a/A-0.mp3 and /a/A-1.mp3, while
// the remote list repeats one address the given number of times. Without remote that list is left
// untouched.
GenerationRecord record(const QString &id, const QString &status, int files, std::optional<int> remote = std::nullopt)
{
    GenerationRecord r;
    r.id = id;
    r.status = status;
    for (int i = 0; i < files; ++i)
        r.audioFiles << QStringLiteral("/a/%1-%2.mp3").arg(id).arg(i);
    if (remote)
        r.remoteAudioURLs = QStringList(*remote, QStringLiteral("https://x/a.mp3"));
    return r;
}

// The job id joins record id and version, giving A0 and A1 for two versions of record A. A release
// can show in the state or in the mark, so both can be set separately.
FanqieUploadJob job(const QString &recordID, qint64 version, const QString &state, std::optional<QString> mark = std::nullopt)
{
    FanqieUploadJob j;
    j.id = recordID + QString::number(version);
    j.recordID = recordID;
    j.version = version;
    j.state = state;
    j.releaseMark = mark;
    return j;
}

using PlanChange = std::function<void(DailyMusicPlan &)>;
using Errors = std::function<void()>;

} // namespace

// Test columns carry their values by meta type, so these function types are declared before they
// serve as columns. The macro specialises a Qt template and has to stand at global scope, outside
// the unnamed namespace.
Q_DECLARE_METATYPE(PlanChange)
Q_DECLARE_METATYPE(Errors)

class TestDailyPolicy : public QObject
{
    Q_OBJECT
    hv::test::IsolatedHome home; // the release manager's files stay out of the real home

private slots:
    // Both ends of the count range, 1 and 200, are allowed, while hour 24, minute 60 and minute -1
    // are already outside.
    void validConfiguration_data()
    {
        QTest::addColumn<PlanChange>("change");
        QTest::addColumn<bool>("valid");
        QTest::newRow("complete original") << PlanChange([](DailyMusicPlan &) {}) << true;
        QTest::newRow("count 0") << PlanChange([](DailyMusicPlan &p) { p.count = 0; }) << false;
        QTest::newRow("count 201") << PlanChange([](DailyMusicPlan &p) { p.count = 201; }) << false;
        QTest::newRow("count 1") << PlanChange([](DailyMusicPlan &p) { p.count = 1; }) << true;
        QTest::newRow("count 200") << PlanChange([](DailyMusicPlan &p) { p.count = 200; }) << true;
        QTest::newRow("hour 24") << PlanChange([](DailyMusicPlan &p) { p.hour = 24; }) << false;
        QTest::newRow("minute 60") << PlanChange([](DailyMusicPlan &p) { p.minute = 60; }) << false;
        QTest::newRow("negative minute") << PlanChange([](DailyMusicPlan &p) { p.minute = -1; }) << false;
        // The musician name is judged after trimming, so a space and a newline count as blank. The
        // account id in the next row is not trimmed, and two spaces are accepted.
        QTest::newRow("blank musician name") << PlanChange([](DailyMusicPlan &p) { p.musicianName = QStringLiteral(" \n"); }) << false;
        QTest::newRow("spaces count as an account") << PlanChange([](DailyMusicPlan &p) { p.accountID = QStringLiteral("  "); }) << true;
        QTest::newRow("no musician id") << PlanChange([](DailyMusicPlan &p) { p.musicianID.clear(); }) << false;
        QTest::newRow("no output folder") << PlanChange([](DailyMusicPlan &p) { p.outputFolder.clear(); }) << false;
        QTest::newRow("mode with capital") << PlanChange([](DailyMusicPlan &p) { p.mode = QStringLiteral("Original"); }) << false;
        // Rank id 0 is still a set optional, and an original plan carrying it is refused, so the
        // check must not treat 0 as absent.
        QTest::newRow("original with rank 0") << PlanChange([](DailyMusicPlan &p) { p.sourceRankID = 0; }) << false;
        QTest::newRow("parody without rank or references") << PlanChange([](DailyMusicPlan &p) { p.mode = QStringLiteral("parody"); }) << false;
        QTest::newRow("parody with references") << PlanChange([](DailyMusicPlan &p) {
            p.mode = QStringLiteral("parody");
            p.references = {ReferenceSong{QStringLiteral("h"), QStringLiteral("t"), QStringLiteral("a")}};
        }) << true;
        QTest::newRow("copywrite with a rank") << PlanChange([](DailyMusicPlan &p) {
            p.mode = QStringLiteral("copywrite");
            p.sourceRankID = 8888;
        }) << true;
    }
    void validConfiguration()
    {
        QFETCH(PlanChange, change);
        QFETCH(bool, valid);
        DailyMusicPlan plan = validPlan();
        change(plan);
        QCOMPARE(DailyTaskPolicy::validConfiguration(plan), valid);
    }

    // A plan can start in two ways. Without a forced id it must be scheduled, on an allowed
    // weekday and at or past its start minute. A forced id that matches the plan skips the weekday
    // and time checks, but not the enabled flag or the state of an existing run. Numbers are
    // wrapped in qint64() because a streamed value must have exactly the column's type.
    void canRun_data()
    {
        QTest::addColumn<PlanChange>("change");
        QTest::addColumn<QString>("day");
        QTest::addColumn<qint64>("minute");
        QTest::addColumn<QString>("forceID"); // empty: none
        QTest::addColumn<QString>("runDay");  // empty: no run
        QTest::addColumn<QString>("runState");
        QTest::addColumn<bool>("result");
        const PlanChange none = [](DailyMusicPlan &) {};
        // Weekday numbers start at 0 for Sunday, so Monday is 1. QDate::dayOfWeek() gives 7 for
        // Sunday and cannot be compared with these lists directly.
        const PlanChange mondays = [](DailyMusicPlan &p) { p.weekdays = QList<qint64>{1}; };
        const PlanChange sundays = [](DailyMusicPlan &p) { p.weekdays = QList<qint64>{0}; };
        const QString sunday = QStringLiteral("2025-03-09");
        // A day key may carry a batch suffix. The weekday has to come from the leading 2025-03-09,
        // so the Sunday plan runs and the Monday plan does not.
        const QString batchKey = sunday + QStringLiteral("-0F8FAD5B-D9CB-469F-A165-70867728950E");
        const QString w = DailyRunState::waiting;
        QTest::newRow("Monday-only plan forced on a Sunday") << mondays << sunday << qint64(0) << "P1" << "" << w << true;
        QTest::newRow("Monday-only plan due on a Sunday") << mondays << sunday << qint64(600) << "" << "" << w << false;
        QTest::newRow("Sunday plan on a Sunday batch key") << sundays << batchKey << qint64(600) << "" << "" << w << true;
        QTest::newRow("Monday plan on a Sunday batch key") << mondays << batchKey << qint64(600) << "" << "" << w << false;
        // A day that cannot be parsed has no weekday, so a plan limited to weekdays does not run.
        // It does no harm when the plan is forced or has no weekday list.
        QTest::newRow("unreadable day with weekdays") << sundays << QStringLiteral("day-x") << qint64(600) << "" << "" << w << false;
        QTest::newRow("unreadable day, forced") << sundays << QStringLiteral("day-x") << qint64(0) << "P1" << "" << w << true;
        QTest::newRow("unreadable day without weekdays") << none << QStringLiteral("day-x") << qint64(600) << "" << "" << w << true;
        QTest::newRow("disabled plan forced")
            << PlanChange([](DailyMusicPlan &p) { p.enabled = false; }) << sunday << qint64(0) << "P1" << "" << w << false;
        QTest::newRow("forced, run submitted") << none << sunday << qint64(0) << "P1" << sunday << DailyRunState::submitted << false;
        QTest::newRow("forced, run needs attention") << none << sunday << qint64(0) << "P1" << sunday << DailyRunState::attention << false;
        QTest::newRow("scheduled absent")
            << PlanChange([](DailyMusicPlan &p) { p.scheduled.reset(); }) << sunday << qint64(600) << "" << "" << w << false;
        QTest::newRow("09:30 plan at minute 569") << none << sunday << qint64(569) << "" << "" << w << false;
        QTest::newRow("09:30 plan at minute 570") << none << sunday << qint64(570) << "" << "" << w << true;
        // The running state does not block a start, so a run cut off while marked running can be
        // taken up again. Submitted and attention do block, even when forced.
        QTest::newRow("run still marked running") << none << sunday << qint64(570) << "" << sunday << DailyRunState::running << true;
        // At minute 600 plan P1 would be due, yet forcing P2 holds it back: a forced id replaces
        // the schedule instead of adding to it.
        QTest::newRow("another plan is forced") << none << sunday << qint64(600) << "P2" << "" << w << false;
        QTest::newRow("waiting run of another day") << none << sunday << qint64(600) << "" << QStringLiteral("2025-03-08") << w << false;
    }
    void canRun()
    {
        QFETCH(PlanChange, change);
        QFETCH(QString, day);
        QFETCH(qint64, minute);
        QFETCH(QString, forceID);
        QFETCH(QString, runDay);
        QFETCH(QString, runState);
        QFETCH(bool, result);
        DailyMusicPlan plan = validPlan();
        change(plan);
        const std::optional<QString> force = forceID.isEmpty() ? std::nullopt : std::optional(forceID);
        const std::optional<DailyMusicRun> run = runDay.isEmpty() ? std::nullopt : std::optional(runOf(runDay, runState));
        QCOMPARE(DailyTaskPolicy::canRun(plan, day, minute, force, run), result);
    }

    // The delay doubles from 30 and stops at 300: attempts 0 to 3 give 30, 60, 120 and 240, while
    // attempt 4 would give 480 and is cut to 300. Negative attempts are treated as 0. Cancellation
    // and missing credits give no delay at all.
    void retryDelay_data()
    {
        QTest::addColumn<Errors>("raise");
        QTest::addColumn<qint64>("attempts");
        QTest::addColumn<double>("delay"); // -1: none
        const auto pello = [](const char *text) { return Errors([=] { throw PelloAppError(QString::fromUtf8(text)); }); };
        QTest::newRow("cancellation") << Errors([] { throw CancelledError(); }) << qint64(0) << -1.0;
        QTest::newRow("HTTP 503 in a service answer") << Errors([] { throw APIRequestError(503, QStringLiteral("HTTP 503")); })
                                                       << qint64(0) << 30.0;
        QTest::newRow("transport error without any phrase")
            << Errors([] { throw TransportError(1, QStringLiteral("connection refused")); }) << qint64(1) << 60.0;
        QTest::newRow("attempts -2") << pello("请稍后重试") << qint64(-2) << 30.0;
        QTest::newRow("attempts 2") << pello("网络异常") << qint64(2) << 120.0;
        QTest::newRow("attempts 3") << pello("请求超时") << qint64(3) << 240.0;
        QTest::newRow("attempts 4") << pello("合格主题不足") << qint64(4) << 300.0;
        QTest::newRow("attempts 9") << pello("服务暂时不可用") << qint64(9) << 300.0;
        QTest::newRow("no phrase") << pello("积分不足，请充值后继续本日任务") << qint64(0) << -1.0;
        QTest::newRow("phrases are case-sensitive substrings")
            << Errors([] { throw PelloAppError(QStringLiteral("Error 5O3")); }) << qint64(0) << -1.0;
    }
    void retryDelay()
    {
        QFETCH(Errors, raise);
        QFETCH(qint64, attempts);
        QFETCH(double, delay);
        std::exception_ptr error;
        // retryDelay() takes an exception_ptr, so the row throws a real exception and the handler
        // captures it with its concrete type intact.
        try {
            raise();
        } catch (...) {
            error = std::current_exception();
        }
        const auto got = DailyTaskPolicy::retryDelay(error, attempts);
        QCOMPARE(got.value_or(-1.0), delay);
    }

    // The batch under test is songs A and B. A song is settled when it was given up, or when it
    // succeeded with its audio saved: two files pass, one does not, and two fall short when three
    // remote addresses are known. One song without a record, or still generating, holds the whole
    // batch back.
    void readyToUploadAndRunCompletion_data()
    {
        QTest::addColumn<GenerationRecordList>("records");
        QTest::addColumn<FanqieUploadJobList>("jobs");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("completeWithRelease");
        const QString ok = RecordStatus::succeeded;
        QTest::newRow("no record for a song") << GenerationRecordList{record(QStringLiteral("A"), ok, 2)} << FanqieUploadJobList{}
                                              << false << false;
        QTest::newRow("all given up") << GenerationRecordList{record(QStringLiteral("A"), RecordStatus::skipped, 0),
                                                              record(QStringLiteral("B"), RecordStatus::skipped, 0)}
                                      << FanqieUploadJobList{} << true << true;
        QTest::newRow("2 files of 3 remote") << GenerationRecordList{record(QStringLiteral("A"), ok, 2, 3),
                                                                     record(QStringLiteral("B"), RecordStatus::skipped, 0)}
                                             << FanqieUploadJobList{} << false << false;
        QTest::newRow("1 file, no remote") << GenerationRecordList{record(QStringLiteral("A"), ok, 1),
                                                                   record(QStringLiteral("B"), RecordStatus::skipped, 0)}
                                           << FanqieUploadJobList{} << false << false;
        QTest::newRow("still generating") << GenerationRecordList{record(QStringLiteral("A"), ok, 2),
                                                                  record(QStringLiteral("B"), RecordStatus::generating, 0)}
                                          << FanqieUploadJobList{} << false << false;
        const GenerationRecordList saved{record(QStringLiteral("A"), ok, 2), record(QStringLiteral("B"), RecordStatus::skipped, 0)};
        QTest::newRow("saved, version 2 unreleased")
            << saved << FanqieUploadJobList{job(QStringLiteral("A"), 0, QStringLiteral("已上架")), job(QStringLiteral("A"), 1, QStringLiteral("待上传"))}
            << true << false;
        // Version 0 is released by its mark although its state still says waiting for upload,
        // version 1 by its state alone. B was given up and needs no job.
        QTest::newRow("saved, both released (mark and state)")
            << saved
            << FanqieUploadJobList{job(QStringLiteral("A"), 0, QStringLiteral("待上传"), FanqieUploadJob::releasedMark),
                                   job(QStringLiteral("A"), 1, QStringLiteral("审核中"))}
            << true << true;
        QTest::newRow("released jobs of another record")
            << saved << FanqieUploadJobList{job(QStringLiteral("X"), 0, QStringLiteral("已提交")), job(QStringLiteral("X"), 1, QStringLiteral("已提交"))}
            << true << false;
    }
    void readyToUploadAndRunCompletion()
    {
        QFETCH(GenerationRecordList, records);
        QFETCH(FanqieUploadJobList, jobs);
        QFETCH(bool, ready);
        QFETCH(bool, completeWithRelease);
        DailyMusicRun run = runOf(QStringLiteral("2025-03-09"), DailyRunState::submitted);
        run.requestIDs = {QStringLiteral("A"), QStringLiteral("B")};
        QCOMPARE(DailyTaskPolicy::readyToUpload({QStringLiteral("A"), QStringLiteral("B")}, records), ready);
        FanqieUploadManager manager;
        // Seeded the way the manager's start-up fills its store from the jobs file.
        const_cast<FanqieJobStore &>(manager.jobStore()).reset(jobs);
        // Without the release requirement the manager must agree with the policy, whatever the
        // jobs say. With it, the answer depends on the jobs, so the store is filled first.
        QCOMPARE(manager.artistRunComplete(run, records, false), ready);
        QCOMPARE(manager.artistRunComplete(run, records, true), completeWithRelease);
    }

    // An empty batch has no unfinished song, so a plain all-done loop would call it ready. Both
    // functions must answer false instead.
    void emptyBatchIsNeverReady()
    {
        QVERIFY(!DailyTaskPolicy::readyToUpload({}, {record(QStringLiteral("A"), RecordStatus::succeeded, 2)}));
        FanqieUploadManager manager;
        QVERIFY(!manager.artistRunComplete(DailyMusicRun{}, {}, false));
    }
};

// Runs under QCoreApplication, so no display is needed. The .moc include follows because the
// Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestDailyPolicy)
#include "tst_dailypolicy.moc"
