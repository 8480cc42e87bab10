// Release manager start-up beside a plain parse of the same jobs file (read and QJsonDocument, Qt
// only), at 1,000, 10,000 and 50,000 songs (two jobs each, four accounts, some needing each repair,
// receipts for some); medians of five rounds.
//   usual start: over the file earlier starts left (nothing to repair, nothing written)
//   first start: over the file as seeded, so the repairs run and the file is written once
// The jobs are read on the caller's thread here; the workflow window reads them on a worker.
#include "BenchSupport.h"
#include "ReleaseSeed.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

using namespace hv;

namespace {

// The baseline: what any Qt program pays to read and parse this file.
qint64 plainParse(const QString &path)
{
    QElapsedTimer t;
    t.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    return doc.isArray() && !doc.array().isEmpty() ? t.elapsed() : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    bench::readQuick(argc, argv);
    const bench::ScratchHome home;
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(identity::organization);
    QCoreApplication::setApplicationName(identity::application);
    QTextStream out(stdout);
    out << "release manager start-up / plain parse of the same jobs file (read + QJsonDocument), median of "
        << bench::rounds(5) << " (ms)\n";
    out << "records    jobs  file KiB   plain  usual start  ratio   first start  ratio  written\n";
    out.flush();

    int status = 0;
    for (const int songs : bench::recordCounts()) {
        const bench::ReleaseSeed seed = bench::makeReleaseSeed(songs);
        const QByteArray seeded = encodeFanqieUploadJobs(seed.jobs);
        const QString path = FanqieUploadManager::jobsURL();
        if (!bench::storeAccountsAndReceipts(seed))
            return 1;

        // The first start repairs and writes; each round starts over the seeded file.
        QList<qint64> firsts;
        for (int round = 0; round < bench::rounds(5); ++round) {
            if (!bench::writeFileBytes(path, seeded))
                return 1;
            QElapsedTimer t;
            t.start();
            FanqieUploadManager manager;
            firsts << t.elapsed();
            if (manager.jobs().size() != seed.jobs.size())
                return 1;
        }
        // The usual start: the file as earlier starts left it, which it must leave alone. One start
        // more first: an unnamed first version is named only once its sibling has a suffix.
        { FanqieUploadManager settling; }
        const QByteArray repaired = bench::readFileBytes(path);
        const QDateTime written = QFileInfo(path).lastModified();
        QList<qint64> parses, usuals;
        for (int round = 0; round < bench::rounds(5); ++round) {
            parses << plainParse(path);
            QElapsedTimer t;
            t.start();
            FanqieUploadManager manager;
            usuals << t.elapsed();
            if (manager.jobs().size() != seed.jobs.size())
                return 1;
        }
        const bool untouched = bench::readFileBytes(path) == repaired && QFileInfo(path).lastModified() == written;
        if (!untouched || repaired == seeded)
            status = 1; // the usual start wrote the file, or the first one did not
        const qint64 plain = bench::median(parses), usual = bench::median(usuals), first = bench::median(firsts);
        out << qSetFieldWidth(7) << songs << qSetFieldWidth(8) << seed.jobs.size() << qSetFieldWidth(10)
            << repaired.size() / 1024 << qSetFieldWidth(8) << plain << qSetFieldWidth(13) << usual << qSetFieldWidth(7)
            << bench::ratio(usual, plain) << qSetFieldWidth(14) << first << qSetFieldWidth(7) << bench::ratio(first, plain)
            << qSetFieldWidth(0) << "  " << (untouched ? "first only" : "EVERY START") << '\n';
        out.flush();
    }
    return status;
}
