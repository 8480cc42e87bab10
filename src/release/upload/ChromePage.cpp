// Page evaluation in the selected account's Chrome and the upload page of a new upload.

#include "release/model/FanqieUploadManager.h"
#include "release/upload/UploadPageReadiness.h"

namespace hv {

QCoro::Task<std::optional<QJsonValue>> FanqieUploadManager::evaluateInChrome(QString script, std::chrono::milliseconds timeout)
{
    Q_UNUSED(script);
    Q_UNUSED(timeout);
    throw UploadError(QStringLiteral("发行浏览器尚未接入"));
    co_return std::nullopt;
}

QCoro::Task<> FanqieUploadManager::ensureUploadPage(CancelToken token)
{
    Q_UNUSED(token);
    throw UploadError(QStringLiteral("发行浏览器尚未接入"));
    co_return;
}

} // namespace hv
