// Page evaluation in the selected account's Chrome and the upload page of a new upload.

#include "release/browser/ChromeSession.h"
#include "release/browser/ChromeUploadSession.h"
#include "release/model/FanqieUploadManager.h"
#include "release/upload/UploadPageReadiness.h"
#include "release/upload/WaitLimit.h"

#include <QPointer>

namespace hv {

namespace {
// Opening the batch's window: a new target, its page socket and the first navigation.
constexpr std::chrono::seconds newPageLimit{60};
} // namespace

std::shared_ptr<ChromeSession> FanqieUploadManager::chromeSession(const QString &accountID)
{
    if (auto found = m_sessions.chrome.find(accountID); found != m_sessions.chrome.end())
        return *found;
    std::shared_ptr<ChromeSession> session = m_factories.chromeSession ? m_factories.chromeSession(accountID)
                                                                       : std::make_shared<ChromeUploadSession>(accountID);
    m_sessions.chrome.insert(accountID, session);
    return session;
}

std::shared_ptr<ChromeSession> FanqieUploadManager::chrome() { return chromeSession(selectedAccountID()); }

QCoro::Task<std::optional<QJsonValue>> FanqieUploadManager::evaluateInChrome(QString script, std::chrono::milliseconds timeout,
                                                                            CancelToken token)
{
    QPointer self(this);
    const std::shared_ptr<ChromeSession> session = chrome();
    // A step of the running batch ends when the batch is stopped, not only at the next song.
    if (!token.isValid() && m_batch && batchRunning())
        token = m_batch->cancel;
    auto value = std::make_shared<std::optional<QJsonValue>>();
    // The bound is the app's own: a session that never answers still ends the wait on the clock.
    co_await awaitWithin(
        [](std::shared_ptr<ChromeSession> session, QString script, std::chrono::milliseconds timeout, CancelToken token,
           std::shared_ptr<std::optional<QJsonValue>> value) -> QCoro::Task<> {
            *value = co_await session->evaluate(std::move(script), timeout, std::move(token));
        }(session, std::move(script), timeout, token, value),
        timeout, token, ChromeSessionFailure::commandTimeoutText());
    if (self)
        setChromeConnected(true);
    co_return *value;
}

QCoro::Task<> FanqieUploadManager::ensureUploadPage(CancelToken token)
{
    const ReleaseSite site = ReleaseSite::fromSettings();
    if (!site.isConfigured())
        throw UploadError(ReleaseSite::notConfiguredMessage());
    QPointer self(this);
    const std::shared_ptr<ChromeSession> session = chrome();
    const QUrl page = site.uploadPageUrl();
    // A batch skipped or paused before its first step opens no window and starts no browser.
    token.throwIfCancelled();
    const WaitLimit opening(QStringLiteral("Chrome 番茄上传页未能在 %1 秒内打开，请检查网络或官网状态").arg(newPageLimit.count()),
                            newPageLimit);
    co_await sessionStepWithin(session->newUploadPage(page), opening, token);
    if (!self)
        co_return;
    setChromeConnected(true);
    const QString account = selectedAccountID();
    const std::function<void()> loginRequired = [self, account] {
        if (self)
            self->setChromeLoginRequired(account, true);
    };
    co_await uploadpage::waitUntilReady(m_pageBridge, site, loginRequired, token);
}

} // namespace hv
