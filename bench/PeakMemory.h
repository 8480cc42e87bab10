#pragma once

// Qt only: plain_window, the benchmarks' Qt-only baseline, includes it too.
#include <QFile>
#include <QList>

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

} // namespace hv::bench
