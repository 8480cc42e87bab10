#include "ModelFixture.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "base/Clock.h"
#include "app/SessionStore.h"
#include "app/WorkflowHeartbeat.h"
#include "daily/DailyTaskPolicy.h"
#include "release/model/FanqieUploadManager.h"

#include <QSignalSpy>
#include <QtTest>
#include <algorithm>

using namespace hv;
using namespace hv::test;
using namespace std::chrono_literals;

namespace {

// signIn() uses this address, and plans carry it when their uploads are to count as the signed-in
// account's own.
const QString demoEmail = QStringLiteral("demo@halvora.test");

// Gives the ids a fixed order, so comparisons do not depend on how the set iterates.
QStringList sorted(const StringSet &set)
{
    QStringList list(set.begin(), set.end());
    std::sort(list.begin(), list.end());
    return list;
}

// Keeps the order and any repeated ids, so a comparison also checks the sequence that was passed.
QStringList idsOf(const GenerationRecordList &records)
{
    QStringList ids;
    for (const GenerationRecord &r : records)
        ids << r.id;
    return ids;
}

QStringList idsOf(const QList<DailyMusicPlan> &plans)
{
    QStringList ids;
    for (const DailyMusicPlan &p : plans)
        ids << p.id;
    return ids;
}

// One call the heartbeat made, with its arguments flattened for comparison.
struct Call
{
    QString name;
    QStringList records; // ids of the records passed
    QStringList plans;   // ids of the plans passed
    QStringList set;     // the id set passed (sorted)
    QString folder;
    QString detail;      // force flag or forced plan id
    // Filled in by Recorder::add(), not by the methods that build the call.
    qint64 at = 0;       // clock time of the call
};

// Does no work of its own, so a test sees only the heartbeat's decisions. The heartbeat owns the
// recorder, while the list stays with the test and can be read or cleared at any time.
class Recorder : public WorkflowHeartbeat::Targets
{
public:
    explicit Recorder(QList<Call> &calls) : calls(calls) {}
    void refreshLyricTemplates(bool force) override
    {
        add({QStringLiteral("refreshLyricTemplates"), {}, {}, {}, {}, force ? QStringLiteral("force") : QStringLiteral("unforced")});
    }
    void processDailyPlans(const OptionalString &forceID) override
    {
        add({QStringLiteral("processDailyPlans"), {}, {}, {}, {}, forceID.value_or(QStringLiteral("<none>"))});
    }
    void reconcile(const GenerationRecordList &records, const QString &sourceFolder) override
    {
        add({QStringLiteral("reconcile"), idsOf(records), {}, {}, sourceFolder, {}});
    }
    void reconcileDaily(const GenerationRecordList &records, const QList<DailyMusicPlan> &plans,
                        const QString &sourceFolder) override
    {
        add({QStringLiteral("reconcileDaily"), idsOf(records), idsOf(plans), {}, sourceFolder, {}});
    }
    void processDailyUploads(const StringSet &planIDs, const QList<DailyMusicPlan> &plans,
                             const QList<DailyMusicRun> &runs, const GenerationRecordList &records) override
    {
        // Of the runs only the count is kept, so one run reads "1 runs".
        add({QStringLiteral("processDailyUploads"), idsOf(records), idsOf(plans), sorted(planIDs), {},
             QString::number(runs.size()) + QStringLiteral(" runs")});
    }
    void processAutomaticQueue(const StringSet &excludingRecordIDs) override
    {
        add({QStringLiteral("processAutomaticQueue"), {}, {}, sorted(excludingRecordIDs), {}, {}});
    }
    void verifyLogin() override { add({QStringLiteral("verifyLogin"), {}, {}, {}, {}, {}}); }

private:
    void add(Call call)
    {
        call.at = hv::clock().monotonicMs();
        calls.append(call);
    }
    QList<Call> &calls;
};

QStringList names(const QList<Call> &calls)
{
    QStringList out;
    for (const Call &c : calls)
        out << c.name;
    return out;
}

// Keeps the order of the calls, so first() is the earliest and last() the latest of that name.
QList<Call> named(const QList<Call> &calls, const QString &name)
{
    QList<Call> out;
    for (const Call &c : calls)
        if (c.name == name)
            out << c;
    return out;
}

// Title, status and start time are fixed or follow from the id, so two records made with the same
// arguments are alike. Without a plan id the record counts as one made outside the daily plans.
GenerationRecord record(const QString &id, std::optional<QString> dailyPlanID = std::nullopt)
{
    GenerationRecord r;
    r.id = id;
    r.title = QStringLiteral("歌 ") + id;
    r.status = QStringLiteral("生成成功");
    r.startedAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    r.dailyPlanID = dailyPlanID;
    return r;
}

DailyMusicPlan plan(const QString &id, bool autoUpload, const QString &email)
{
    DailyMusicPlan p;
    p.id = id;
    p.name = QStringLiteral("计划 ") + id;
    p.autoUpload = autoUpload;
    p.halvoraEmail = email;
    return p;
}

// The order of one full tick. The automatic queue comes last, and waitForTicks() relies on that.
const QStringList tickOrder = {QStringLiteral("refreshLyricTemplates"), QStringLiteral("processDailyPlans"),
                               QStringLiteral("reconcileDaily"), QStringLiteral("processDailyUploads"),
                               QStringLiteral("processAutomaticQueue")};
// The shorter pass that follows an assignment of the records and also runs at start(). It has
// neither the template refresh nor the automatic queue.
const QStringList observerOrder = {QStringLiteral("reconcile"), QStringLiteral("reconcileDaily"),
                                   QStringLiteral("processDailyUploads")};

} // namespace

