#include "base/Clock.h"

#include <QPointer>
#include <QTimer>
#include <qcoro/qcorosignal.h>

namespace hv {

namespace {
Clock *g_override = nullptr;

class Waker : public QObject
{
    Q_OBJECT
signals:
    void done();
};
} // namespace

Clock::Clock()
{
    m_elapsed.start();
}

Clock &Clock::instance()
{
    static Clock real;
    return g_override ? *g_override : real;
}

void Clock::setInstance(Clock *clock) { g_override = clock; }

qint64 Clock::scaledElapsedMs() const
{
    return m_baseMs + qint64(double(m_elapsed.elapsed()) * m_speed) + m_offsetMs;
}

qint64 Clock::realElapsedMs() const { return m_realBaseMs + m_elapsed.elapsed(); }

// The wall clock, plus what a test's speed or jumps added. The monotonic timer stops while the
// machine sleeps and never follows a clock correction, so dates are not derived from it.
QDateTime Clock::now() const
{
    return QDateTime::currentDateTimeUtc().addMSecs(scaledElapsedMs() - realElapsedMs());
}

qint64 Clock::monotonicMs() const { return scaledElapsedMs(); }

void Clock::setSpeed(double factor)
{
    m_baseMs += qint64(double(m_elapsed.elapsed()) * m_speed);
    m_realBaseMs += m_elapsed.restart();
    m_speed = factor > 0 ? factor : 1.0;
}

void Clock::advance(std::chrono::milliseconds d) { m_offsetMs += d.count(); }

QCoro::Task<> Clock::sleep(std::chrono::milliseconds d, CancelToken token) const
{
    if (token.isCancelled())
        co_return;
    const qint64 realMs = std::max<qint64>(0, qint64(double(d.count()) / m_speed));
    Waker waker;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer); // a coarse timer may fire early, and a pause is a minimum
    QObject::connect(&timer, &QTimer::timeout, &waker, &Waker::done);
    if (token.state())
        QObject::connect(token.state(), &CancelState::cancelledNow, &waker, &Waker::done);
    timer.start(int(std::min<qint64>(realMs, std::numeric_limits<int>::max())));
    co_await qCoro(&waker, &Waker::done);
}

} // namespace hv

#include "Clock.moc"
