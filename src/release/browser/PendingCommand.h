#pragma once

#include <QJsonObject>
#include <QObject>
#include <exception>

namespace hv {

// One command waiting for its reply. It settles exactly once: reply, time-out, failed send or
// disconnect, whichever comes first; the later ones find it settled and do nothing.
class PendingCommand : public QObject
{
    Q_OBJECT
public:
    bool settled() const { return m_settled; }
    const QJsonObject &result() const { return m_result; }
    std::exception_ptr error() const { return m_error; }

    void succeed(const QJsonObject &result)
    {
        if (m_settled)
            return;
        m_settled = true;
        m_result = result;
        emit done();
    }
    void fail(std::exception_ptr error)
    {
        if (m_settled)
            return;
        m_settled = true;
        m_error = std::move(error);
        emit done();
    }

signals:
    void done();

private:
    bool m_settled = false;
    QJsonObject m_result;
    std::exception_ptr m_error;
};

} // namespace hv
