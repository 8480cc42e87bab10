#pragma once

#include "base/Clock.h"

#include <memory>
#include <optional>

namespace hv::test {

// Virtual time: a sleep registers its deadline and wakes when the test advances time or, when idle
// advance is on, when the event loop has nothing left to do and its deadline is the next one. Sleeps
// wake in deadline order (ties in the order they began). Idle advance waits while a real peer or
// program is being awaited, unless all that is awaited are answers a stand-in holds back on this
// clock. Installs itself for its lifetime.
class TestClock : public Clock
{
public:
    enum class Advance { manual, whenIdle };
    explicit TestClock(Advance mode = Advance::whenIdle);
    ~TestClock() override;

    QDateTime now() const override;
    qint64 monotonicMs() const override;
    QCoro::Task<> sleep(std::chrono::milliseconds d, CancelToken token = {}) const override;

    // Moves time on by d, waking every sleep due on the way in deadline order; each woken task runs
    // up to its next wait before the next one wakes.
    void advance(std::chrono::milliseconds d);
    // Moves time on just past the next pending sleep's deadline; nothing when no sleep is pending.
    void advancePastNextDeadline();
    // Sets the date and time the clock shows, as when the user changes the system clock; sleeps and
    // monotonic time are not moved.
    void setNow(const QDateTime &now);
    void setIdleAdvance(bool on);
    bool idleAdvance() const;
    // While on, time runs on in steps of 10 ms, one per tick of a 10 ms timer: never faster than real
    // time, slower on a loaded machine. For stretches where the app waits on a real program that
    // keeps its own real timers, such as a browser page: virtual time must not outrun it. Idle
    // advance is held off meanwhile.
    void setRealPace(bool on);
    bool realPace() const;
    int pendingSleeps() const;
    std::optional<qint64> nextDeadlineMs() const;

    struct State;

    // Held by a stand-in while it keeps an answer back on clock time: time may run on while the
    // only work in flight is such answers.
    class HeldAnswer
    {
    public:
        HeldAnswer();
        ~HeldAnswer();
        HeldAnswer(const HeldAnswer &) = delete;
        HeldAnswer &operator=(const HeldAnswer &) = delete;

    private:
        std::shared_ptr<State> m_state;
    };

private:
    std::shared_ptr<State> m_state;
};

} // namespace hv::test
