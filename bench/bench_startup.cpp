// Start-up, whole processes side by side (offscreen), at 1,000, 10,000 and 50,000 songs (records and
// used topics, two release jobs a song): the time from starting the process to its first painted
// window, median of eleven rounds (the spread between single starts is wide on a shared machine); a
// ratio is the median of the rounds' own ratios, each against the baseline run beside it.
//   not signed in: the app's first paint / a bare Qt Widgets main window
//   signed in:     the app restores the session from the keychain and paints the workflow window (the
//                  release manager started) / a Qt program that reads the same keychain item through
//                  QtKeychain, then shows its main window
// The baselines are plain_window, which links Qt (and QtKeychain) only; the four children of a round
// run in turn. The last line: how each side grows from the first size to the last.
// Under callgrind, a child's counts up to its first paint (and the workflow window's) are parts of
// their own.
// Needs a session bus with an unlocked keyring (scripts/bench runs it under scripts/with-keyring).
//   bench_startup [--quick]        the comparison
//   bench_startup --app | --signed-in   one child of the app, in the current home
//   bench_startup --prepare N      writes a home of N songs into the current home
#include "StartupProcess.h"

#include <array>

using namespace hv;

int main(int argc, char *argv[])
{
    if (const std::optional<int> child = bench::runModeOfCommandLine(argc, argv))
        return *child;

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out << "first paint, whole processes, median of " << bench::rounds(11) << " (ms; offscreen)\n"
        << "                 not signed in                 signed in (session from the keychain)\n"
        << "records    jobs  bare window  app    ratio     keychain + window  workflow window  ratio   jobs in\n";
    out.flush();
    const QStringList session{SessionStore::service, SessionStore::account};
    QList<std::array<qint64, 4>> medians; // bare, app, keychain, workflow window, by size
    for (const int songs : bench::recordCounts()) {
        const QTemporaryDir home;
        if (bench::useFreshHome(home, songs).isEmpty()) {
            out << "could not prepare " << songs << " songs\n";
            return 1;
        }
        QList<qint64> bare, appPaint, keychain, workflow, jobs;
        for (int round = 0; round < bench::rounds(11); ++round) {
            if (!bench::setSession(false))
                return 1;
            bare << bench::runChild(QStringLiteral("--bare")).painted;
            appPaint << bench::runChild(QStringLiteral("--app")).painted;
            if (!bench::setSession(true))
                return 1;
            keychain << bench::runChild(QStringLiteral("--keychain-bare"), session).painted;
            const bench::Timing signedIn = bench::runChild(QStringLiteral("--signed-in"));
            workflow << signedIn.workflow;
            jobs << signedIn.jobs;
        }
        for (const QList<qint64> *figures : {&bare, &appPaint, &keychain, &workflow, &jobs}) {
            if (!bench::complete(*figures)) {
                out << songs << " songs: a child did not report (is there an unlocked keyring?)\n";
                return 1;
            }
        }
        const qint64 b = bench::median(bare), a = bench::median(appPaint), k = bench::median(keychain),
                     w = bench::median(workflow);
        out << qSetFieldWidth(7) << songs << qSetFieldWidth(8) << 2 * songs << qSetFieldWidth(13) << b
            << qSetFieldWidth(5) << a << qSetFieldWidth(9) << bench::pairedRatio(appPaint, bare) << qSetFieldWidth(19) << k
            << qSetFieldWidth(17) << w << qSetFieldWidth(7) << bench::pairedRatio(workflow, keychain) << qSetFieldWidth(10)
            << bench::median(jobs) << qSetFieldWidth(0) << '\n';
        out.flush();
        medians.append({b, a, k, w});
    }
    // How each side grows from the first size to the last (the app's growth against its baseline's).
    const auto growth = [&](int side) {
        const qint64 first = medians.first()[side], last = medians.last()[side];
        return bench::ratio(last, first) + QStringLiteral(" (%1%2 ms)").arg(last >= first ? u"+" : u"").arg(last - first);
    };
    out << "growth from " << bench::recordCounts().first() << " to " << bench::recordCounts().last()
        << " records: not signed in app " << growth(1) << ", bare window " << growth(0) << "; signed in app "
        << growth(3) << ", keychain + window " << growth(2) << '\n';
    return 0;
}
