#include "base/QuitSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace hv {

namespace {

int g_wakeWrite = -1;

// Async-signal-safe: one write() of one byte, errno left as it was.
void onTerminationSignal(int signal)
{
    const int saved = errno;
    const char number = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_wakeWrite, &number, 1);
    errno = saved;
}

} // namespace

void quitOnTerminationSignals(std::function<void()> quit)
{
    int wake[2];
    if (g_wakeWrite >= 0 || ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_wakeWrite = wake[1];
    auto *notifier = new QSocketNotifier(wake[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [fd = wake[0], quit = std::move(quit)] {
        char drained[16];
        while (::read(fd, drained, sizeof drained) > 0) {
        }
        quit();
    });

    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        // One the program was started to ignore (nohup, a background job's SIGINT) stays ignored.
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace hv
