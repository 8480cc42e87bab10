#pragma once

// Qt only: plain_window, the benchmarks' Qt-only baseline, includes it too. The peak, and the
// lines a child prints for the benchmark that started it.
#include <QFile>
#include <QList>
#include <cstdio>
#include <unistd.h>

namespace hv::bench {

// The process's peak resident memory so far (VmHWM), in KiB; -1 when unknown.
inline qint64 peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// A line of what a child tells the benchmark that started it ("painted", "peak <KiB>", ...).
inline void report(const char *line)
{
    std::puts(line);
    std::fflush(stdout);
}

// Exits once the figures are out: the teardown is no part of start-up.
[[noreturn]] inline void reportPeakAndExit()
{
    std::printf("peak %lld\n", static_cast<long long>(peakKiB()));
    std::fflush(stdout);
    ::_exit(0);
}

} // namespace hv::bench
