// One file into one slot of a song row, and the waits until the site has taken it. Every wait is
// bounded as a whole on the clock, whatever the page's answers take.

#include "base/Clock.h"
#include "base/JsonWriter.h"
#include "release/model/FanqieUploadManager.h"
#include "release/upload/WaitLimit.h"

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

// The whole waits of one slot.
constexpr std::chrono::seconds handOverLimit{90};   // the status before, and the file set on the slot
constexpr std::chrono::seconds stableLimit{120};    // stable mode: until the slot is done
constexpr std::chrono::seconds fastCoverLimit{90};  // fast mode: the cover past its crop dialog
constexpr std::chrono::seconds fastTakenLimit{20};  // fast mode: audio or lyric shown in its slot

QString textOf(const std::optional<QJsonValue> &value)
{
    return value && value->isString() ? value->toString() : QString();
}

QString statusOf(const std::optional<QJsonValue> &value)
{
    return value && value->isString() ? value->toString() : QStringLiteral("missing");
}

// A page answer, or none when the page could not be read; the whole wait's limit and a cancel
// still end the wait.
template<typename Call>
QCoro::Task<std::optional<QJsonValue>> unlessUnreadable(Call call)
{
    try {
        co_return co_await call();
    } catch (const StepLimitError &) {
        throw;
    } catch (const CancelledError &) {
        throw;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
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

QCoro::Task<std::optional<QJsonValue>> FanqieUploadManager::evaluateWithin(QString script, const WaitLimit &limit,
                                                                          CancelToken token)
{
    // An answer cut at the end of the whole wait is that wait's failure, not the command's.
    co_return co_await insideLimit<std::optional<QJsonValue>>(limit, [&] {
        return evaluateInChrome(script, limit.bound(ChromeSession::defaultCommandTimeout), token);
    });
}

QCoro::Task<> FanqieUploadManager::sessionStepWithin(QCoro::Task<> step, const WaitLimit &limit, CancelToken token)
{
    co_await insideLimit<void>(limit, [&] { return awaitWithin(std::move(step), limit.remaining(), token, limit.overText()); });
}

QCoro::Task<> FanqieUploadManager::attachFile(QString file, QString kind, int index, std::optional<QString> filenameOverride,
                                              bool waitForCompletion, CancelToken token)
{
    QPointer self(this);
    const QString filename = filenameOverride.value_or(QFileInfo(file).fileName());
    const WaitLimit handOver(filename + QStringLiteral(" 未能在 %1 秒内交给番茄网页的上传槽，请在网页检查").arg(handOverLimit.count()),
                             handOverLimit);
    const QString status = textOf(co_await evaluateWithin(scopeStatusCall(index, kind, filename), handOver, token));
    ensureAlive(self);
    if (status == u"done")
        co_return;
    if (status != u"uploading" && status != u"crop") {
        const std::shared_ptr<ChromeSession> session = chrome();
        co_await sessionStepWithin(session->attach(file, index, kind, !waitForCompletion, token), handOver, token);
        ensureAlive(self);
    }
    if (waitForCompletion)
        co_await waitForScope(index, kind, filename, token);
    else if (kind == coverKind)
        co_await waitForCoverConfirmation(index, filename, token);
    else
        co_await waitForSlotTaken(index, kind, filename, token);
}

QCoro::Task<> FanqieUploadManager::waitForScope(int index, QString kind, QString filename, CancelToken token)
{
    QPointer self(this);
    const bool cover = kind == coverKind;
    const std::chrono::milliseconds pause = cover ? 200ms : 2000ms;
    const WaitLimit limit(cover ? QStringLiteral("封面裁剪超时；请在 Chrome 中完成上传")
                                : filename + QStringLiteral(" 上传后 %1 秒内未得到番茄完成状态，请在网页检查").arg(stableLimit.count()),
                          stableLimit);
    const QString call = scopeStatusCall(index, kind, filename);
    std::optional<qint64> cropErrorSince;
    for (;;) {
        const QString status = statusOf(co_await evaluateWithin(call, limit, token));
        ensureAlive(self);
        if (status == u"done")
            co_return;
        if (status == u"failed")
            throw UploadError(filename + QStringLiteral(" 在番茄网页上传失败"));
        if (cover && status == u"crop") {
            // An unreadable page counts as no notice.
            const std::optional<QJsonValue> probe =
                co_await unlessUnreadable([&] { return evaluateWithin(cropErrorProbe, limit, token); });
            const bool errorShown = probe && probe->isBool() && probe->toBool();
            ensureAlive(self);
            if (!errorShown)
                cropErrorSince.reset();
            else if (!cropErrorSince)
                cropErrorSince = clock().monotonicMs();
            if (cropErrorSince && clock().monotonicMs() - *cropErrorSince > cropErrorGraceMs) {
                QString report;
                try {
                    report = textOf(co_await evaluateWithin(dialogImageReport, limit, token));
                } catch (const CancelledError &) {
                    throw;
                } catch (const std::exception &) {
                }
                ensureAlive(self);
                throw UploadError(QStringLiteral("封面裁剪异常；图片加载状态：") + report);
            }
            // Unreadable: the next attempt sees whether the dialog is still open.
            co_await unlessUnreadable([&] { return evaluateWithin(cropConfirmation, limit, token); });
            ensureAlive(self);
        }
        co_await limit.pause(pause, token);
        ensureAlive(self);
    }
}

QCoro::Task<> FanqieUploadManager::waitForCoverConfirmation(int index, QString filename, CancelToken token)
{
    QPointer self(this);
    const WaitLimit limit(QStringLiteral("封面裁剪超时；请核对当前页面"), fastCoverLimit);
    const QString call = scopeStatusCall(index, coverKind, filename);
    bool cropConfirmed = false;
    for (;;) {
        const QString status = statusOf(co_await evaluateWithin(call, limit, token));
        ensureAlive(self);
        if (status == u"done")
            co_return;
        if (status == u"failed")
            throw UploadError(QStringLiteral("封面在番茄网页上传失败"));
        if (status == u"crop") {
            co_await evaluateWithin(cropConfirmation, limit, token);
            ensureAlive(self);
            cropConfirmed = true;
        } else if (status == u"uploading" && cropConfirmed) {
            // The site took the cropped cover; the fast mode does not wait for its upload to end.
            co_return;
        }
        co_await limit.pause(150ms, token);
        ensureAlive(self);
    }
}

QCoro::Task<> FanqieUploadManager::waitForSlotTaken(int index, QString kind, QString filename, CancelToken token)
{
    // The fast mode skips waiting for the upload to end, not for the file to be taken: a slot still
    // empty after the attachment never counts as done.
    QPointer self(this);
    const WaitLimit limit(filename + QStringLiteral(" 交给网页后 %1 秒内上传槽仍为空，请在网页检查").arg(fastTakenLimit.count()),
                          fastTakenLimit);
    const QString call = scopeStatusCall(index, kind, filename);
    for (;;) {
        const QString status = statusOf(co_await evaluateWithin(call, limit, token));
        ensureAlive(self);
        if (status == u"done" || status == u"uploading")
            co_return;
        if (status == u"failed")
            throw UploadError(filename + QStringLiteral(" 在番茄网页上传失败"));
        co_await limit.pause(200ms, token);
        ensureAlive(self);
    }
}

} // namespace hv
