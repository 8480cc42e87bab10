#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QTemporaryDir>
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