class TestHeartbeat : public QObject
{
    Q_OBJECT
    std::unique_ptr<ModelFixture> fx;
    // The heartbeat gets at this through a function that reads the pointer on each call, so a test
    // can put another manager here.
    std::unique_ptr<FanqieUploadManager> manager;
    std::unique_ptr<QObject> frame;
    // Declared after the model, manager and frame it works with, so it is destroyed before them.
    std::unique_ptr<WorkflowHeartbeat> heartbeat;
    QList<Call> calls;

    // Without a frame the test has to call start() or tick() itself; with one, the frame's show
    // and hide events do the starting and stopping.
    void makeHeartbeat(QObject *frame = nullptr)
    {
        heartbeat = std::make_unique<WorkflowHeartbeat>(
            *fx->model, [this] { return manager.get(); }, std::make_unique<Recorder>(calls), frame);
    }
    // Sets the signed-in state directly on the model, with no request to a service. The address
    // matters as much as the token, because it decides which plans' uploads belong to this
    // account.
    void signIn()
    {
        fx->model->setLoginEmail(demoEmail);
        fx->model->setApiKey(QStringLiteral("hvs_test-token"));
        fx->model->setIsAuthenticated(true);
    }
    // Calls up to and including the first tick after start.
    void waitForTicks(int ticks)
    {
        // The automatic queue ends each full tick and is not part of the observer's pass, so its
        // calls count the finished ticks. The count starts from the last time the list was
        // cleared, not from this call.
        QTRY_VERIFY_WITH_TIMEOUT(named(calls, QStringLiteral("processAutomaticQueue")).size() >= ticks, 5000);
    }

private slots:
    void init()
    {
        fx = std::make_unique<ModelFixture>();
        // Signed out at first, so each test decides for itself whether and as whom it signs in.
        fx->makeModel(ModelFixture::SignIn::no);
        manager = std::make_unique<FanqieUploadManager>();
        // The test object is shared by all test functions, so calls from the one before would
        // otherwise still be in the list.
        calls.clear();
    }
    void cleanup()
    {
        // The heartbeat goes first because it holds a reference to the model and asks for the
        // manager; the fixture that owns the model goes last.
        heartbeat.reset();
        frame.reset();
        manager.reset();
        fx.reset();
    }

