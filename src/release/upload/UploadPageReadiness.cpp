#include "release/upload/UploadPageReadiness.h"

#include "base/Clock.h"
#include "base/Errors.h"
#include "release/model/FanqieUploadManager.h"

namespace hv::uploadpage {

using namespace std::chrono_literals;

QCoro::Task<> waitUntilReady(PageBridge &bridge, ReleaseSite site, std::function<void()> loginRequired,
                             CancelToken token)
{
    // The form probe: the add-song prompt, or an input for the work name.
    const QString probe = QStringLiteral("document.body?.innerText?.includes('点击添加歌曲') || "
                                         "!!document.querySelector('input[placeholder*=\"作品名称\"]')");
    // The whole address rather than the path alone: a look-alike site with the same path never counts.
    const QString where = QStringLiteral("location.href");
    for (int attempt = 0; attempt < 45; ++attempt) {
        const std::optional<QJsonValue> href = co_await bridge.evaluate(where);
        const QUrl url(href && href->isString() ? href->toString() : QString());
        if (url.path().contains(QStringLiteral("login"))) {
            if (loginRequired)
                loginRequired();
            throw FanqieUploadManager::UploadError(QStringLiteral("番茄登录已过期，请在专属 Chrome 重新登录；队列已保留"));
        }
        const std::optional<QJsonValue> shown = co_await bridge.evaluate(probe);
        const bool ready = shown && shown->isBool() && shown->toBool();
        if (ready && site.isUploadPage(url))
            co_return;
        co_await clock().sleep(1s, token);
        token.throwIfCancelled();
    }
    throw FanqieUploadManager::UploadError(QStringLiteral("Chrome 番茄上传页未就绪，请检查网络或官网状态"));
}

} // namespace hv::uploadpage
