/*
 * Checks which daily plan the scheduler starts, when, and under which run key, without doing the
 * work of a run. A ScriptedRunBody stands in for that work: it notes each start in body.started,
 * and the run stays active until the test calls finish with an end state. Tests set up plans, runs
 * and queue through makeModel, move the fake clock, call processDailyPlans or a start method, and
 * compare the starts with the queue. After finish the event loop has to turn before the model is
 * free again, hence the QTRY checks.
 */
#include "DailyFixture.h"

using namespace hv;
using namespace hv::test;

class TestDailyScheduler : public QObject
{
    Q_OBJECT
    std::unique_ptr<CreativeFixture> f;
    ScriptedRunBody body;

    AppModel &makeModel(const QList<DailyMusicPlan> &plans, const QList<DailyMusicRun> &runs = {},
                        const QStringList &queue = {})
    {
        AppModel &model = f->makeModel(false);
        // The test object is shared by all tests, so the starts noted by the previous one have to
        // be dropped. The body is installed before any plan is set, so a run cannot begin with the
        // real work.
        body = ScriptedRunBody();
        body.install(model);
        model.setDailyPlans(plans);
        model.setDailyRuns(runs);
        model.setQueuedDailyPlanIDs(queue);
        return model;
    }
    static DailyMusicRun run(const QString &planID, const QString &day, const QString &state,
                             std::optional<QDateTime> retryAfter = std::nullopt)
    {
        DailyMusicRun r;
        // The same form the scheduler uses, plan ID, dash and day. With another form it would not
        // match the run to its plan's day and would not find it.
        r.id = planID + u'-' + day;
        r.planID = planID;
        r.day = day;
        r.requestIDs = {planID + QStringLiteral("-song")};
        r.state = state;
        r.retryAfter = retryAfter;
        return r;
    }
    // Follows the fake clock, so it has to be called after the test has set the time.
    QString today() const { return AppModel::dailyDay(hv::clock().now()); }

private slots:
    void initTestCase() { qputenv("TZ", "UTC"); }
    void init()
    {
        f = std::make_unique<CreativeFixture>();
    }
    void cleanup() { f.reset(); }

    void scheduledPlanStartsAtItsMinuteUnderTodaysKey()
    {
        DailyMusicPlan plan = dailyPlan(QStringLiteral("P1"));
        plan.scheduled = true;
        AppModel &model = makeModel({plan});
        setLocalTime(f->clock, 8, 30);
        model.startArtistPlan(plan.id); // by hand earlier the same day, under a batch key
        QCOMPARE(body.started.size(), 1);
        const QString batch = body.started[0].day;
        // The batch key is the date of 10 characters, a dash and a suffix of 36, so several starts
        // by hand on one day get separate runs.
        QVERIFY(batch.startsWith(today() + u'-') && batch.size() == 10 + 1 + 36);
        body.finish(DailyRunState::submitted);
        QTRY_VERIFY(!model.dailyRunning());

        // One minute early nothing may start; at 9:00 the plan is due.
        setLocalTime(f->clock, 8, 59);
        model.processDailyPlans();
        QCOMPARE(body.started.size(), 1);
        setLocalTime(f->clock, 9, 0);
        model.processDailyPlans();
        QCOMPARE(body.started.size(), 2);
        const DailyRunStart &start = body.started[1];
        // The scheduled run uses the bare date. The earlier run by hand has a longer key, so it
        // doesn't count as today's scheduled run and doesn't prevent it.
        QCOMPARE(start.day, today());
        QCOMPARE(start.runID, plan.id + u'-' + today());
        // The index handed to the body has to point at the run with the same ID, since the body
        // works on the list by position.
        QCOMPARE(model.dailyRuns().at(start.runIndex).id, start.runID);
        QCOMPARE(start.plan.id, plan.id);
        QCOMPARE(start.startedAt, model.dailyRuns().at(start.runIndex).lastAttempt);
        QCOMPARE(runOf(model, start.runID).state, DailyRunState::running);
        // The running state is already in the store while the body is still at work, not just in
        // memory.
        QCOMPARE(storedRuns().at(start.runIndex).state, DailyRunState::running);
        QVERIFY(model.dailyRunning());
        QCOMPARE(model.activeDailyPlanID(), plan.id);
    }

    void handStartedPlanWaitsForTheWorkingRun()
    {
        AppModel &model = makeModel({dailyPlan(QStringLiteral("P1")), dailyPlan(QStringLiteral("P2"), QStringLiteral("小雨"))});
        model.startArtistPlan(QStringLiteral("P1"));
        model.startArtistPlan(QStringLiteral("P2"));
        QCOMPARE(body.started.size(), 1);
        QCOMPARE(model.queuedDailyPlanIDs(), QStringList{QStringLiteral("P2")});
        QCOMPARE(storedQueue(), QStringList{QStringLiteral("P2")});

        // Attached after P1 raised the flag, so it counts two changes: the end of P1 and the start
        // of P2.
        QSignalSpy running(&model, &AppModel::dailyRunningChanged);
        body.finish();
        QTRY_COMPARE(body.started.size(), 2);
        QCOMPARE(body.started[1].plan.id, QStringLiteral("P2"));
        // The flag went down before the next pass raised it again.
        QCOMPARE(running.size(), 2);
        QVERIFY(model.queuedDailyPlanIDs().isEmpty());
    }