    // An upload is finished only for a plan that is automatic and carries exactly the signed-in
    // address. "Demo@" does not match "demo@", and a plan without an address belongs to nobody.
    void dailyUploadPolicy_data()
    {
        QTest::addColumn<bool>("autoUpload");
        QTest::addColumn<QString>("planEmail");
        QTest::addColumn<bool>("finishes");
        QTest::newRow("own account, automatic") << true << demoEmail << true;
        QTest::newRow("own account, by hand") << false << demoEmail << false;
        QTest::newRow("another account") << true << QStringLiteral("other@halvora.test") << false;
        QTest::newRow("address differs in case") << true << QStringLiteral("Demo@halvora.test") << false;
        QTest::newRow("no address") << true << QString() << false;
    }
    void dailyUploadPolicy()
    {
        QFETCH(bool, autoUpload);
        QFETCH(QString, planEmail);
        QFETCH(bool, finishes);
        QCOMPARE(DailyTaskPolicy::shouldFinishUpload(plan(QStringLiteral("p"), autoUpload, planEmail), demoEmail),
                 finishes);
    }

    void oneTickCallsInOrderWithFreshArguments()
    {
        signIn();
        fx->model->setSourceFolder(QStringLiteral("/songs/txt"));
        // Only "mine" is both automatic and the account's own. The other two each miss one
        // condition, so they show up in the list of plans but not in the set of ids to upload.
        fx->model->setDailyPlans({plan(QStringLiteral("mine"), true, demoEmail),
                              plan(QStringLiteral("by-hand"), false, demoEmail),
                              plan(QStringLiteral("theirs"), true, QStringLiteral("other@halvora.test"))});
        DailyMusicRun run;
        run.id = QStringLiteral("run-1");
        run.planID = QStringLiteral("mine");
        run.day = QStringLiteral("2024-05-01");
        fx->model->setDailyRuns({run});
        // "daily-2" names a plan that does not exist, which shows below that a record is kept out
        // of the automatic queue by having a plan id, not by the plan being there.
        fx->model->setGenerationRecords({record(QStringLiteral("free")), record(QStringLiteral("daily-1"), QStringLiteral("mine")),
                                     record(QStringLiteral("daily-2"), QStringLiteral("gone-plan"))});
        makeHeartbeat();

        // Taken before start(), so the first tick's time can be measured from it.
        const qint64 startedAt = hv::clock().monotonicMs();
        heartbeat->start();
        // At once: the records observer's pass with the current list, and no tick.
        QCOMPARE(names(calls), observerOrder);
        QCOMPARE(calls[0].records, QStringList({"free", "daily-1", "daily-2"}));
        QCOMPARE(calls[0].folder, QStringLiteral("/songs/txt"));

        // While this waits, the fixture's clock moves on by itself when idle, so the four seconds
        // to the tick need not pass in real time.
        waitForTicks(1);
        // The session check ran once, after start returned; then one tick in its order.
        const QList<Call> afterStart = calls.mid(3, 6);
        QCOMPARE(names(afterStart), QStringList{QStringLiteral("verifyLogin")} + tickOrder);
        const QList<Call> tick = afterStart.mid(1);
        // The first tick comes a full period after start(), not at once.
        QCOMPARE(tick[0].at - startedAt, 4000);
        QCOMPARE(tick[0].detail, QStringLiteral("unforced"));
        QCOMPARE(tick[1].detail, QStringLiteral("<none>"));
        QCOMPARE(tick[2].records, QStringList({"free", "daily-1", "daily-2"}));
        QCOMPARE(tick[2].plans, QStringList({"mine", "by-hand", "theirs"}));
        QCOMPARE(tick[2].folder, QStringLiteral("/songs/txt"));
        // "by-hand" is not automatic and "theirs" has another address, which leaves one id out of
        // three.
        QCOMPARE(tick[3].set, QStringList{QStringLiteral("mine")});
        QCOMPARE(tick[3].plans, QStringList({"mine", "by-hand", "theirs"}));
        QCOMPARE(tick[3].detail, QStringLiteral("1 runs"));
        // Both records with a plan id are excluded from the queue; "free" is not.
        QCOMPARE(tick[4].set, QStringList({"daily-1", "daily-2"}));

        // Ticks keep coming one period apart.
        waitForTicks(2);
        const QList<Call> queues = named(calls, QStringLiteral("processAutomaticQueue"));
        QCOMPARE(queues[1].at - queues[0].at, 4000);
        // The session check belongs to the start, not to the tick, so two ticks still leave it at
        // one call.
        QCOMPARE(named(calls, QStringLiteral("verifyLogin")).size(), 1);
    }

