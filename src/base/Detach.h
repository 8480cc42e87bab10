#pragma once

#include <QLoggingCategory>
#include <exception>
#include <qcoro/qcorotask.h>
#include <utility>

namespace hv {

Q_DECLARE_LOGGING_CATEGORY(lcDetached)

namespace detail {
void reportDetachedFailure(const char *what, std::exception_ptr error);

template<typename T>
QCoro::Task<> runDetached(QCoro::Task<T> task, const char *what)
{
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

} // namespace hv
