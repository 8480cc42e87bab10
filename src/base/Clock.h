#pragma once

#include "base/CancelToken.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <chrono>
#include <qcoro/qcorotask.h>

namespace hv {

// The one source of time for every timed rule. Tests install a clock of virtual time (setInstance),
// so a 300-second rule runs in milliseconds without changing the code under test.
class Clock
{
public:
    Clock();
    virtual ~Clock() = default;
    Clock(const Clock &) = delete;
    Clock &operator=(const Clock &) = delete;

    static Clock &instance();
    // Replaces the process-wide clock (tests); pass nullptr to restore the real one.
    static void setInstance(Clock *clock);

    virtual QDateTime now() const;
    // Monotonic milliseconds.
    virtual qint64 monotonicMs() const;

    // Sleeps d of clock time; returns early (without throwing) when the token is cancelled. At the
    // program's end of its tasks it throws CancelledError instead, so that a loop which sleeps and
    // checks nothing else ends too.
    virtual QCoro::Task<> sleep(std::chrono::milliseconds d, CancelToken token = {}) const;
    static void throwIfTasksEnding();

    // Held while an answer of a real peer or program is awaited, so that a test clock never lets
    // time run ahead of work that takes real time.
    class RealWork
    {
    public:
        RealWork();
        ~RealWork();
        RealWork(const RealWork &) = delete;
        RealWork &operator=(const RealWork &) = delete;

    private:
        quint64 m_epoch;
    };
    // Work in flight that began under the clock installed now.
    static int realWorkInFlight();

private:
    QElapsedTimer m_elapsed;
};

inline Clock &clock() { return Clock::instance(); }

} // namespace hv
