#pragma once

#include <QLoggingCategory>
#include <chrono>
#include <exception>
#include <qcoro/qcorotask.h>
#include <utility>

namespace hv {

Q_DECLARE_LOGGING_CATEGORY(lcDetached)

namespace detail {
void reportDetachedFailure(const char *what, std::exception_ptr error);

// Counts a detached task while its frame lives.
class DetachedInFlight
{
public:
    DetachedInFlight();
    ~DetachedInFlight();
    DetachedInFlight(const DetachedInFlight &) = delete;
    DetachedInFlight &operator=(const DetachedInFlight &) = delete;
};

template<typename T>
QCoro::Task<> runDetached(QCoro::Task<T> task, const char *what)
{
    const DetachedInFlight counted;
    try {
        co_await task; // an lvalue: g++ 12 mishandles the temporary awaiter of a moved task
    } catch (...) {
        reportDetachedFailure(what, std::current_exception());
    }
}
} // namespace detail

// Lets a started task run on with no one awaiting it. An exception it ends with is logged under
// what (a short name of the work), never dropped silently.
template<typename T>
void detach(QCoro::Task<T> &&task, const char *what)
{
    detail::runDetached(std::move(task), what);
}

// Detached tasks still running.
int detachedTasks();

// Ends the program's tasks: every cancel token reads as cancelled from now on, every sleep and
// request of ours wakes and throws CancelledError, and the event loop runs until the detached
// tasks have ended (their frames freed), for at most bound. Runs by itself once the application
// object goes (a post routine), after the models are gone: what a task does as it ends can no
// longer reach a stored file. Whatever is still awaited after that is a wait that ignores both its
// token and the program's end.
void endTasks(std::chrono::milliseconds bound = std::chrono::seconds(5));

} // namespace hv
