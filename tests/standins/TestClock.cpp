#include "TestClock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <map>
#include <qcoro/qcorosignal.h>

namespace hv::test {

namespace {
const QEvent::Type idleEvent = QEvent::Type(QEvent::registerEventType());

struct IdleCheck : QEvent
{
    explicit IdleCheck(quint64 seen)
        : QEvent(idleEvent)
        , activity(seen)
    {
    }
    quint64 activity;
};

class SleepWaker : public QObject
{
    Q_OBJECT
signals:
    void done();
};
} // namespace

struct TestClock::State : QObject
{
    static constexpr qint64 paceStepMs = 10;
    using Key = std::pair<qint64, quint64>; // deadline, order of arrival
    qint64 nowMs = 0;
    quint64 arrivals = 0;
    QDateTime epoch = QDateTime::currentDateTimeUtc();
    std::map<Key, QPointer<SleepWaker>> sleepers;
    bool idleAdvance = false;
    bool realPace = false;
    QTimer pacer;          // moves time on by one step a tick while realPace is on
    bool advancing = false;
    bool idlePosted = false;
    QTimer ticker;
    int heldAnswers = 0;
    quint64 activity = 0; // queued calls and posted events delivered so far

    State()
    {
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, this, [this] { tick(); });
        pacer.setInterval(int(paceStepMs));
        QObject::connect(&pacer, &QTimer::timeout, this, [this] {
            // One step a tick, never what the tick measured: a tick comes no sooner than its
            // interval, so time never runs ahead of the real program, and a loaded machine, whose
            // ticks come late, only slows it down.
            if (!advancing)
                advanceBy(paceStepMs);
        });
        QCoreApplication::instance()->installEventFilter(this);
    }

    // A woken task resumes through a queued call, and its next step may queue another: the loop is
    // idle only once a posted check comes back with no such call delivered in between.
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::MetaCall || (e->type() >= QEvent::User && e->type() != idleEvent))
            ++activity;
        return QObject::eventFilter(watched, e);
    }

    void postIdleCheck()
    {
        idlePosted = true;
        QCoreApplication::postEvent(this, new IdleCheck(activity), Qt::LowEventPriority);
    }

    // Time may run on only while every awaited answer is one a stand-in holds back. More held
    // answers than awaited ones means a client gave up on one and the stand-in has not yet seen the
    // connection close: wait for that too, or a new request still on its way would be passed over.
    bool realWorkAwaited() const { return Clock::realWorkInFlight() != heldAnswers; }

    void advanceBy(qint64 ms)
    {
        const qint64 target = nowMs + std::max<qint64>(0, ms);
        advancing = true;
        while (!sleepers.empty() && sleepers.begin()->first.first <= target) {
            wakeFirst();
            QCoreApplication::sendPostedEvents(); // the woken task runs to its next wait
        }
        nowMs = target;
        advancing = false;
        schedule();
    }

    bool idleWakes() const { return idleAdvance && !realPace; }

    void schedule()
    {
        if (idleWakes() && !sleepers.empty() && !ticker.isActive())
            ticker.start();
    }

    // A zero timer fires once the loop has handled what was pending; the low-priority event then
    // waits behind every ordinary posted event (the resumption of a woken task among them).
    void tick()
    {
        if (!idleWakes() || sleepers.empty()) {
            ticker.stop();
            return;
        }
        if (realWorkAwaited() || advancing) {
            ticker.setInterval(2); // nothing to do until the answer comes: do not spin
            return;
        }
        ticker.setInterval(0);
        if (!idlePosted)
            postIdleCheck();
    }

    bool event(QEvent *e) override
    {
        if (e->type() != idleEvent)
            return QObject::event(e);
        idlePosted = false;
        if (!idleWakes() || advancing || sleepers.empty() || realWorkAwaited())
            return true;
        if (static_cast<IdleCheck *>(e)->activity != activity)
            postIdleCheck();
        else
            wakeFirst();
        return true;
    }

    void wakeFirst()
    {
        const auto first = sleepers.begin();
        nowMs = std::max(nowMs, first->first.first);
        const QPointer<SleepWaker> waker = first->second;
        sleepers.erase(first);
        if (waker)
            emit waker->done();
    }
};

TestClock::TestClock(Advance mode)
    : m_state(std::make_shared<State>())
{
    m_state->idleAdvance = mode == Advance::whenIdle;
    Clock::setInstance(this);
}

TestClock::~TestClock()
{
    m_state->idleAdvance = false;
    m_state->ticker.stop();
    m_state->pacer.stop();
    if (&Clock::instance() == this)
        Clock::setInstance(nullptr);
}

QDateTime TestClock::now() const { return m_state->epoch.addMSecs(m_state->nowMs); }

qint64 TestClock::monotonicMs() const { return m_state->nowMs; }

QCoro::Task<> TestClock::sleep(std::chrono::milliseconds d, CancelToken token) const
{
    throwIfTasksEnding();
    if (token.isCancelled() || d.count() <= 0)
        co_return;
    const std::shared_ptr<State> state = m_state;
    SleepWaker waker;
    const State::Key key{state->nowMs + d.count(), ++state->arrivals};
    state->sleepers.emplace(key, &waker);
    const auto unregister = qScopeGuard([state, key] { state->sleepers.erase(key); });
    token.onCancel(&waker, &SleepWaker::done);
    state->schedule();
    co_await qCoro(&waker, &SleepWaker::done);
    throwIfTasksEnding();
}

void TestClock::advance(std::chrono::milliseconds d) { m_state->advanceBy(d.count()); }

void TestClock::advancePastNextDeadline()
{
    if (const std::optional<qint64> next = nextDeadlineMs())
        m_state->advanceBy(*next - m_state->nowMs + 1);
}

void TestClock::setRealPace(bool on)
{
    State &state = *m_state;
    if (state.realPace == on)
        return;
    state.realPace = on;
    if (on) {
        state.pacer.start();
    } else {
        state.pacer.stop();
        state.schedule();
    }
}

bool TestClock::realPace() const { return m_state->realPace; }

void TestClock::setNow(const QDateTime &now) { m_state->epoch = now.toUTC().addMSecs(-m_state->nowMs); }

void TestClock::setIdleAdvance(bool on)
{
    m_state->idleAdvance = on;
    m_state->schedule();
}

bool TestClock::idleAdvance() const { return m_state->idleAdvance; }

int TestClock::pendingSleeps() const { return int(m_state->sleepers.size()); }

std::optional<qint64> TestClock::nextDeadlineMs() const
{
    if (m_state->sleepers.empty())
        return std::nullopt;
    return m_state->sleepers.begin()->first.first;
}

TestClock::HeldAnswer::HeldAnswer()
{
    if (auto *clock = dynamic_cast<TestClock *>(&Clock::instance())) {
        m_state = clock->m_state;
        ++m_state->heldAnswers;
    }
}

TestClock::HeldAnswer::~HeldAnswer()
{
    if (m_state)
        --m_state->heldAnswers;
}

} // namespace hv::test

#include "TestClock.moc"
