#pragma once

#include "base/CancelToken.h"
#include "base/Errors.h"
#include "release/model/FanqieUploadManager.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <qcoro/qcorotask.h>

namespace hv {

// The bound on one whole wait for the page, on the project's clock: every answer awaited inside it
// is cut at its end, whatever the bound of each call or the number of attempts.
class WaitLimit
{
public:
    // overText: what the step failed with once the bound has passed; it names the step.
    WaitLimit(QString overText, std::chrono::milliseconds limit);

    bool passed() const;
    std::chrono::milliseconds remaining() const;
    // A call's own time-out, shortened to what is left of the whole wait.
    std::chrono::milliseconds bound(std::chrono::milliseconds timeout) const;
    std::chrono::milliseconds limit() const { return m_limit; }
    const QString &overText() const { return m_overText; }
    // Throws StepLimitError when the bound has passed.
    void check() const;
    // Sleeps d, never past the end of the wait; then a cancelled token throws, and so does the end.
    QCoro::Task<> pause(std::chrono::milliseconds d, CancelToken token) const;

private:
    QString m_overText;
    std::chrono::milliseconds m_limit;
    qint64 m_deadline;
};

// A wait that reached its whole bound. The page had that long: the song is not tried again on the
// same page (the batch's failure rules go by its text as for any other failure).
class StepLimitError : public FanqieUploadManager::UploadError
{
public:
    explicit StepLimitError(QString text) : UploadError(std::move(text)) {}
};

// Awaits the call that start makes inside the whole wait: none is made once the wait has passed, and
// a failure at or after its end is the wait's (StepLimitError). Cancellation passes through.
template<typename T>
QCoro::Task<T> insideLimit(const WaitLimit &limit, std::function<QCoro::Task<T>()> start)
{
    limit.check();
    try {
        co_return co_await start();
    } catch (const CancelledError &) {
        throw;
    } catch (...) {
        limit.check();
        throw;
    }
}

namespace detail {
class WaitRace : public QObject
{
    Q_OBJECT
public:
    bool done = false;
    std::exception_ptr error;
    void settle(std::exception_ptr failure);
signals:
    void settled();
};
} // namespace detail

// Awaits work for at most bound of clock time, and no longer than until token is cancelled: past the
// bound it fails with ChromeSessionFailure(overText), on cancellation with CancelledError. Work cut
// short runs on by itself and its outcome is dropped.
QCoro::Task<> awaitWithin(QCoro::Task<> work, std::chrono::milliseconds bound, CancelToken token, QString overText);

} // namespace hv
