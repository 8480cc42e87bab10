// Peak memory once the records and the release jobs are in, at 1,000, 10,000 and 50,000 songs (two
// jobs a song): the app signed in (session from the keychain, the workflow window painted, records and
// jobs loaded) / plain_window, a program that links Qt only, showing a bare main window while it holds
// the records file and the jobs file parsed with QJsonDocument; whole processes, the two in turn, the
// median of three rounds of each.
// Needs a session bus with an unlocked keyring (scripts/bench runs it under scripts/with-keyring).
#include "StartupProcess.h"

using namespace hv;

int main(int argc, char *argv[])
{
    if (const std::optional<int> child = bench::runModeOfCommandLine(argc, argv))
        return *child;

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out << "peak resident memory (VmHWM), whole processes, median of " << bench::rounds(3) << " (MiB)\n"
        << "records    jobs  files MiB  bare window + plain parse  app, records and jobs in  ratio\n";
    out.flush();
    for (const int songs : bench::recordCounts()) {
        const QTemporaryDir home;
        const QStringList files = bench::useFreshHome(home, songs);
        if (files.size() != 2 || !bench::setSession(true)) {
            out << "could not prepare " << songs << " songs\n";
            return 1;
        }
        QList<qint64> plain, project;
        for (int round = 0; round < bench::rounds(3); ++round) {
            plain << bench::runChild(QStringLiteral("--plain-parse"), files).peakKiB;
            const bench::Timing signedIn = bench::runChild(QStringLiteral("--signed-in"));
            project << (signedIn.jobs >= 0 ? signedIn.peakKiB : -1);
        }
        if (!bench::complete(plain) || !bench::complete(project)) {
            out << songs << " songs: a child did not report (is there an unlocked keyring?)\n";
            return 1;
        }
        const double fileMiB = double(QFileInfo(files[0]).size() + QFileInfo(files[1]).size()) / (1024 * 1024);
        const qint64 p = bench::median(plain), a = bench::median(project);
        out << qSetFieldWidth(7) << songs << qSetFieldWidth(8) << 2 * songs << qSetFieldWidth(11)
            << QString::number(fileMiB, 'f', 1) << qSetFieldWidth(27) << p / 1024 << qSetFieldWidth(26) << a / 1024
            << qSetFieldWidth(7) << bench::ratio(a, p) << qSetFieldWidth(0) << '\n';
        out.flush();
    }
    return 0;
}
