#include "base/Detach.h"
#include "base/CancelToken.h"
#include "base/Errors.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <atomic>

namespace hv {

Q_LOGGING_CATEGORY(lcDetached, "hv.tasks")

namespace {
std::atomic<bool> g_tasksEnding{false};
int g_detached = 0; // GUI thread only
QPointer<QEventLoop> g_draining;

void endTasksAtExit() { endTasks(); }
// Every program with an application object ends its tasks as that object goes.
void registerEndOfTasks() { qAddPostRoutine(endTasksAtExit); }
} // namespace
Q_COREAPP_STARTUP_FUNCTION(registerEndOfTasks)

bool tasksEnding() { return g_tasksEnding.load(std::memory_order_acquire); }

CancelState &programEnd()
{
    static CancelState end;
    return end;
}

void detail::reportDetachedFailure(const char *what, std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CancelledError &) {
        return; // a cancelled task ends as asked
    } catch (...) {
    }
    qCWarning(lcDetached).noquote() << "后台任务" << what << "异常结束：" << errorText(error);
}

detail::DetachedInFlight::DetachedInFlight() { ++g_detached; }

detail::DetachedInFlight::~DetachedInFlight()
{
    if (--g_detached == 0 && g_draining)
        g_draining->quit();
}

int detachedTasks() { return g_detached; }

void endTasks(std::chrono::milliseconds bound)
{
    if (g_tasksEnding.exchange(true, std::memory_order_acq_rel) || !QCoreApplication::instance())
        return;
    CancelState &end = programEnd();
    end.cancelled = true;
    emit end.cancelledNow();
    QEventLoop loop;
    if (g_detached > 0) {
        g_draining = &loop;
        QTimer::singleShot(bound, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // What the last of them queued (a reply's deferred deletion, a woken awaiter).
    loop.processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace hv