    void queuedRunWaitingForItsRetryIsPassedOver()
    {
        // The retry lies ten minutes ahead, so P1 can't run yet although it is first in the queue.
        const QDateTime later = hv::clock().now().addSecs(600);
        const DailyMusicRun waiting = run(QStringLiteral("P1"), today(), DailyRunState::waiting, later);
        AppModel &model = makeModel({dailyPlan(QStringLiteral("P1")), dailyPlan(QStringLiteral("P2"))}, {waiting},
                                    {QStringLiteral("P1"), QStringLiteral("P2")});
        model.processDailyPlans();
        QCOMPARE(body.started.size(), 1);
        QCOMPARE(body.started[0].plan.id, QStringLiteral("P2"));
        // P1 keeps its place for a later pass. A waiting run lets others go ahead, unlike one that
        // needs attention, which blocks them.
        QCOMPARE(model.queuedDailyPlanIDs(), QStringList{QStringLiteral("P1")});
    }

    void waitingRunOfAnyDayIsResumedOnceItsRetryPassed()
    {
        const QDateTime past = hv::clock().now().addSecs(-5);
        // Neither run is from today. P2 comes first in the list but has no retry time, so the pass
        // has to go on to P1 at index 1.
        AppModel &model = makeModel({dailyPlan(QStringLiteral("P1")), dailyPlan(QStringLiteral("P2"))},
                                    {run(QStringLiteral("P2"), QStringLiteral("2025-03-07"), DailyRunState::waiting),
                                     run(QStringLiteral("P1"), QStringLiteral("2025-03-06-X"), DailyRunState::waiting, past)});
        model.processDailyPlans();
        QCOMPARE(body.started.size(), 1);
        // The old run is resumed under its own key; no new run is made for today.
        QCOMPARE(body.started[0].runID, QStringLiteral("P1-2025-03-06-X"));
        QCOMPARE(body.started[0].day, QStringLiteral("2025-03-06-X"));
        QCOMPARE(body.started[0].runIndex, 1);
        body.finish(DailyRunState::attention);
        QTRY_VERIFY(!model.dailyRunning());
        // P2's waiting run has no retry time: nothing resumes it.
        model.processDailyPlans();
        QCOMPARE(body.started.size(), 1);
    }

    // A forced or queued candidate that cannot run keeps every other plan from starting.
    void candidateThatCannotRunBlocksOthers_data()
    {
        QTest::addColumn<bool>("forced");
        QTest::newRow("forced") << true;
        QTest::newRow("queued") << false;
    }
    void candidateThatCannotRunBlocksOthers()
    {
        QFETCH(bool, forced);
        DailyMusicPlan stuck = dailyPlan(QStringLiteral("P1"));
        DailyMusicPlan due = dailyPlan(QStringLiteral("P2"));
        due.scheduled = true;
        // Ten o'clock makes P2 due, so nothing but the stuck candidate keeps it from starting. The
        // time is set before today() is used for the run below.
        setLocalTime(f->clock, 10, 0);
        AppModel &model = makeModel({stuck, due}, {run(QStringLiteral("P1"), today(), DailyRunState::attention)},
                                    forced ? QStringList{} : QStringList{QStringLiteral("P1")});
        // Two passes show that the block lasts and is not used up by the first one.
        for (int pass = 0; pass < 2; ++pass)
            model.processDailyPlans(forced ? OptionalString(QStringLiteral("P1")) : std::nullopt);
        QCOMPARE(body.started.size(), 0);
        if (forced) {
            model.processDailyPlans(); // the force acts for one call only
            QCOMPARE(body.started.size(), 1);
            return;
        }
        // Disabling P1 takes away the block, so the same pass that prunes it can start P2.
        model.toggleDailyPlan(QStringLiteral("P1")); // disabled: it leaves the queue at the next call
        model.processDailyPlans();
        QVERIFY(model.queuedDailyPlanIDs().isEmpty());
        QCOMPARE(body.started.size(), 1);
        QCOMPARE(body.started[0].plan.id, QStringLiteral("P2"));
    }

