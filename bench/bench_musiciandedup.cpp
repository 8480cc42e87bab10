// The collector's list of musicians as the artist page hands it back: 10,000 and 40,000 entries, one
// in five a repeat of an earlier id. The reader (one pass with a set of seen ids) against a plain
// loop that only walks the entries and reads their two texts: what the reading itself adds on the
// GUI thread. Medians of five rounds. --quick: one round of 200 and 800 entries.
#include "BenchSupport.h"
#include "release/model/FanqieMusician.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>

using namespace hv;

namespace {

QJsonArray entries(int count)
{
    QJsonArray out;
    for (int i = 0; i < count; ++i) {
        const int n = i % 5 == 4 ? i / 2 : i; // every fifth entry repeats an earlier id
        out.append(QJsonObject{{QStringLiteral("id"), QString::number(7100000000000LL + n)},
                               {QStringLiteral("name"), QStringLiteral("音乐人%1").arg(n)},
                               {QStringLiteral("profileURL"), QStringLiteral("https://www.fanqie.test/music-author/%1").arg(n)},
                               {QStringLiteral("avatarURL"), QString()}});
    }
    return out;
}

template<typename F>
qint64 medianUs(F run)
{
    QList<qint64> times;
    for (int i = 0; i < bench::rounds(5); ++i) {
        QElapsedTimer t;
        t.start();
        run();
        times << t.nsecsElapsed() / 1000;
    }
    return bench::median(times);
}

} // namespace

int main(int argc, char **argv)
{
    bench::readQuick(argc, argv);
    QCoreApplication app(argc, argv);
    const QList<int> sizes{bench::sized(10000), bench::sized(40000)};
    QTextStream out(stdout);
    for (const int size : sizes) {
        const QJsonValue list = entries(size);
        qsizetype kept = 0;
        const qint64 reader = medianUs([&] { kept = collectedMusicians(list).size(); });
        qsizetype walked = 0;
        const qint64 plain = medianUs([&] {
            walked = 0;
            for (const QJsonValue &entry : list.toArray()) {
                const QJsonObject o = entry.toObject();
                walked += o.value(QStringLiteral("id")).toString().size() + o.value(QStringLiteral("name")).toString().size();
            }
        });
        out << "entries " << size << ": reader " << reader / 1000.0 << " ms (" << kept << " kept), plain loop "
            << plain / 1000.0 << " ms (" << walked << " chars)\n";
    }
    return 0;
}