    // A release manager still reading its stored jobs gets no queue call (on the empty list the
    // records observer would queue finished songs again); the records' pass comes once they are in.
    void releaseStepsWaitForTheStoredJobs()
    {
        signIn();
        fx->clock.setIdleAdvance(false); // no tick of the clock's own
        fx->model->setGenerationRecords({record(QStringLiteral("free"))});
        // Replaced before the heartbeat is built, and loading its jobs in the background, so
        // start() meets a manager that is not ready.
        manager = std::make_unique<FanqieUploadManager>(FanqieUploadManager::Factories{},
                                                        FanqieUploadManager::JobsLoad::Background);
        makeHeartbeat();
        heartbeat->start();
        // An assignment that would normally run the observer at once. With the jobs still out it
        // must only be remembered.
        fx->model->setGenerationRecords({record(QStringLiteral("free")), record(QStringLiteral("next"))});
        // The first two steps of a tick do not need the release manager and go ahead; the three
        // that follow are left out.
        heartbeat->tick();
        QCOMPARE(names(calls), (QStringList{QStringLiteral("refreshLyricTemplates"), QStringLiteral("processDailyPlans")}));

        QTRY_VERIFY_WITH_TIMEOUT(manager->jobsLoaded(), 20000);
        // The session check runs whenever the event loop gets to it, so its place is not fixed and
        // it is taken out before comparing. After the two calls of the manual tick, exactly one
        // observer pass remains.
        QStringList release = names(calls);
        release.removeAll(QStringLiteral("verifyLogin"));
        QCOMPARE(release.mid(2), observerOrder);
        // The pass that was held back uses the list as it is now, with "next" in it, not the one
        // from the start.
        QCOMPARE(named(calls, QStringLiteral("reconcile")).first().records, QStringList({"free", "next"}));
        heartbeat->tick();
        // Looks at the last five calls only: with the jobs in, a tick has all its steps again.
        QCOMPARE(names(calls.mid(calls.size() - 5)), tickOrder);
    }

    void realCallsReachTheService()
    {
        MakerStandin &maker = fx->maker;
        fx->model->setApiKey(maker.issueToken());
        fx->model->setIsAuthenticated(true);
        fx->clock.setIdleAdvance(false); // one tick, not a minute's worth
        WorkflowHeartbeat real(*fx->model, [this] { return manager.get(); });
        real.start();
        // The appearance checks the session; the first tick refreshes the templates, once a minute at most.
        QTRY_COMPARE_WITH_TIMEOUT(maker.received(QStringLiteral("GET /v1/balance")).size(), 1, 5000);
        // Idle advance is off, so moving the clock by one period brings exactly one tick.
        fx->clock.advance(WorkflowHeartbeat::period);
        QTRY_COMPARE_WITH_TIMEOUT(maker.received(QStringLiteral("GET /v1/workflow/lyric-templates")).size(), 1, 5000);
        QTRY_COMPARE(fx->model->lyricTemplateMessage(), QStringLiteral("已同步后台最新模板。"));
        real.stop();
    }

