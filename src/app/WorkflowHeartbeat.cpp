/*
 * Drives the recurring workflow while the frame is shown and the user is signed in. Showing the
 * frame starts it; hiding it or signing out stops it. A run consists of a set of observers and a
 * beat coroutine that share one cancel token: beat calls tick once per period, and record changes
 * in between go through recordsAssigned. Work is handed out through the Targets interface. Apart
 * from the runs, the record store's signals keep an index of records that belong to daily plans,
 * which tick excludes from the automatic queue.
 */
#include "app/WorkflowHeartbeat.h"
#include "base/Detach.h"
#include "app/AppModel.h"
#include "base/Clock.h"
#include "daily/DailyTaskPolicy.h"
#include "release/model/FanqieUploadManager.h"

#include <QEvent>

namespace hv {

namespace {

// Passes each call on to the model or the upload manager. The manager is asked for anew every
// time, and a call made while there is none is dropped.
class ForwardingTargets : public WorkflowHeartbeat::Targets
{
public:
    ForwardingTargets(AppModel &app, WorkflowHeartbeat::ManagerSource manager) : app(app), managerSource(std::move(manager)) {}

    void refreshLyricTemplates(bool force) override { app.refreshLyricTemplates(force); }
    void processDailyPlans(const OptionalString &forceID) override { app.processDailyPlans(forceID); }
    void reconcile(const GenerationRecordList &records, const QString &sourceFolder) override
    {
        if (FanqieUploadManager *manager = managerSource())
            manager->reconcile(records, sourceFolder);
    }
    void reconcileDaily(const GenerationRecordList &records, const QList<DailyMusicPlan> &plans,
                        const QString &sourceFolder) override
    {
        if (FanqieUploadManager *manager = managerSource())
            manager->reconcileDaily(records, plans, sourceFolder);
    }
    void processDailyUploads(const StringSet &planIDs, const QList<DailyMusicPlan> &plans,
                             const QList<DailyMusicRun> &runs, const GenerationRecordList &records) override
    {
        if (FanqieUploadManager *manager = managerSource())
            manager->processDailyUploads(planIDs, plans, runs, records);
    }
    void processAutomaticQueue(const StringSet &excludingRecordIDs) override
    {
        if (FanqieUploadManager *manager = managerSource())
            manager->processAutomaticQueue(excludingRecordIDs);
    }
    void verifyLogin() override { detach(app.verifyLogin(), "verifyLogin"); }

