#pragma once

#include <QObject>
#include <memory>

namespace hv {

// Shared flag behind a cancellation token; emits once when cancelled so sleeps can wake early.
class CancelState : public QObject
{
    Q_OBJECT
public:
    bool cancelled = false;
signals:
    void cancelledNow();
};

// The program's end of its tasks (endTasks, in Detach.h): from then on every token reads as
// cancelled, a default-constructed one too, and programEnd() has emitted cancelledNow. Any thread.
bool tasksEnding();
CancelState &programEnd();

// Cooperative cancellation: the owner calls cancel(), the running task checks after each await.
// A default-constructed token is cancelled only by the program's end.
class CancelToken
{
public:
    CancelToken() = default;
    static CancelToken create() { CancelToken t; t.m_state = std::make_shared<CancelState>(); return t; }

    void cancel() const
    {
        if (m_state && !m_state->cancelled) {
            m_state->cancelled = true;
            emit m_state->cancelledNow();
        }
    }
    bool isCancelled() const { return (m_state && m_state->cancelled) || tasksEnding(); }
    void throwIfCancelled() const;
    CancelState *state() const { return m_state.get(); }
    // Calls f in receiver's context when the token is cancelled or the program ends its tasks
    // (possibly twice: once for each).
    template<typename Receiver, typename F>
    void onCancel(const Receiver *receiver, F f) const
    {
        if (m_state)
            QObject::connect(m_state.get(), &CancelState::cancelledNow, receiver, f);
        QObject::connect(&programEnd(), &CancelState::cancelledNow, receiver, f);
    }
    bool isValid() const { return bool(m_state); }

private:
    std::shared_ptr<CancelState> m_state;
};

} // namespace hv