    // The queue is told the daily plans' records from an index the row changes keep: after any of
    // them it holds what a look through the list finds.
    void theQueueKnowsTheDailyRecordsAsRowsChange()
    {
        signIn();
        fx->model->setGenerationRecords({record(QStringLiteral("free")), record(QStringLiteral("daily-1"), QStringLiteral("mine"))});
        makeHeartbeat();
        // The rows are changed in the store itself, because assigning a whole new list would not
        // exercise the upkeep of the index row by row.
        auto &store = const_cast<AppModel::GenerationRecordStore &>(fx->model->recordStore());
        // Ticks once, takes the set the queue was given and builds the same set again by going
        // through the list. If they agree it returns the set; if not, it returns both with labels,
        // so the failed comparison shows where they differ.
        const auto queued = [&] {
            heartbeat->tick();
            const QStringList set = named(calls, QStringLiteral("processAutomaticQueue")).last().set;
            QStringList found;
            for (const GenerationRecord &r : store.records())
                if (r.dailyPlanID && !found.contains(r.id))
                    found << r.id;
            found.sort();
            return set == found ? set : QStringList{QStringLiteral("index:")} + set + QStringList{QStringLiteral("list:")} + found;
        };
        QCOMPARE(queued(), QStringList({"daily-1"}));
        store.prepend(record(QStringLiteral("daily-2"), QStringLiteral("mine")));
        // A record becomes a daily one by an update alone, without being added or removed, and the
        // index has to notice that as well.
        store.update(QStringLiteral("free"), [](GenerationRecord &r) { r.dailyPlanID = QStringLiteral("mine"); });
        QCOMPARE(queued(), QStringList({"daily-1", "daily-2", "free"}));
        store.remove(QStringLiteral("daily-1"));
        // "daily-2" is now in the list twice. Removing one row leaves the other, so the id must
        // stay in the index; an index that dropped it at the first removal would fail the next
        // comparison.
        store.append(record(QStringLiteral("daily-2"), QStringLiteral("mine"))); // a repeated id
        store.remove(QStringLiteral("daily-2"));
        QCOMPARE(queued(), QStringList({"daily-2", "free"}));
        store.update(QStringLiteral("free"), [](GenerationRecord &r) { r.dailyPlanID.reset(); });
        // Renaming has to take the old id out and put the new one in. "free" lost its plan just
        // before, so "renamed" is the only id left.
        store.update(QStringLiteral("daily-2"), [](GenerationRecord &r) { r.id = QStringLiteral("renamed"); });
        QCOMPARE(queued(), QStringList({"renamed"}));
    }

    void noDailyPlansStillAsksForDailyUploads()
    {
        signIn();
        makeHeartbeat();
        // tick() can be called without start(), so neither an observer pass nor a session check
        // gets into the list.
        heartbeat->tick();
        QCOMPARE(names(calls), tickOrder);
        // Without plans the step is still called, with an empty set and an empty list, rather than
        // skipped.
        QVERIFY(calls[3].set.isEmpty());
        QVERIFY(calls[3].plans.isEmpty());
        QVERIFY(calls[4].set.isEmpty());
    }

    void recordsAssignmentRunsTheObserverWithTheNewList()
    {
        signIn();
        fx->model->setDailyPlans({plan(QStringLiteral("mine"), true, demoEmail)});
        makeHeartbeat();
        heartbeat->start();
        // Drops the pass that start() made, so what follows comes from the assignment alone.
        calls.clear();

        const GenerationRecordList fresh = {record(QStringLiteral("new-1")), record(QStringLiteral("new-2"), QStringLiteral("mine"))};
        fx->model->setGenerationRecords(fresh);
        QCOMPARE(names(calls), observerOrder);
        for (const Call &c : std::as_const(calls))
            QCOMPARE(c.records, QStringList({"new-1", "new-2"}));
        // Worked out from the plans and the signed-in address, not from the records: "mine" is
        // automatic and the account's own.
        QCOMPARE(calls[2].set, QStringList{QStringLiteral("mine")});

        // Every assignment counts, also one of an equal list; the automatic queue waits for the tick.
        calls.clear();
        fx->model->setGenerationRecords(fresh);
        QCOMPARE(names(calls), observerOrder);
    }

    void nothingRunsAfterSignOut()
    {
        signIn();
        makeHeartbeat();
        heartbeat->start();
        waitForTicks(1);

        // Signing out stops the heartbeat by itself; the test does not call stop().
        fx->model->logout();
        QVERIFY(!heartbeat->isRunning());
        calls.clear();
        // This and the next changes would each bring calls or signals while signed in: new
        // records, another output folder and a manager that starts working.
        fx->model->setGenerationRecords({record(QStringLiteral("late"))});
        fx->model->setOutputFolder(QStringLiteral("/elsewhere"));
        QSignalSpy page(heartbeat.get(), &WorkflowHeartbeat::releasePageRequested);
        manager->setIsWorking(true);
        // Three periods of clock time, enough for several ticks if a timer were still running.
        await(hv::clock().sleep(3 * WorkflowHeartbeat::period));
        QVERIFY2(calls.isEmpty(), qPrintable(names(calls).join(u',')));
        QCOMPARE(page.count(), 0);

        // Signed out, showing the frame again starts nothing either.
        heartbeat->start();
        QVERIFY(!heartbeat->isRunning());
        QVERIFY(calls.isEmpty());
    }

