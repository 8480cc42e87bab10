#include "release/upload/UploadFailurePolicy.h"

#include "base/Errors.h"
#include "release/browser/ChromeSession.h"
#include "release/upload/WaitLimit.h"

#include <QStringList>

namespace hv::UploadFailurePolicy {

namespace {

bool containsAny(const QString &text, const QStringList &phrases)
{
    for (const QString &phrase : phrases)
        if (text.contains(phrase))
            return true;
    return false;
}

} // namespace

bool retryableSongText(const QString &text)
{
    static const QStringList phrases{
        QStringLiteral("超时"),           QStringLiteral("120 秒"),   QStringLiteral("waiting-for-platform-upload"),
        QStringLiteral("网络"),           QStringLiteral("网页上传失败"), QStringLiteral("上传区域"),
        QStringLiteral("文件选择器"),     QStringLiteral("封面裁剪超时"), QStringLiteral("封面裁剪异常"),
    };
    return containsAny(text, phrases);
}

bool transientText(const QString &text)
{
    static const QStringList phrases{
        QStringLiteral("文件选择器"), QStringLiteral("上传区域"),   QStringLiteral("HV_UPLOAD_TRANSIENT"),
        QStringLiteral("超时"),       QStringLiteral("网络"),       QStringLiteral("发送请求"),
        QStringLiteral("上传页未就绪"), QStringLiteral("网页上传失败"),
    };
    return containsAny(text, phrases);
}

Failure classify(const std::exception_ptr &error, bool afterAuthorization)
{
    Failure failure;
    failure.text = errorText(error);
    bool transport = false;
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const StepLimitError &) {
        failure.waitBoundPassed = true;
    } catch (const ChromeSessionFailure &chrome) {
        failure.interrupted = chrome.isInterrupted() && !afterAuthorization;
    } catch (const TransportError &) {
        // No answer from a peer at all: the counterpart of a URL loading error.
        transport = true;
    } catch (...) {
    }
    failure.transient = failure.interrupted || transport || transientText(failure.text);
    return failure;
}

bool retrySong(const Failure &failure, int attempt, bool stopRequested)
{
    return !failure.interrupted && !failure.waitBoundPassed && retryableSongText(failure.text) && attempt <= 2
        && !stopRequested;
}

bool grantRestart(const Failure &failure, bool scheduled, bool afterAuthorization, bool stopRequested, int restarts)
{
    return !afterAuthorization && failure.transient && !scheduled && !stopRequested && restarts < 2;
}

bool deferScheduled(const Failure &failure, bool scheduled, bool afterAuthorization, bool stopRequested, bool cancelled,
                    bool loginRequired)
{
    if (!scheduled || stopRequested || cancelled)
        return false;
    return afterAuthorization || failure.transient || loginRequired;
}

bool deferWholeBatch(const Failure &failure, bool hasFailingSong, std::optional<qint64> songRetryAttempts)
{
    return !hasFailingSong || (failure.transient && songRetryAttempts.value_or(0) < 2);
}

} // namespace hv::UploadFailurePolicy
