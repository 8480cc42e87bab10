// The time budget around the record sync's two calls to the service.
#include "app/AppModel.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "generation/RecordStatus.h"

#include <QJsonObject>
#include <qcoro/qcorosignal.h>

namespace hv {

namespace {

// Kept outside Race because moc does not support Q_OBJECT in class templates.
class RaceSignal : public QObject
{
    Q_OBJECT
signals:
    void finished();
};

// Shared by the action, the timer and the waiting caller. The first to set done decides the
// outcome: value, error or timedOut.
template<typename T>
struct Race
{
    RaceSignal signal;
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    bool timedOut = false;

    void finish() { done = true; emit signal.finished(); }
};

// The action's outcome, unless the timer already decided; a late outcome is dropped.
template<typename T>
QCoro::Task<> runAction(QCoro::Task<T> task, std::shared_ptr<Race<T>> race)
{
    try {
        T value = co_await task;
        if (!race->done) {
            race->value = std::move(value);
            race->finish();
        }
    } catch (...) {
        if (!race->done) {
            race->error = std::current_exception();
            race->finish();
        }
    }
}

template<typename T>
QCoro::Task<> runTimer(std::shared_ptr<Race<T>> race, std::chrono::milliseconds budget, CancelToken stop)
{
    co_await clock().sleep(budget, stop);
    // A cancelled sleep also arrives here and must not count as a timeout.
    if (!stop.isCancelled() && !race->done) {
        race->timedOut = true;
        race->finish();
    }
}

PelloAppError deadlineError() { return PelloAppError(QStringLiteral("Suno等待成品超过5分钟，已跳过；平台任务号保留")); }

} // namespace

// Returns the action's value, rethrows its error or throws deadlineError. Records that succeeded
// or have at least two remote audio URLs get 150 seconds for each call; others get what is left of
// the overall timeout, so 40 seconds already elapsed shorten it by 40.
template<typename T>
QCoro::Task<T> AppModel::withinSunoDeadline(GenerationRecord record, std::function<QCoro::Task<T>(CancelToken)> action)
{
    const bool longBudget = record.status == RecordStatus::succeeded
                            || (record.remoteAudioURLs && record.remoteAudioURLs->size() >= 2);
    const double budget =
        longBudget ? 150.0 : GenerationFailurePolicy::timeout - GenerationFailurePolicy::elapsedSeconds(record, clock().now());
    // Thrown before the action is created, so a spent budget makes no call at all.
    if (budget <= 0)
        throw deadlineError();

    auto race = std::make_shared<Race<T>>();
    const CancelToken stopAction = CancelToken::create();
    const CancelToken stopTimer = CancelToken::create();
    QCoro::Task<> actionChild = runAction<T>(action(stopAction), race);
    std::optional<QCoro::Task<>> timerChild;
    // A QCoro task runs at once up to its first suspension, so the action may be done already.
    // Waiting for a signal emitted earlier would not end, hence this check and the one after the
    // timer starts.
    if (!race->done) {
        // Rounded up to whole milliseconds, so 0.0004 s becomes 1 ms and not 0.
        timerChild.emplace(runTimer<T>(race, std::chrono::milliseconds(qint64(std::ceil(budget * 1000))), stopTimer));
        if (!race->done)
            co_await qCoro(&race->signal, &RaceSignal::finished);
    }
    // Whichever lost is cancelled and has ended before the answer: a submission the deadline beat
    // touches nothing afterwards (no credit line), a timer the action beat sleeps no longer.
    stopTimer.cancel();
    stopAction.cancel();
    co_await actionChild;
    if (timerChild)
        co_await *timerChild;
    if (race->timedOut)
        throw deadlineError();
    if (race->error)
        std::rethrow_exception(race->error);
    co_return std::move(*race->value);
}

// The template body is in this source file, so a further result type needs its own instantiation
// here.
template QCoro::Task<QString> AppModel::withinSunoDeadline<QString>(GenerationRecord,
                                                                    std::function<QCoro::Task<QString>(CancelToken)>);
template QCoro::Task<QJsonObject> AppModel::withinSunoDeadline<QJsonObject>(
    GenerationRecord, std::function<QCoro::Task<QJsonObject>(CancelToken)>);

} // namespace hv

#include "GenerationDeadline.moc"
