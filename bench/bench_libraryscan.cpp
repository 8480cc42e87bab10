// The library scan of 5,000 song folders beside a plain QDirIterator walk of the same tree, then one
// catalogue read and one search over the 10,000 tracks; prints the median of a few rounds.
#include "BenchSupport.h"
#include "ui/daily/LibraryCatalogue.h"
#include "ui/daily/LibraryScan.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

using namespace hv;
using hv::bench::medianMs;

namespace {
// Builds a tree of small song folders in a temporary directory, then times a scan for songs
// without a record, a plain directory walk, the merging of both record lists into tracks, and a
// text search over them. Each step feeds the next: the scan's result goes into the catalogue read,
// and its tracks into the search. The exit code tells whether the scan and the catalogue gave the
// expected counts.
void touch(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
}
} // namespace

int main(int argc, char *argv[])
{
    bench::readQuick(argc, argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString out = dir.path() + QStringLiteral("/成品");
    GenerationRecordList records;
    const int songs = bench::sized(5000);
    for (int i = 0; i < songs; ++i) {
        const QString song = out + QStringLiteral("/夜色温柔第%1首").arg(i);
        // Songs 0, 5, 10 and so on keep their audio one level deeper, so the scan has to look into
        // sub-folders and still count one song.
        const QString versions = i % 5 == 0 ? song + QStringLiteral("/版本") : song; // some with a sub-folder
        QDir().mkpath(versions);
        const QStringList files{versions + QStringLiteral("/a_1.mp3"), versions + QStringLiteral("/a_2.mp3")};
        for (const QString &f : files)
            touch(f);
        touch(song + QStringLiteral("/封面.jpg"));
        touch(song + QStringLiteral("/歌词.txt"));
        if (i % 4 == 0) { // a quarter recorded
            GenerationRecord r;
            r.id = QStringLiteral("record-%1").arg(i);
            r.title = QStringLiteral("夜色温柔第%1首").arg(i);
            r.audioFiles = files;
            records.append(r);
        }
    }
    // Taken once, so that every round gets the same input.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    GenerationRecordList discovered;
    const qint64 scan = medianMs([&] { discovered = LibraryScan::discover(out, records, now); });
    qint64 walked = 0;
    const qint64 walk = medianMs([&] {
        walked = 0;
        QDirIterator it(out, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            // Adds 1 for an audio file. The name is tested first, so covers and lyrics never cost
            // a look at the file's details.
            walked += LibraryScan::isAudioName(it.fileName()) && it.fileInfo().isFile();
        }
    });
    QList<LibraryTrack> tracks;
    const qint64 read = medianMs([&] { tracks = LibraryCatalogue::tracks(records, discovered); });
    qsizetype matched = 0;
    // Among 5,000 songs the text occurs in the names of 12, 120 to 129 and 1200 to 1299: 111 songs
    // with two audio files each.
    const qint64 search = medianMs([&] { matched = LibraryCatalogue::filtered(tracks, QStringLiteral("第12")).size(); });
    QTextStream(stdout) << songs << " song folders, a quarter recorded: scan " << scan << " ms (" << discovered.size()
                        << " discovered), plain QDirIterator walk " << walk << " ms (" << walked << " audio files)\n"
                        << "catalogue read of " << tracks.size() << " tracks " << read << " ms; search " << search
                        << " ms (" << matched << " tracks)\n";
    // (songs + 3) / 4 is a quarter rounded up, the number of recorded songs: 1,250 of 5,000,
    // leaving 3,750 to discover. With 6 songs it gives 2, for songs 0 and 4. Each song must yield
    // two tracks, recorded or not.
    return discovered.size() == songs - (songs + 3) / 4 && tracks.size() == 2 * songs ? 0 : 1;
}
