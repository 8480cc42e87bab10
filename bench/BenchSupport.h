#pragma once

#include <QElapsedTimer>
#include <QList>
#include <algorithm>

namespace hv::bench {

// The median wall time of five runs, in milliseconds.
template<typename F>
qint64 medianMs(F run)
{
    QList<qint64> rounds;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        rounds << t.elapsed();
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds[2];
}

} // namespace hv::bench
