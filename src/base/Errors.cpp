/*
 * Turns caught exceptions into user-facing text, and holds the error checks that need Qt's network
 * codes or the cancel token.
 */
#include "base/Errors.h"
#include "base/CancelToken.h"

#include <QNetworkReply>

namespace hv {

bool TransportError::isTimeout() const
{
    // Qt's transfer time-out can surface as a cancelled operation, so both codes count.
    return m_code == QNetworkReply::TimeoutError || m_code == QNetworkReply::OperationCanceledError;
}

void CancelToken::throwIfCancelled() const
{
    if (isCancelled())
        throw CancelledError();
}

QString errorText(const std::exception &error)
{
    if (auto *hv = dynamic_cast<const HvError *>(&error))
        return hv->message();
    return QString::fromUtf8(error.what());
}

QString errorText(std::exception_ptr error)
{
    try {
        // Rethrowing a null pointer is undefined; null gets the fallback text.
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return errorText(e);
    } catch (...) {
    }
    return QStringLiteral("未知错误");
}

} // namespace hv
