#pragma once

#include "base/CancelToken.h"
#include "base/Errors.h"

#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

namespace hv {

// The error of every browser step. Interrupted means the page or browser worked in is gone or was
// replaced; callers tell it apart from every other failure.
class ChromeSessionFailure : public HvError
{
public:
    static ChromeSessionFailure ofMessage(const QString &text) { return ChromeSessionFailure(text, false); }
    static ChromeSessionFailure interrupted() { return ChromeSessionFailure(interruptedText(), true); }

    bool isInterrupted() const { return m_interrupted; }
    static QString interruptedText() { return QStringLiteral("发行浏览器已关闭或页面已刷新，本批上传中断，可重新开始"); }
    // A command of the page that got no answer within its bound.
    static QString commandTimeoutText() { return QStringLiteral("Chrome 操作超时，当前草稿需要核对后继续"); }

private:
    ChromeSessionFailure(const QString &text, bool interrupted) : HvError(text), m_interrupted(interrupted) {}
    bool m_interrupted;
};

// One release account's browser as the release manager sees it. The real one drives a dedicated
// Chromium over DevTools; core tests script a fake.
class ChromeSession : public QObject
{
    Q_OBJECT
public:
    using Failure = ChromeSessionFailure;
    static constexpr std::chrono::milliseconds defaultCommandTimeout{90'000};

    using QObject::QObject;
    ~ChromeSession() override = default;

    virtual QString accountID() const = 0;

    // Evaluates a page expression in the attached page, connecting first. nullopt for undefined.
    virtual QCoro::Task<std::optional<QJsonValue>> evaluate(QString script,
        std::chrono::milliseconds timeout = defaultCommandTimeout, CancelToken token = {}) = 0;

    virtual QCoro::Task<> newUploadPage(QUrl url) = 0;
    virtual QCoro::Task<bool> selectBatchPage(QStringList titles, std::optional<QString> batchID) = 0;
    virtual QCoro::Task<bool> resumeSigningPage() = 0;
    virtual QCoro::Task<> navigate(QUrl url) = 0;
    virtual QCoro::Task<> reload() = 0;
    virtual QCoro::Task<> show() = 0;
    virtual QCoro::Task<> closeCurrentUploadPage() = 0;
    virtual QCoro::Task<> closeBrowser() = 0;
    virtual void disconnect() = 0;

    virtual QCoro::Task<> attach(QString file, int index, QString kind, bool fast, CancelToken token = {}) = 0;

    virtual QCoro::Task<> beginSigningObservation() = 0;
    virtual QCoro::Task<bool> electronicSignPageReady() = 0;
    virtual QCoro::Task<> closeNewElectronicSignPages() = 0;
};

} // namespace hv
