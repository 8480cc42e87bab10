// Page evaluation in the selected account's Chrome and the upload page of a new upload.

#include "release/browser/ChromeSession.h"
#include "release/browser/ChromeUploadSession.h"
#include "release/model/FanqieUploadManager.h"
#include "release/upload/UploadPageReadiness.h"

#include <QPointer>

namespace hv {

std::shared_ptr<ChromeSession> FanqieUploadManager::chrome()
{
    const QString id = selectedAccountID();
    if (auto found = m_sessions.chrome.find(id); found != m_sessions.chrome.end())
        return *found;
    std::shared_ptr<ChromeSession> session = m_factories.chromeSession ? m_factories.chromeSession(id)
                                                                       : std::make_shared<ChromeUploadSession>(id);
    m_sessions.chrome.insert(id, session);
    return session;
}

QCoro::Task<std::optional<QJsonValue>> FanqieUploadManager::evaluateInChrome(QString script, std::chrono::milliseconds timeout)
{
    QPointer self(this);
    const std::shared_ptr<ChromeSession> session = chrome();
    const CancelToken never;
    std::optional<QJsonValue> value = co_await session->evaluate(script, timeout, never);
    if (self)
        setChromeConnected(true);
    co_return value;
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
    co_await session->newUploadPage(page);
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
