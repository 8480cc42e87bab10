// One file into one slot of a song row, and the waits until the site has taken it.

#include "base/Clock.h"
#include "base/JsonWriter.h"
#include "release/model/FanqieUploadManager.h"

#include <QFileInfo>
#include <QPointer>

namespace hv {

using namespace std::chrono_literals;

namespace {

const QString coverKind = QStringLiteral("cover");
const QString cropConfirmation = QStringLiteral("window.hvUploader.confirmCoverCrop()");
const QString cropErrorProbe = QStringLiteral("/裁剪异常/.test(document.body?.innerText || '')");
const QString dialogImageReport = QStringLiteral(
    "JSON.stringify([...document.querySelectorAll('.arco-modal img, .arco-modal canvas')].map(el => "
    "({tag:el.tagName,w:el.naturalWidth ?? el.width,h:el.naturalHeight ?? el.height,complete:el.complete,"
    "source:(el.src || '').split(':')[0]})))");
// The crop-error notice may flash while the site re-renders; only a lasting one fails the cover.
constexpr qint64 cropErrorGraceMs = 10'000;

QString textOf(const std::optional<QJsonValue> &value)
{
    return value && value->isString() ? value->toString() : QString();
}

// The manager can go away while a page answer is awaited; the wait then ends as cancelled.
void ensureAlive(const QPointer<FanqieUploadManager> &self)
{
    if (!self)
        throw CancelledError();
}

} // namespace

QString FanqieUploadManager::scopeStatusCall(int index, const QString &kind, const QString &filename)
{
    return QStringLiteral("window.hvUploader.scopeStatus(") + QString::number(index) + QStringLiteral(", ")
        + json::jsString(kind) + QStringLiteral(", ") + json::jsString(filename) + u')';
}

QCoro::Task<> FanqieUploadManager::attachFile(QString file, QString kind, int index, std::optional<QString> filenameOverride,
                                              bool waitForCompletion, CancelToken token)
{
    QPointer self(this);
    const QString filename = filenameOverride.value_or(QFileInfo(file).fileName());
    const QString status = textOf(co_await evaluateInChrome(scopeStatusCall(index, kind, filename), ChromeSession::defaultCommandTimeout));
    ensureAlive(self);
    if (status == u"done")
        co_return;
    if (status != u"uploading" && status != u"crop") {
        const std::shared_ptr<ChromeSession> session = chrome();
        co_await session->attach(file, index, kind, !waitForCompletion, token);
        ensureAlive(self);
    }
    if (waitForCompletion)
        co_await waitForScope(index, kind, filename, token);
    else if (kind == coverKind)
        co_await waitForCoverConfirmation(index, filename, token);
}

QCoro::Task<> FanqieUploadManager::waitForScope(int index, QString kind, QString filename, CancelToken token)
{
    QPointer self(this);
    const bool cover = kind == coverKind;
    const int attempts = cover ? 600 : 60;
    const std::chrono::milliseconds pause = cover ? 200ms : 2000ms;
    const QString call = scopeStatusCall(index, kind, filename);
    std::optional<qint64> cropErrorSince;
    for (int attempt = 1;; ++attempt) {
        const std::optional<QJsonValue> answer = co_await evaluateInChrome(call, ChromeSession::defaultCommandTimeout);
        ensureAlive(self);
        const QString status = answer && answer->isString() ? answer->toString() : QStringLiteral("missing");
        if (status == u"done")
            co_return;
        if (status == u"failed")
            throw UploadError(filename + QStringLiteral(" 在番茄网页上传失败"));
        if (cover && status == u"crop") {
            bool errorShown = false;
            try {
                const std::optional<QJsonValue> probe = co_await evaluateInChrome(cropErrorProbe, ChromeSession::defaultCommandTimeout);
                errorShown = probe && probe->isBool() && probe->toBool();
            } catch (const std::exception &) {
                // An unreadable page counts as no notice.
            }
            ensureAlive(self);
            if (!errorShown)
                cropErrorSince.reset();
            else if (!cropErrorSince)
                cropErrorSince = clock().monotonicMs();
            if (cropErrorSince && clock().monotonicMs() - *cropErrorSince > cropErrorGraceMs) {
                QString report;
                try {
                    report = textOf(co_await evaluateInChrome(dialogImageReport, ChromeSession::defaultCommandTimeout));
                } catch (const std::exception &) {
                }
                ensureAlive(self);
                throw UploadError(QStringLiteral("封面裁剪异常；图片加载状态：") + report);
            }
            try {
                co_await evaluateInChrome(cropConfirmation, ChromeSession::defaultCommandTimeout);
            } catch (const std::exception &) {
                // The next attempt sees whether the dialog is still open.
            }
            ensureAlive(self);
        }
        co_await clock().sleep(pause, token);
        token.throwIfCancelled();
        ensureAlive(self);
        if (attempt == attempts)
            throw UploadError(cover ? QStringLiteral("封面裁剪超时；请在 Chrome 中完成上传")
                                    : filename + QStringLiteral(" 上传后 120 秒内未得到番茄完成状态，请在网页检查"));
    }
}

QCoro::Task<> FanqieUploadManager::waitForCoverConfirmation(int index, QString filename, CancelToken token)
{
    QPointer self(this);
    const QString call = scopeStatusCall(index, coverKind, filename);
    bool cropConfirmed = false;
    for (int attempt = 1; attempt <= 600; ++attempt) {
        const std::optional<QJsonValue> answer = co_await evaluateInChrome(call, ChromeSession::defaultCommandTimeout);
        ensureAlive(self);
        const QString status = answer && answer->isString() ? answer->toString() : QStringLiteral("missing");
        if (status == u"done")
            co_return;
        if (status == u"failed")
            throw UploadError(QStringLiteral("封面在番茄网页上传失败"));
        if (status == u"crop") {
            co_await evaluateInChrome(cropConfirmation, ChromeSession::defaultCommandTimeout);
            ensureAlive(self);
            cropConfirmed = true;
        } else if (status == u"uploading" && cropConfirmed) {
            // The site took the cropped cover; the fast mode does not wait for its upload to end.
            co_return;
        }
        co_await clock().sleep(150ms, token);
        token.throwIfCancelled();
        ensureAlive(self);
    }
    throw UploadError(QStringLiteral("封面裁剪超时；请核对当前页面"));
}

} // namespace hv