    AppModel &app;
    WorkflowHeartbeat::ManagerSource managerSource;
};

} // namespace

WorkflowHeartbeat::WorkflowHeartbeat(AppModel &app, ManagerSource manager, QObject *frame)
    : WorkflowHeartbeat(app, manager, std::make_unique<ForwardingTargets>(app, manager), frame)
{
}

WorkflowHeartbeat::WorkflowHeartbeat(AppModel &app, ManagerSource manager, std::unique_ptr<Targets> targets,
                                     QObject *frame)
    : QObject(frame), m_app(app), m_managerSource(std::move(manager)), m_targets(std::move(targets))
{
    if (frame)
        frame->installEventFilter(this);
    // Only signing out is handled here; signing in does not start a run by itself.
    connect(&m_app, &AppModel::isAuthenticatedChanged, this, [this] {
        if (!m_app.isAuthenticated())
            stop();
    });

    // These connections last as long as the object and are not part of m_observers, so the index
    // stays right while the heartbeat is stopped.
    const AppModel::GenerationRecordStore &records = m_app.recordStore();
    connect(&records, &StoreBase::rowInserted, this, [this, &records](qsizetype row) {
        const GenerationRecord &r = records.at(row);
        // m_dailyRows mirrors the store row by row and remembers whether each row was counted,
        // which lets later signals compare with the former state.
        m_dailyRows.insert(row, r.dailyPlanID.has_value());
        if (r.dailyPlanID)
            countDailyRecord(r.id, 1);
    });
    // Handled before the removal, while the row's id can still be read.
    connect(&records, &StoreBase::rowAboutToBeRemoved, this, [this, &records](qsizetype row) {
        if (m_dailyRows.at(row))
            countDailyRecord(records.at(row).id, -1);
        m_dailyRows.removeAt(row);
    });
    // A row keeps its id (a change of id is a reload).
    connect(&records, &StoreBase::rowChanged, this, [this, &records](qsizetype row) {
        const GenerationRecord &r = records.at(row);
        // Moving a record from one plan to another changes no count; only gaining or losing a plan
        // does.
        if (m_dailyRows.at(row) == r.dailyPlanID.has_value())
            return;
        m_dailyRows[row] = r.dailyPlanID.has_value();
        countDailyRecord(r.id, r.dailyPlanID ? 1 : -1);
    });
    connect(&records, &StoreBase::reloaded, this, &WorkflowHeartbeat::indexDailyRecords);
    indexDailyRecords();
}

// Rebuilds the index from nothing. The counts must be cleared first, or each reload would add to
// the old ones.
void WorkflowHeartbeat::indexDailyRecords()
{
    m_dailyRows.clear();
    m_dailyRowCounts.clear();
    m_dailyRecordIDs.clear();
    m_dailyRows.reserve(m_app.generationRecords().size());
    for (const GenerationRecord &r : m_app.generationRecords()) {
        m_dailyRows.append(r.dailyPlanID.has_value());
        if (r.dailyPlanID)
            countDailyRecord(r.id, 1);
    }
}

// Counts rows per id, since two rows may share one. With two daily rows the count is 2; removing
// one leaves 1 and the id stays in the set, and removing the other brings it to 0 and drops the
// id. A new id starts at 0 through operator[].
void WorkflowHeartbeat::countDailyRecord(const QString &id, int by)
{
    int &count = m_dailyRowCounts[id];
    count += by;
    if (count > 0) {
        m_dailyRecordIDs.insert(id);
        return;
    }
    m_dailyRowCounts.remove(id);
    m_dailyRecordIDs.remove(id);
}

WorkflowHeartbeat::~WorkflowHeartbeat() { stop(); }

bool WorkflowHeartbeat::eventFilter(QObject *watched, QEvent *event)
{
    // Minimising and restoring the window send spontaneous events; only the frame's own showing
    // and hiding count.
    if (watched == parent() && !event->spontaneous()) {
        if (event->type() == QEvent::Show)
            start();
        else if (event->type() == QEvent::Hide)
            stop();
    }
    return QObject::eventFilter(watched, event);
}

void WorkflowHeartbeat::start()
{
    // A further Show during a run must not add a second beat or second observers.
    if (isRunning() || !m_app.isAuthenticated())
        return;
    // The frame's manager is needed from now on: the records observer hands it the records at once.
    m_manager = m_managerSource ? m_managerSource() : nullptr;
    if (!m_manager)
        return;
    // Each run gets its own token, so a beat or queued check left from a stopped run stays
    // cancelled after a restart.
    m_token = CancelToken::create();

    m_observedOutputFolder = m_app.outputFolder();
    m_observers << connect(&m_app, &AppModel::outputFolderChanged, this, [this] {
        // The last seen folder is compared so that a signal without a real change causes no
        // rescan.
        if (m_app.outputFolder() == m_observedOutputFolder)
            return;
        m_observedOutputFolder = m_app.outputFolder();
        emit libraryRescanRequested();
    });

    m_observedWorking = m_manager->isWorking();
    m_observers << connect(m_manager, &FanqieUploadManager::isWorkingChanged, this, [this] {
        const bool working = m_manager->isWorking();
        if (working == m_observedWorking)
            return;
        // Updated before the musician check, so the page is requested only on a change from idle
        // to working, and not when that work is collecting musicians.
        m_observedWorking = working;
        if (working && !m_manager->isCollectingMusicians())
            emit releasePageRequested();
    });

    m_observers << connect(&m_app, &AppModel::generationRecordsChanged, this,
                           [this] { recordsAssigned(m_app.generationRecords()); });
    // A manager still reading its stored jobs gets the records' first pass when they are in.
    m_observers << connect(m_manager, &FanqieUploadManager::jobsLoadedChanged, this,
                           [this] { recordsAssigned(m_app.generationRecords()); });
    recordsAssigned(m_app.generationRecords());

    // The session check runs once per appearance, after the frame is on screen.
    const CancelToken token = m_token;
    // The token is captured by value: if the run stops before the event loop gets here, the check
    // is skipped.
    QMetaObject::invokeMethod(
        this,
        [this, token] {
            if (!token.isCancelled())
                m_targets->verifyLogin();
        },
        Qt::QueuedConnection);

    detach(beat(m_token), "beat");
}

// Can be called repeatedly: the second time the observer list is already empty.
void WorkflowHeartbeat::stop()
{
    m_token.cancel();
    for (const QMetaObject::Connection &c : std::as_const(m_observers))
        disconnect(c);
    m_observers.clear();
}

QCoro::Task<> WorkflowHeartbeat::beat(CancelToken token)
{
    QPointer self(this);
    const qint64 periodMs = period.count();
    // The first tick comes one full period after the start, not at once.
    qint64 due = clock().monotonicMs() + periodMs;
    for (;;) {
        // A timer may wake a little early; the tick waits for its due time.
        while (clock().monotonicMs() < due) {
            co_await clock().sleep(std::chrono::milliseconds(due - clock().monotonicMs()), token);
            // Tested after every wait, before any member is used, because the object may have been
            // stopped or destroyed meanwhile.
            if (token.isCancelled() || !self)
                co_return;
        }
        tick();
        // Ticks keep to the period; one that came late is not made up for with a burst.
        const qint64 now = clock().monotonicMs();
        // With a period of 1000 and a due time of 5000, a tick ending at 5200 gives 6000. One
        // ending at 9300 gives 9301, a single late tick, and the next is due at 10301.
        due = std::max(due + periodMs, now + 1);
    }
}

void WorkflowHeartbeat::tick()
{
    m_targets->refreshLyricTemplates(false);
    m_targets->processDailyPlans(std::nullopt);
    // Templates and daily plans do not depend on the stored jobs; the upload steps below wait
    // until those are loaded.
    if (releaseJobsPending())
        return;
    m_targets->reconcileDaily(m_app.generationRecords(), m_app.dailyPlans(), m_app.sourceFolder());
    const StringSet uploadPlans = dailyUploadSet();
    m_targets->processDailyUploads(uploadPlans, m_app.dailyPlans(), m_app.dailyRuns(), m_app.generationRecords());
    // Records of daily plans are left out here, as processDailyUploads is the step that deals with
    // them.
    m_targets->processAutomaticQueue(m_dailyRecordIDs);
}

bool WorkflowHeartbeat::releaseJobsPending() const
{
    // Having no manager counts as nothing pending.
    return m_manager && !m_manager->jobsLoaded();
}

// Runs at start, when the records change and when the stored jobs finish loading. It leaves the
// automatic queue to tick.
void WorkflowHeartbeat::recordsAssigned(const GenerationRecordList &records)
{
    if (releaseJobsPending())
        return;
    m_targets->reconcile(records, m_app.sourceFolder());
    m_targets->reconcileDaily(records, m_app.dailyPlans(), m_app.sourceFolder());
    const StringSet uploadPlans = dailyUploadSet();
    m_targets->processDailyUploads(uploadPlans, m_app.dailyPlans(), m_app.dailyRuns(), records);
}

// Worked out afresh on each call, since it depends on the current plans and login email.
StringSet WorkflowHeartbeat::dailyUploadSet() const
{
    StringSet ids;
    for (const DailyMusicPlan &plan : m_app.dailyPlans())
        if (DailyTaskPolicy::shouldFinishUpload(plan, m_app.loginEmail()))
            ids.insert(plan.id);
    return ids;
}

} // namespace hv
