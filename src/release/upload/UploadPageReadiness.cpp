#include "release/upload/UploadPageReadiness.h"

#include "base/Errors.h"
#include "release/model/FanqieUploadManager.h"
#include "release/upload/WaitLimit.h"

namespace hv::uploadpage {

using namespace std::chrono_literals;

namespace {
QString notReadyText() { return QStringLiteral("Chrome 番茄上传页未就绪，请检查网络或官网状态"); }
} // namespace

QCoro::Task<> waitUntilReady(PageBridge &bridge, ReleaseSite site, std::function<void()> loginRequired,
                             CancelToken token)
{
    // The form probe: the add-song prompt, or an input for the work name.
    const QString probe = QStringLiteral("document.body?.innerText?.includes('点击添加歌曲') || "
                                         "!!document.querySelector('input[placeholder*=\"作品名称\"]')");
    // The whole address rather than the path alone: a look-alike site with the same path never counts.
    const QString where = QStringLiteral("location.href");
    // 45 probes a second apart at most, and never longer than that in all, however slow the answers.
    const WaitLimit limit(notReadyText(), 45s);
    const auto evaluate = [&](const QString &script) {
        return insideLimit<std::optional<QJsonValue>>(limit, [&] { return bridge.evaluate(script, limit.bound(PageBridge::defaultTimeout)); });
    };
    for (int attempt = 0; attempt < 45; ++attempt) {
        const std::optional<QJsonValue> href = co_await evaluate(where);
        const QUrl url(href && href->isString() ? href->toString() : QString());
        if (url.path().contains(QStringLiteral("login"))) {
            if (loginRequired)
                loginRequired();
            throw FanqieUploadManager::UploadError(QStringLiteral("番茄登录已过期，请在专属 Chrome 重新登录；队列已保留"));
        }
        const std::optional<QJsonValue> shown = co_await evaluate(probe);
        const bool ready = shown && shown->isBool() && shown->toBool();
        if (ready && site.isUploadPage(url))
            co_return;
        co_await limit.pause(1s, token);
    }
    throw StepLimitError(notReadyText());
}

} // namespace hv::uploadpage
