// Evaluation round trips on one headless Chromium page: N through the release browser session
// beside N over a bare WebSocket of our own to the same page, same command and parameters; prints
// the median and the 95th percentile of each. Usage: bench_devtools_roundtrip [N] (default 1000).
#include "BenchSupport.h"
#include "base/AppIdentity.h"
#include "release/browser/ChromeUploadSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QTextStream>
#include <QTimer>
#include <QWebSocket>
#include <algorithm>
#include <csignal>
#include <qcoro/qcorotask.h>

using namespace hv;
using namespace Qt::StringLiterals;

namespace {

// Compares the time of one small page evaluation over two routes to the same browser page: the
// release session, and a plain WebSocket opened on the page's own address. run connects the
// session first, since the port and target id for the second socket come from it, then times both
// routes in turn and closes the browser whether or not the measuring failed. main starts that
// coroutine, runs the event loop until it finishes and returns its status. Both routes send this
// same expression.
const QString expression = QStringLiteral("1+1");

// Both values are in microseconds, though the samples come in as nanoseconds.
struct Figures
{
    double median = 0, p95 = 0;
};

// The list is taken by value because it is sorted here. No samples give zeros.
Figures figures(QList<qint64> nanos)
{
    std::sort(nanos.begin(), nanos.end());
    if (nanos.isEmpty())
        return {};
    // Picks a sample by rank without averaging neighbours. With 50 samples the median is index 25,
    // and p95 is index 47, from 47.5 cut down. The minimum keeps a q of 1 inside the list.
    const auto at = [&](double q) { return double(nanos[std::min<qsizetype>(nanos.size() - 1, qsizetype(q * double(nanos.size())))]) / 1000.0; };
    return {at(0.5), at(0.95)};
}

// One Runtime.evaluate on a socket of our own, waiting on the event loop for the reply with its id.
bool bareRoundTrip(QWebSocket &socket, int id)
{
    const QJsonObject frame{{QStringLiteral("id"), id},
                            {QStringLiteral("method"), QStringLiteral("Runtime.evaluate")},
                            {QStringLiteral("params"), QJsonObject{{QStringLiteral("expression"), expression},
                                                                   {QStringLiteral("returnByValue"), true},
                                                                   {QStringLiteral("awaitPromise"), true},
                                                                   {QStringLiteral("userGesture"), true}}}};
    QEventLoop loop;
    bool answered = false;
    // Other messages can arrive on the same socket, so only the matching id ends the wait. A
    // message without an id reads as 0, which is never one of the ids used here.
    const auto connection = QObject::connect(&socket, &QWebSocket::textMessageReceived, &loop, [&](const QString &text) {
        if (QJsonDocument::fromJson(text.toUtf8()).object().value(u"id").toInt() == id) {
            answered = true;
            loop.quit();
        }
    });
    // Gives up after ten seconds, leaving answered false. The loop is the timer's context object,
    // so a timer still pending when this call returns dies with it.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    socket.sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    loop.exec();
    // The handler refers to local variables of this call, so it must not outlive it.
    QObject::disconnect(connection);
    return answered;
}

// Returns 0 on success and 1 on failure. Errors thrown while measuring are caught inside, so that
// the code that ends the browser is still reached.
QCoro::Task<int> run(int n)
{
    QTextStream out(stdout);
    ReleaseSite site;
    site.scheme = u"http"_s;
    site.host = u"fanqie.test"_s;
    site.port = 1; // never loaded: the page is replaced by about:blank below
    ChromeUploadSession session(u"0b8e2f4a-6c1d-4e3f-8a5b-7c9d0e1f2a3b"_s, site);
    int status = 0;
    try {
        co_await session.connect();
        QJsonObject blank;
        blank.insert(u"url"_s, u"about:blank"_s);
        co_await session.command(u"Page.navigate"_s, blank);
        QWebSocket bare(QString(), QWebSocketProtocol::VersionLatest);
        QEventLoop opened;
        QObject::connect(&bare, &QWebSocket::connected, &opened, &QEventLoop::quit);
        QTimer::singleShot(10000, &opened, &QEventLoop::quit);
        // The port and the target id are optionals read without a check, so this has to stay after
        // the session's connect.
        bare.open(QUrl(u"ws://127.0.0.1:%1/devtools/page/%2"_s.arg(*session.port()).arg(*session.targetID())));
        // The loop ends on the connection or after ten seconds and does not say which, so the
        // socket's state is checked next.
        opened.exec();
        if (bare.state() != QAbstractSocket::ConnectedState)
            throw HvError(u"the bare socket did not open"_s);

        QList<qint64> throughSession, throughBare;
        QElapsedTimer timer;
        // Raised before each use, so the first id sent is 1,000,001 and none is used twice; a late
        // reply to an earlier call can't pass for the current one.
        int id = 1'000'000;
        // Warm-up, then alternating blocks of 50 so that both see the same machine load.
        for (int i = 0; i < 50; ++i) {
            co_await session.evaluate(expression);
            bareRoundTrip(bare, ++id);
        }
        for (int done = 0; done < n; done += 50) {
            // The second condition shortens the last block: with N = 120 the blocks are 50, 50 and
            // 20.
            for (int i = 0; i < 50 && done + i < n; ++i) {
                timer.start();
                const std::optional<QJsonValue> value = co_await session.evaluate(expression);
                // The time is taken before the value is checked, so the check is not part of it.
                throughSession << timer.nsecsElapsed();
                if (!value || value->toInt() != 2)
                    throw HvError(u"unexpected evaluation value"_s);
            }
            for (int i = 0; i < 50 && done + i < n; ++i) {
                timer.start();
                if (!bareRoundTrip(bare, ++id))
                    throw HvError(u"the bare socket gave no reply"_s);
                throughBare << timer.nsecsElapsed();
            }
        }
        bare.close();
        const Figures s = figures(throughSession), b = figures(throughBare);
        out << "evaluate round trips, N = " << n << " each, microseconds\n";
        out << u"  through ChromeUploadSession: median %1, p95 %2\n"_s.arg(s.median, 0, 'f', 0).arg(s.p95, 0, 'f', 0);
        out << u"  bare QWebSocket:             median %1, p95 %2\n"_s.arg(b.median, 0, 'f', 0).arg(b.p95, 0, 'f', 0);
    } catch (const std::exception &error) {
        out << "bench failed: " << error.what() << '\n';
        status = 1;
    }
    // Read before the browser is closed, because the wait below needs the id afterwards.
    const std::optional<qint64> pid = session.processID();
    co_await session.closeBrowser();
    if (pid) {
        QElapsedTimer gone;
        gone.start();
        // On Linux a process has a folder under /proc while it exists. This looks about every 50
        // ms for up to ten seconds, pausing in an event loop so that Qt can go on handling events.
        while (QFile::exists(u"/proc/%1"_s.arg(*pid)) && gone.elapsed() < 10000) {
            QEventLoop pause;
            QTimer::singleShot(50, &pause, &QEventLoop::quit);
            pause.exec();
        }
        if (QFile::exists(u"/proc/%1"_s.arg(*pid)))
            ::kill(pid_t(*pid), SIGKILL);
    }
    co_return status;
}

} // namespace

int main(int argc, char *argv[])
{
    const bool quick = bench::readQuick(argc, argv);
    const bench::ScratchHome home;
    if (qEnvironmentVariableIsEmpty("HALVORA_CHROMIUM_PATH"))
        qputenv("HALVORA_CHROMIUM_PATH", QByteArrayLiteral(HV_SOURCE_DIR "/scripts/chromium-wrapper"));
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(identity::organization);
    QCoreApplication::setApplicationName(identity::application);
    // A quick run takes 50 and ignores the argument. Otherwise the argument counts, but not below
    // 50: 20 gives 50, and so does text that is no number, since it reads as 0. Without an
    // argument it is 1000.
    const int n = quick ? 50 : argc > 1 ? std::max(50, QString::fromLocal8Bit(argv[1]).toInt()) : 1000;
    // Stays a failure unless the coroutine finishes and overwrites it.
    int status = 1;
    // The lambda object is gone after this statement while the coroutine may still be suspended,
    // so it captures nothing and takes its values as parameters. The reference to status is valid
    // because main stays in app.exec() until quit.
    [](int count, int &result) -> QCoro::Task<> {
        result = co_await run(count);
        QCoreApplication::quit();
    }(n, status);
    app.exec();
    return status;
}
