#pragma once

#include <QElapsedTimer>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <ctime>

namespace hv::bench {

// --quick (scripts/bench --quick, as CI runs it): every benchmark once, at a small size, to show that
// it still runs; its figures mean nothing.
inline bool &quickFlag()
{
    static bool on = false;
    return on;
}
// Reads --quick from the command line; called first thing in main.
inline bool readQuick(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--quick") == 0)
            quickFlag() = true;
    return quickFlag();
}
inline bool quick() { return quickFlag(); }

// CPU time of the calling thread, in microseconds.
inline qint64 threadCpuMicros()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}
// A count of items or rounds, one fiftieth of it (at least one) when quick.
inline int sized(int full) { return quick() ? std::max(1, full / 50) : full; }
inline int rounds(int full) { return quick() ? 1 : full; }
// The record counts a scaling benchmark measures at (jobs are twice as many).
inline QList<int> recordCounts() { return quick() ? QList<int>{200} : QList<int>{1000, 10000, 50000}; }

// The median of a list of figures.
inline qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

// The median wall time of five runs (one when quick), in milliseconds.
template<typename F>
qint64 medianMs(F run)
{
    QList<qint64> times;
    for (int i = 0; i < rounds(5); ++i) {
        QElapsedTimer t;
        t.start();
        run();
        times << t.elapsed();
    }
    return median(times);
}

// A ratio as the benchmarks print it.
inline QString ratio(double value, double baseline)
{
    return QString::number(value / std::max(baseline, 1e-9), 'f', 2) + u'x';
}

// The median of the rounds' own ratios, each a figure over the baseline taken beside it in the same
// round (A B A B): what a machine's drift does to both sides of a round cancels out.
inline QString pairedRatio(const QList<qint64> &values, const QList<qint64> &baselines)
{
    QList<double> ratios;
    for (qsizetype i = 0; i < std::min(values.size(), baselines.size()); ++i)
        ratios << double(values[i]) / std::max<double>(double(baselines[i]), 1e-9);
    std::sort(ratios.begin(), ratios.end());
    return ratios.isEmpty() ? QStringLiteral("-") : QString::number(ratios[ratios.size() / 2], 'f', 2) + u'x';
}

// A home of its own for one benchmark run, so no figure reads or writes the user's files. Made before
// the application object, which reads these places.
class ScratchHome
{
public:
    ScratchHome()
    {
        qputenv("HOME", path().toUtf8());
        qputenv("XDG_DATA_HOME", (path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (path() + QStringLiteral("/config")).toUtf8());
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

} // namespace hv::bench
