#pragma once

#include <QList>
#include <coroutine>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

namespace hv {

// Children that run side by side on the GUI thread; the owner collects their results in the order
// they finish. Children must not throw (a thrown child yields the fallback). The children keep
// running when the group is dropped.
template<typename T>
class TaskGroup
{
public:
    explicit TaskGroup(T fallback = T{}) : m_state(std::make_shared<State>()) { m_state->fallback = fallback; }

    void add(QCoro::Task<T> task)
    {
        ++m_state->outstanding;
        run(std::move(task), m_state);
    }

    // Children added and not yet collected by next().
    int outstanding() const { return m_state->outstanding; }

    // The result of the next child to finish, or nothing when no child is outstanding.
    QCoro::Task<std::optional<T>> next()
    {
        const std::shared_ptr<State> state = m_state;
        if (state->outstanding == 0)
            co_return std::nullopt;
        if (state->results.isEmpty())
            co_await Finished{state.get()};
        --state->outstanding;
        co_return state->results.takeFirst();
    }

private:
    struct State
    {
        QList<T> results;
        int outstanding = 0;
        T fallback{};
        std::coroutine_handle<> waiter; // the one next() waiting for a result
    };

    // Resumed directly by the finishing child, as a finished task resumes its awaiter. A queued
    // signal would not do: two children finishing in one turn would resume a gone waiter.
    struct Finished
    {
        State *state;
        bool await_ready() const noexcept { return !state->results.isEmpty(); }
        void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
        void await_resume() const noexcept {}
    };

    static QCoro::Task<> run(QCoro::Task<T> task, std::shared_ptr<State> state)
    {
        T value = state->fallback;
        try {
            value = co_await std::move(task);
        } catch (...) {
        }
        state->results.append(value);
        if (std::coroutine_handle<> waiter = std::exchange(state->waiter, nullptr))
            waiter.resume();
    }

    std::shared_ptr<State> m_state;
};

} // namespace hv
