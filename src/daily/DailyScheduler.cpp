// The daily scheduler: decides which plan's batch runs next and starts it, one run at a time.
#include "app/AppModel.h"
#include "base/Detach.h"
#include "base/Clock.h"
#include "daily/DailyTaskPolicy.h"

#include <QPointer>
#include <QTimer>

namespace hv {

namespace {

// Returns a pointer into the list itself, or null when nothing matches. It is const for a const
// list and is good only until the list is changed.
template<typename List, typename Pred>
auto firstWhere(List &list, Pred pred) -> decltype(&list[0])
{
    for (auto &item : list)
        if (pred(item))
            return &item;
    return nullptr;
}

} // namespace

bool AppModel::dailyPlanOfAccount(const DailyMusicPlan &plan) const { return plan.halvoraEmail == m_loginEmail; }

// The gate that keeps runs one at a time: startDailyPlan sets m_dailyRunning and launchDailyRun
// clears it once the body has ended.
bool AppModel::dailyWorkAllowed() const { return m_isAuthenticated && !m_dailyRunning && !m_creativeBusy && !m_isRunning; }

// The day a queued plan works for: its executionDay when set, otherwise today. An unknown plan id
// also gives today.
QString AppModel::workingDay(const QString &planID, const QString &today) const
{
    const DailyMusicPlan *plan = firstWhere(m_dailyPlans, [&](const DailyMusicPlan &p) { return p.id == planID; });
    return plan && plan->executionDay ? *plan->executionDay : today;
}

// Starts at most one run per call, looking in this order: the forced plan or the first ready one
// in the queue, then scheduled plans whose time has come, then waiting runs whose retry time has
// passed. The end of a run calls it again, which is how a queue is worked off.
void AppModel::processDailyPlans(const OptionalString &forceID)
{
    // Runs before the gate, so it happens even while another run is active.
    replenishFailedDailySongs();
    if (!dailyWorkAllowed())
        return;
    const QDateTime now = clock().now();
    const QString today = dailyDay(now);

    // Returns a copy, so the result does not depend on m_dailyRuns staying unchanged.
    const auto runOf = [this](const QString &planID, const QString &day) -> std::optional<DailyMusicRun> {
        const DailyMusicRun *run =
            firstWhere(m_dailyRuns, [&](const DailyMusicRun &r) { return r.planID == planID && r.day == day; });
        return run ? std::optional(*run) : std::nullopt;
    };

    QStringList queue = m_queuedDailyPlanIDs;
    // Drops plans that are gone, disabled or of another account, and those whose run for their
    // working day is already submitted.
    queue.removeIf([&](const QString &id) {
        const bool active = std::any_of(m_dailyPlans.cbegin(), m_dailyPlans.cend(), [&](const DailyMusicPlan &p) {
            return p.id == id && p.enabled && dailyPlanOfAccount(p);
        });
        const QString day = workingDay(id, today);
        const bool done = std::any_of(m_dailyRuns.cbegin(), m_dailyRuns.cend(), [&](const DailyMusicRun &r) {
            return r.planID == id && r.day == day && r.state == DailyRunState::submitted;
        });
        return !active || done;
    });
    if (queue != m_queuedDailyPlanIDs) {
        setQueuedDailyPlanIDs(queue);
        saveDailyState();
    }

    OptionalString candidate = forceID;
    // With A and B queued and A's retry two minutes away, B becomes the candidate. If all are
    // still waiting there is no candidate, and the scheduled plans get their turn.
    if (!candidate) {
        for (const QString &id : std::as_const(m_queuedDailyPlanIDs)) {
            const bool known = std::any_of(m_dailyPlans.cbegin(), m_dailyPlans.cend(),
                                           [&](const DailyMusicPlan &p) { return p.id == id; });
            const auto run = runOf(id, workingDay(id, today));
            if (!known || !run || !run->retryAfter || *run->retryAfter <= now) {
                candidate = id;
                break;
            }
        }
    }

    const QTime time = now.toLocalTime().time();
    const qint64 minuteOfDay = time.hour() * 60 + time.minute();
    // Iterates over a copy, because startDailyPlan is handed a reference to the element while it
    // changes the model and emits signals.
    for (const DailyMusicPlan &plan : QList<DailyMusicPlan>(m_dailyPlans)) {
        if (!dailyPlanOfAccount(plan))
            continue;
        const bool isCandidate = candidate && *candidate == plan.id;
        // Only the candidate may work for its executionDay; a plan started by its schedule always
        // works for today.
        const QString day = isCandidate ? plan.executionDay.value_or(today) : today;
        const auto run = runOf(plan.id, day);
        const bool forced = forceID && *forceID == plan.id;
        // A forced plan ignores the retry time; a queued or scheduled one has to wait for it.
        if (!forced && run && run->retryAfter && *run->retryAfter > now)
            continue;
        if (!DailyTaskPolicy::canRun(plan, day, minuteOfDay, candidate, run))
            continue;
        startDailyPlan(plan, std::nullopt, isCandidate, now);
        return;
    }
    // A candidate that could not start ends the pass, so no waiting run is resumed in its place.
    if (candidate)
        return;

    // Catches what the loop above cannot: it looks only at today's run of scheduled plans, so
    // yesterday's waiting run, or one of an unscheduled plan, is resumed here under its own day.
    for (const DailyMusicRun &run : QList<DailyMusicRun>(m_dailyRuns)) {
        if (run.state != DailyRunState::waiting || !run.retryAfter || *run.retryAfter > now)
            continue;
        const DailyMusicPlan *plan = firstWhere(m_dailyPlans, [&](const DailyMusicPlan &p) { return p.id == run.planID; });
        if (!plan || !plan->enabled || !dailyPlanOfAccount(*plan))
            continue;
        startDailyPlan(*plan, run, false, now);
        return;
    }
}

void AppModel::startDailyPlan(const DailyMusicPlan &plan, const std::optional<DailyMusicRun> &resumed, bool isCandidate,
                              const QDateTime &now)
{
    QStringList queue = m_queuedDailyPlanIDs;
    if (queue.removeAll(plan.id) > 0)
        setQueuedDailyPlanIDs(queue);
    const QString today = dailyDay(now);
    // A resumed run keeps its original day, which also keeps its id and so finds the same run
    // again.
    const QString day = resumed ? resumed->day : (isCandidate ? plan.executionDay.value_or(today) : today);
    prepareDailyRecords(plan, day, now);

    const QString runID = plan.id + u'-' + day;
    // The run is looked up after prepareDailyRecords. If the list holds none with this id, nothing
    // is marked as running and no task starts.
    const auto at = std::find_if(m_dailyRuns.begin(), m_dailyRuns.end(), [&](const DailyMusicRun &r) { return r.id == runID; });
    if (at == m_dailyRuns.end())
        return;
    at->state = DailyRunState::running;
    at->lastAttempt = now;
    emit dailyRunsChanged();
    saveDailyState();

    // Set before the task is detached, so any processDailyPlans call from here on is turned away
    // by dailyWorkAllowed.
    setDailyRunning(true);
    m_activeDailyPlanID = plan.id;
    // A fresh token for each run, so cancelling an earlier one has no effect on this one.
    m_dailyExecutionTask = CancelToken::create();
    DailyRunStart start{qsizetype(at - m_dailyRuns.begin()), plan, runID, day, now, m_dailyExecutionTask};
    detach(launchDailyRun(std::move(start)), "launchDailyRun");
}

QCoro::Task<> AppModel::launchDailyRun(DailyRunStart start)
{
    QPointer self(this);
    // dailyRunBody, when set, takes the place of runDailyTask. The local copy keeps the callable
    // alive across the await.
    const DailyRunBody body = dailyRunBody ? dailyRunBody : [this](DailyRunStart s) { return runDailyTask(std::move(s)); };
    try {
        co_await body(std::move(start));
    } catch (...) {
        // The body reports its own failures; nothing may keep the end-of-run steps from running.
    }
    if (!self)
        co_return;
    setDailyRunning(false);
    m_activeDailyPlanID.reset();
    // One turn of the event loop first, so pending work runs before the next plan starts.
    QTimer::singleShot(0, this, [this] { processDailyPlans(); });
}

// Queues each enabled plan of the account that is not yet submitted for its day, prepares the
// records of all of them at once, then starts the first. The rest follow as each run ends.
void AppModel::startAllDailyPlans()
{
    if (!dailyWorkAllowed()) {
        setDailyMessage(QStringLiteral("请登录并等待当前创作提交完成"));
        return;
    }
    const QDateTime now = clock().now();
    const QString today = dailyDay(now);
    // Scheduled plans go back to today; unscheduled ones keep the executionDay they were given.
    // After this, dayOf and workingDay agree.
    for (DailyMusicPlan &plan : m_dailyPlans)
        if (plan.scheduled.value_or(false))
            plan.executionDay.reset();
    emit dailyPlansChanged();

    QList<DailyMusicPlan> enabled;
    for (const DailyMusicPlan &plan : std::as_const(m_dailyPlans))
        if (plan.enabled && dailyPlanOfAccount(plan))
            enabled.append(plan);
    const auto dayOf = [&](const DailyMusicPlan &plan) {
        return plan.scheduled.value_or(false) ? today : plan.executionDay.value_or(today);
    };
    QStringList queue;
    for (const DailyMusicPlan &plan : std::as_const(enabled)) {
        const QString day = dayOf(plan);
        const bool done = std::any_of(m_dailyRuns.cbegin(), m_dailyRuns.cend(), [&](const DailyMusicRun &r) {
            return r.planID == plan.id && r.day == day && r.state == DailyRunState::submitted;
        });
        if (!done && !queue.contains(plan.id))
            queue.append(plan.id);
    }
    setQueuedDailyPlanIDs(queue);
    for (const DailyMusicPlan &plan : std::as_const(enabled))
        if (queue.contains(plan.id))
            prepareDailyRecords(plan, dayOf(plan), now);
    // canRun accepts only waiting or running, so a run in attention or skipped has to be put back
    // to waiting to start again. retryAfter is not touched and still holds the plan back.
    for (DailyMusicRun &run : m_dailyRuns)
        if (queue.contains(run.planID) && run.day == workingDay(run.planID, today))
            run.state = DailyRunState::waiting;
    emit dailyRunsChanged();
    saveDailyState();

    if (enabled.isEmpty())
        setDailyMessage(QStringLiteral("没有启用的计划，请先勾选要执行的任务"));
    else if (!queue.isEmpty())
        setDailyMessage(QStringLiteral("今天 ") + QString::number(queue.size()) + QStringLiteral(" 个计划已排队，已显示在生成任务中"));
    else
        setDailyMessage(QStringLiteral("已启用计划今天均已提交，无需重复扣费；请在生成任务查看后续进度"));
    processDailyPlans();
}

} // namespace hv