    void frameShowAndHideStartAndStop()
    {
        signIn();
        // A plain QObject will do as the frame, since only the show and hide events sent to it
        // matter. That lets the test run without a window.
        frame = std::make_unique<QObject>();
        makeHeartbeat(frame.get());
        QCOMPARE(calls.size(), 0);

        QEvent show(QEvent::Show);
        QCoreApplication::sendEvent(frame.get(), &show);
        QVERIFY(heartbeat->isRunning());
        // sendEvent() delivers at once, so the observer's pass is already in the list when it
        // returns.
        QCOMPARE(names(calls), observerOrder);

        QEvent hide(QEvent::Hide);
        QCoreApplication::sendEvent(frame.get(), &hide);
        QVERIFY(!heartbeat->isRunning());
        // The session check of that appearance is dropped when the frame is gone before it runs.
        await(hv::clock().sleep(2 * WorkflowHeartbeat::period));
        // Two periods later there is still only the pass from the show event: no tick came, and
        // the session check that had been put off did not run.
        QCOMPARE(names(calls), observerOrder);

        // Each appearance checks the session once more.
        QCoreApplication::sendEvent(frame.get(), &show);
        // The first appearance was dropped before its check, so the single call counted here
        // belongs to this second one.
        QTRY_COMPARE(named(calls, QStringLiteral("verifyLogin")).size(), 1);
    }

    void outputFolderChangeRescansOnce()
    {
        signIn();
        // Set before the heartbeat exists, so this is the folder it starts from and not a change
        // it has to report.
        fx->model->setOutputFolder(QStringLiteral("/music/a"));
        makeHeartbeat();
        QSignalSpy rescans(heartbeat.get(), &WorkflowHeartbeat::libraryRescanRequested);
        heartbeat->start();
        QCOMPARE(rescans.count(), 0); // coming on screen is no change

        fx->model->setOutputFolder(QStringLiteral("/music/a"));
        QCOMPARE(rescans.count(), 0);
        fx->model->setOutputFolder(QStringLiteral("/music/b"));
        QCOMPARE(rescans.count(), 1);
        fx->model->setOutputFolder(QStringLiteral("/music/b"));
        QCOMPARE(rescans.count(), 1);
        // The folder is compared with the one just before, not with all earlier ones, so going
        // back to "/music/a" counts as a change again.
        fx->model->setOutputFolder(QStringLiteral("/music/a"));
        QCOMPARE(rescans.count(), 2);
    }

    // The page is asked for when the manager goes from idle to working, unless it is collecting
    // musicians at that moment.
    void workingReleaseManagerAsksForTheReleasePage_data()
    {
        QTest::addColumn<bool>("collecting");
        QTest::addColumn<int>("requests");
        QTest::newRow("a batch starts") << false << 1;
        QTest::newRow("musicians are being collected") << true << 0;
    }
    void workingReleaseManagerAsksForTheReleasePage()
    {
        QFETCH(bool, collecting);
        QFETCH(int, requests);
        signIn();
        makeHeartbeat();
        QSignalSpy page(heartbeat.get(), &WorkflowHeartbeat::releasePageRequested);
        heartbeat->start();

        // Has to be set before the manager starts working, because it is the state at that change
        // which decides.
        manager->setIsCollectingMusicians(collecting);
        manager->setIsWorking(false); // no change
        manager->setIsWorking(true);
        manager->setIsWorking(true); // still working: no new change
        QCOMPARE(page.count(), requests);
        manager->setIsWorking(false);
        // Going back to idle asks for nothing, so the count stays as it was.
        QCOMPARE(page.count(), requests);
    }
};

QTEST_GUILESS_MAIN(TestHeartbeat)
#include "tst_heartbeat.moc"
