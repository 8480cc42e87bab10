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

// Cooperative cancellation: the owner calls cancel(), the running task checks after each await.
// A default-constructed token is never cancelled.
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
    bool isCancelled() const { return m_state && m_state->cancelled; }
    void throwIfCancelled() const;
    CancelState *state() const { return m_state.get(); }
    bool isValid() const { return bool(m_state); }

private:
    std::shared_ptr<CancelState> m_state;
};

} // namespace hv