    void deletedOrSubmittedQueueEntriesArePruned()
    {
        // One entry names a plan that does not exist and the other a plan whose run for today is
        // submitted. Both are dropped, from the stored queue too.
        AppModel &model = makeModel({dailyPlan(QStringLiteral("P1"))}, {run(QStringLiteral("P1"), today(), DailyRunState::submitted)},
                                    {QStringLiteral("GONE"), QStringLiteral("P1")});
        model.setIsRunning(true); // pruning waits for a free pass
        model.processDailyPlans();
        QCOMPARE(model.queuedDailyPlanIDs().size(), 2);
        model.setIsRunning(false);
        model.processDailyPlans();
        QVERIFY(model.queuedDailyPlanIDs().isEmpty());
        QVERIFY(storedQueue().isEmpty());
        QCOMPARE(body.started.size(), 0);
    }

    void startAllQueuesWhatWasNotSubmittedToday()
    {
        DailyMusicPlan done = dailyPlan(QStringLiteral("P1"));
        done.scheduled = true;
        // An old day key left on a scheduled plan. Starting all plans has to clear it even though
        // this plan itself is not queued.
        done.executionDay = QStringLiteral("2025-01-01-OLD");
        DailyMusicPlan off = dailyPlan(QStringLiteral("P3"));
        off.enabled = false;
        // P1 is already submitted today and P3 is disabled, so P2 is the one plan counted in the
        // message.
        AppModel &model = makeModel({done, dailyPlan(QStringLiteral("P2")), off},
                                    {run(QStringLiteral("P1"), today(), DailyRunState::submitted),
                                     run(QStringLiteral("P2"), today(), DailyRunState::attention)});
        model.setIsAuthenticated(true);
        model.startAllDailyPlans();
        QCOMPARE(model.dailyMessage(), QStringLiteral("今天 1 个计划已排队，已显示在生成任务中"));
        QVERIFY(!storedPlans().at(0).executionDay); // scheduled plans go back to today's key
        QCOMPARE(body.started.size(), 1);
        QCOMPARE(body.started[0].runID, QStringLiteral("P2-") + today()); // its "需处理" run waits again
        // The run that needed attention is used again instead of a second one being added for the
        // same day.
        QCOMPARE(runsOfPlan(model, QStringLiteral("P2")).size(), 1);

        body.finish(DailyRunState::submitted);
        QTRY_VERIFY(!model.dailyRunning());
        // With P2 submitted as well, nothing is left to queue, and the message says so instead of
        // starting a paid batch again.
        model.startAllDailyPlans();
        QCOMPARE(model.dailyMessage(), QStringLiteral("已启用计划今天均已提交，无需重复扣费；请在生成任务查看后续进度"));
        QCOMPARE(body.started.size(), 1);
    }

    void startAllRefusals_data()
    {
        QTest::addColumn<bool>("working");
        QTest::addColumn<QString>("message");
        QTest::newRow("a run works") << true << QStringLiteral("请登录并等待当前创作提交完成");
        QTest::newRow("no enabled plan") << false << QStringLiteral("没有启用的计划，请先勾选要执行的任务");
    }
    void startAllRefusals()
    {
        QFETCH(bool, working);
        QFETCH(QString, message);
        DailyMusicPlan plan = dailyPlan(QStringLiteral("P1"));
        // One flag sets up both cases: an enabled plan that is then started, or a disabled one
        // with nothing at work.
        plan.enabled = working;
        AppModel &model = makeModel({plan});
        if (working) {
            model.startArtistPlan(plan.id);
            QCOMPARE(body.started.size(), 1);
        }
        // Taken after the start, so the comparison shows that the refusal itself adds or changes
        // no run.
        const QList<DailyMusicRun> runs = model.dailyRuns();
        model.startAllDailyPlans();
        QCOMPARE(model.dailyMessage(), message);
        QCOMPARE(model.dailyRuns(), runs);
        QVERIFY(model.queuedDailyPlanIDs().isEmpty());
    }

    void nothingStartsWhileOtherWorkRuns_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("signed out") << 0;
        QTest::newRow("creative submission") << 1;
        QTest::newRow("TXT-folder batch") << 2;
    }
    void nothingStartsWhileOtherWorkRuns()
    {
        QFETCH(int, which);
        // P1 is queued here and also forced below, so it would start if the pass were free.
        // Whichever condition holds, it is tested before the queue is touched, and the entry stays
        // for later.
        AppModel &model = makeModel({dailyPlan(QStringLiteral("P1"))}, {}, {QStringLiteral("P1")});
        if (which == 0)
            model.setIsAuthenticated(false);
        else if (which == 1)
            model.setCreativeBusy(true);
        else
            model.setIsRunning(true);
        model.processDailyPlans(QStringLiteral("P1"));
        QCOMPARE(body.started.size(), 0);
        QCOMPARE(model.queuedDailyPlanIDs(), QStringList{QStringLiteral("P1")});
    }
};

QTEST_GUILESS_MAIN(TestDailyScheduler)
#include "tst_dailyscheduler.moc"
