#include "release/upload/WaitLimit.h"

#include "base/Clock.h"
#include "base/Detach.h"
#include "base/Errors.h"
#include "release/browser/ChromeSession.h"

#include <qcoro/qcorosignal.h>

namespace hv {

using namespace std::chrono_literals;

WaitLimit::WaitLimit(QString overText, std::chrono::milliseconds limit)
    : m_overText(std::move(overText)), m_limit(limit), m_deadline(clock().monotonicMs() + limit.count())
{
}

bool WaitLimit::passed() const { return clock().monotonicMs() >= m_deadline; }

std::chrono::milliseconds WaitLimit::remaining() const
{
    return std::chrono::milliseconds(std::max<qint64>(0, m_deadline - clock().monotonicMs()));
}

std::chrono::milliseconds WaitLimit::bound(std::chrono::milliseconds timeout) const
{
    return std::clamp(remaining(), 1ms, timeout);
}

void WaitLimit::check() const
{
    if (passed())
        throw StepLimitError(m_overText);
}

QCoro::Task<> WaitLimit::pause(std::chrono::milliseconds d, CancelToken token) const
{
    co_await clock().sleep(std::min(d, remaining()), token);
    token.throwIfCancelled();
    check();
}

void detail::WaitRace::settle(std::exception_ptr failure)
{
    if (done)
        return;
    done = true;
    error = std::move(failure);
    emit settled();
}

namespace {

QCoro::Task<> runRaced(std::shared_ptr<detail::WaitRace> race, QCoro::Task<> work)
{
    std::exception_ptr failure;
    try {
        co_await work;
    } catch (...) {
        failure = std::current_exception();
    }
    race->settle(failure);
}

QCoro::Task<> expireRace(std::shared_ptr<detail::WaitRace> race, std::chrono::milliseconds bound, CancelToken timer,
                         QString overText)
{
    co_await clock().sleep(bound, timer);
    if (!timer.isCancelled())
        race->settle(std::make_exception_ptr(ChromeSessionFailure::ofMessage(overText)));
}

} // namespace

QCoro::Task<> awaitWithin(QCoro::Task<> work, std::chrono::milliseconds bound, CancelToken token, QString overText)
{
    token.throwIfCancelled();
    auto race = std::make_shared<detail::WaitRace>();
    detach(runRaced(race, std::move(work)), "bounded wait");
    if (!race->done) {
        // The timer ends with the race, so no sleep outlives the wait it bounds.
        const CancelToken timer = CancelToken::create();
        detach(expireRace(race, bound, timer, overText), "bound of a wait");
        if (token.isValid())
            QObject::connect(token.state(), &CancelState::cancelledNow, race.get(),
                             [r = race.get()] { r->settle(std::make_exception_ptr(CancelledError())); });
        if (!race->done)
            co_await qCoro(race.get(), &detail::WaitRace::settled);
        timer.cancel();
        if (token.isValid())
            QObject::disconnect(token.state(), nullptr, race.get(), nullptr);
    }
    if (race->error)
        std::rethrow_exception(race->error);
}

} // namespace hv
