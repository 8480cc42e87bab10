#include "base/Clock.h"
#include "base/Errors.h"

#include <QTimer>
#include <QHash>
#include <qcoro/qcorosignal.h>

namespace hv {

namespace {
Clock *g_override = nullptr;
// Work is counted per installed clock, so work a task began under an earlier clock (one whose test
// is over) never holds up a later one. GUI thread only.
quint64 g_clockEpoch = 0;
QHash<quint64, int> g_realWork;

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

void Clock::setInstance(Clock *clock)
{
    g_override = clock;
    ++g_clockEpoch;
}

// The monotonic timer stops while the machine sleeps and never follows a clock correction, so dates
// come from the wall clock.
QDateTime Clock::now() const { return QDateTime::currentDateTimeUtc(); }

qint64 Clock::monotonicMs() const { return m_elapsed.elapsed(); }

QCoro::Task<> Clock::sleep(std::chrono::milliseconds d, CancelToken token) const
{
    throwIfTasksEnding();
    if (token.isCancelled())
        co_return;
    Waker waker;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer); // a coarse timer may fire early, and a pause is a minimum
    QObject::connect(&timer, &QTimer::timeout, &waker, &Waker::done);
    token.onCancel(&waker, &Waker::done);
    timer.start(int(std::clamp<qint64>(d.count(), 0, std::numeric_limits<int>::max())));
    co_await qCoro(&waker, &Waker::done);
    throwIfTasksEnding();
}

void Clock::throwIfTasksEnding()
{
    if (tasksEnding())
        throw CancelledError();
}

Clock::RealWork::RealWork()
    : m_epoch(g_clockEpoch)
{
    ++g_realWork[m_epoch];
}

Clock::RealWork::~RealWork()
{
    if (--g_realWork[m_epoch] <= 0)
        g_realWork.remove(m_epoch);
}

int Clock::realWorkInFlight() { return g_realWork.value(g_clockEpoch); }

} // namespace hv

#include "Clock.moc"
