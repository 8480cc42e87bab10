#pragma once

#include "base/CancelToken.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <chrono>
#include <qcoro/qcorotask.h>

namespace hv {

// The one source of time for every timed rule. Tests speed it up (setSpeed) or jump it (advance),
// so a 300-second rule runs in milliseconds without changing the code under test.
class Clock
{
public:
    Clock();
    virtual ~Clock() = default;

    static Clock &instance();
    // Replaces the process-wide clock (tests); pass nullptr to restore the real one.
    static void setInstance(Clock *clock);

    QDateTime now() const;
    // Monotonic milliseconds, scaled like now().
    qint64 monotonicMs() const;

    // Sleeps d of clock time; returns early (without throwing) when the token is cancelled.
    QCoro::Task<> sleep(std::chrono::milliseconds d, CancelToken token = {}) const;

    void setSpeed(double factor);
    double speed() const { return m_speed; }
    void advance(std::chrono::milliseconds d);

private:
    qint64 scaledElapsedMs() const;

    // Real time elapsed, for the part of clock time that speed and jumps add.
    qint64 realElapsedMs() const;

    QElapsedTimer m_elapsed;
    qint64 m_baseMs = 0;     // clock time accumulated before the last speed change
    qint64 m_realBaseMs = 0; // real time accumulated before the last speed change
    qint64 m_offsetMs = 0; // jumps made by advance()
    double m_speed = 1.0;
};

inline Clock &clock() { return Clock::instance(); }

} // namespace hv
