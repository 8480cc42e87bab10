// File attachment: a local file set on a slot's file input of the upload form, through the input the
// uploader script names or through the file chooser its upload control opens.
#include "release/browser/BrowserScripts.h"
#include "release/browser/ChromeUploadSession.h"
#include "base/AppIdentity.h"
#include "base/Clock.h"
#include "base/Json.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocale>
#include <QPointer>
#include <QStandardPaths>

namespace hv {

using namespace std::chrono_literals;

namespace {
const QString kEvaluate = QStringLiteral("Runtime.evaluate");
const QString kMouse = QStringLiteral("Input.dispatchMouseEvent");
const QString kSetFiles = QStringLiteral("DOM.setFileInputFiles");
const QString kRelease = QStringLiteral("Runtime.releaseObject");
const QString kPageEnable = QStringLiteral("Page.enable");
const QString kIntercept = QStringLiteral("Page.setInterceptFileChooserDialog");
const QString kScreenshot = QStringLiteral("Page.captureScreenshot");
const QString kProblem = QStringLiteral("window.hvUploader.problem || ''");

QString dataFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(identity::productFolder);
}

// The captures hold the logged-in site's text and a picture of it: owner-only, replaced whole,
// written only when there is content, and never in the way of the failure being reported.
void writePrivately(const QString &path, const QByteArray &content)
{
    // Returning here leaves an earlier capture in place, and the folder is not created just for a
    // capture.
    if (content.isEmpty() || !QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return;
    json::writeAtomically(path, content, true);
}
} // namespace

QString ChromeUploadSession::captureJsonPath() { return QDir(dataFolder()).filePath(QStringLiteral("upload-page-failure.json")); }
QString ChromeUploadSession::capturePngPath() { return QDir(dataFolder()).filePath(QStringLiteral("upload-page-failure.png")); }

QString ChromeUploadSession::slotCall(const QString &function, int index, const QString &kind)
{
    // Encoding the kind as a one-element JSON array lets the JSON writer do the quoting and
    // escaping; the trailing [0] takes the string out again. Function fileInput with index 2 and
    // kind "a" gives window.hvUploader.fileInput(2, ["a"][0]).
    const QString kindArray = QString::fromUtf8(QJsonDocument(QJsonArray{kind}).toJson(QJsonDocument::Compact));
    return QStringLiteral("window.hvUploader.") + function + u'(' + QString::number(index) + QStringLiteral(", ")
        + kindArray + QStringLiteral("[0])");
}

QString ChromeUploadSession::coordinate(double x)
{
    // The shortest text that reads back as the same double. A whole number gets a decimal part, so
    // 12 becomes 12.0 while 12.5 stays; the tests for e, n and i leave exponents, nan and inf as
    // they are.
    QString text = QString::number(x, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i'))
        text += QStringLiteral(".0");
    return text;
}

QCoro::Task<> ChromeUploadSession::click(double x, double y)
{
    const QJsonObject pressed{{QStringLiteral("type"), QStringLiteral("mousePressed")}, {QStringLiteral("x"), x},
                              {QStringLiteral("y"), y}, {QStringLiteral("button"), QStringLiteral("left")},
                              {QStringLiteral("clickCount"), 1}};
    // The release repeats the position, button and click count of the press, so the page sees one
    // complete click.
    QJsonObject released = pressed;
    released.insert(QStringLiteral("type"), QStringLiteral("mouseReleased"));
    co_await command(kMouse, pressed);
    co_await command(kMouse, released);
}

// The text and the picture are taken independently: a failure of the first does not prevent the
// second, and neither reaches the caller as a std::exception. The caller can therefore await this
// in the middle of handling another failure.
QCoro::Task<> ChromeUploadSession::capture(QString script)
{
    QPointer self(this);
    try {
        const std::optional<QJsonValue> text = co_await evaluate(script);
        if (text && text->isString())
            writePrivately(captureJsonPath(), text->toString().toUtf8());
    } catch (const std::exception &) {
        // no content
    }
    // The session may have been destroyed while the script ran, and command needs it alive.
    if (!self)
        co_return;
    try {
        const QJsonObject params{{QStringLiteral("format"), QStringLiteral("png")}};
        const QJsonObject shot = co_await command(kScreenshot, params);
        if (shot.value(u"data").isString()) {
            // Strict decoding: with one invalid character nothing is written, rather than a
            // damaged picture.
            const auto decoded = QByteArray::fromBase64Encoding(shot.value(u"data").toString().toLatin1(),
                                                                QByteArray::AbortOnBase64DecodingErrors);
            if (decoded)
                writePrivately(capturePngPath(), *decoded);
        }
    } catch (const std::exception &) {
        // no content
    }
}

// Polls every 100 ms for the node id that is set elsewhere while this coroutine sleeps, so 10
// rounds wait about one second. An id that is already there returns true at once, and one that
// arrives during the last sleep still counts.
QCoro::Task<bool> ChromeUploadSession::waitForChooser(int rounds, CancelToken token)
{
    QPointer self(this);
    for (int i = 0; i < rounds && !m_chooserNodeID; ++i) {
        co_await clock().sleep(100ms, token);
        if (!self)
            throw Failure::interrupted();
        token.throwIfCancelled();
    }
    co_return m_chooserNodeID.has_value();
}

// Tries the slot's own file input first and goes through the file chooser only when the script
// gives no handle to one. A failure in setting the files on that input is final and does not fall
// back to the chooser.
QCoro::Task<> ChromeUploadSession::attach(QString file, int index, QString kind, bool fast, CancelToken token)
{
    if (!QFileInfo(file).isFile())
        throw Failure::ofMessage(QStringLiteral("上传文件不存在"));
    // The browser is another process with its own working directory, so it needs the full path.
    const QString path = QFileInfo(file).absoluteFilePath();
    QPointer self(this);
    co_await click(2, 2);
    co_await clock().sleep(fast ? 50ms : 300ms, token);
    token.throwIfCancelled();
    if (!self)
        throw Failure::interrupted();
    // With returnByValue off, DevTools answers with a handle to the element instead of a JSON
    // copy. A null result has no objectId, which leads to the chooser path below.
    const QJsonObject lookup{{QStringLiteral("expression"), slotCall(QStringLiteral("fileInput"), index, kind)},
                             {QStringLiteral("returnByValue"), false}};
    const QJsonObject found = co_await command(kEvaluate, lookup);
    const QJsonValue handle = found.value(u"result").toObject().value(u"objectId");
    if (handle.isString()) {
        // C++ does not allow co_await inside a catch block, so the failure is kept, the handle is
        // released, and the failure is rethrown afterwards.
        std::exception_ptr failed;
        try {
            const QJsonObject params{{QStringLiteral("files"), QJsonArray{path}}, {QStringLiteral("objectId"), handle}};
            co_await command(kSetFiles, params);
        } catch (...) {
            failed = std::current_exception();
        }
        if (self) {
            try {
                const QJsonObject release{{QStringLiteral("objectId"), handle}};
                // Until released, the handle keeps the element alive in the page. A failure here
                // is swallowed so that it cannot hide the result of setting the files.
                co_await command(kRelease, release);
            } catch (const std::exception &) {
                // the handle dies with the page anyway
            }
        }
        if (failed)
            std::rethrow_exception(failed);
        co_return;
    }

    // A node id left from an earlier attempt would make waitForChooser succeed at once and send
    // this file to the wrong input.
    m_chooserNodeID.reset();
    m_chooserArmed = true;
    std::exception_ptr failure;
    // On success chooserStage has already disarmed the chooser and turned interception off; after
    // a failure that is done below.
    try {
        co_await chooserStage(path, index, kind, token);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        // The page is captured before interception is switched off, so the capture shows it as the
        // failure left it. The session can disappear during the capture, hence the second check of
        // self.
        co_await capture(browserScript(QStringLiteral("general-capture.js")));
        if (self) {
            m_chooserNodeID.reset();
            m_chooserArmed = false;
            try {
                const QJsonObject off{{QStringLiteral("enabled"), false}};
                co_await command(kIntercept, off);
            } catch (const std::exception &) {
                // reported failure is the one that started this
            }
        }
    }
    std::rethrow_exception(failure);
}

// Opens the upload control's file chooser without showing a dialog and sets the file on the input
// behind it. Interception must be on before the click, or the browser would open its native dialog
// and no node id would arrive.
QCoro::Task<> ChromeUploadSession::chooserStage(QString path, int index, QString kind, CancelToken token)
{
    QPointer self(this);
    co_await command(kPageEnable);
    const QJsonObject on{{QStringLiteral("enabled"), true}};
    co_await command(kIntercept, on);
    const std::optional<QJsonValue> rect = co_await evaluate(slotCall(QStringLiteral("uploadRect"), index, kind));
    const QJsonObject point = rect ? rect->toObject() : QJsonObject();
    // Both coordinates must be numbers. A null answer, or an object with only x, ends here, with
    // the uploader script's own problem text added to the message when it can be read.
    if (!point.value(u"x").isDouble() || !point.value(u"y").isDouble()) {
        QString problem;
        try {
            const std::optional<QJsonValue> text = co_await evaluate(kProblem);
            problem = text && text->isString() ? text->toString() : QString();
        } catch (const std::exception &) {
        }
        throw Failure::ofMessage(QStringLiteral("找不到该歌曲的") + kind + QStringLiteral("上传区域：") + problem);
    }
    const double x = point.value(u"x").toDouble();
    const double y = point.value(u"y").toDouble();
    co_await click(x, y);
    // The mouse click gets about one second. If no chooser is reported, the uploader script's
    // openScope is called for the same slot and up to four more seconds are allowed.
    bool opened = co_await waitForChooser(10, token);
    if (!opened) {
        co_await evaluate(slotCall(QStringLiteral("openScope"), index, kind));
        opened = co_await waitForChooser(40, token);
    }
    if (!self)
        throw Failure::interrupted();
    if (!opened) {
        QString locating = browserScript(QStringLiteral("locating-capture.js"));
        // The script text carries placeholders for the clicked point and the slot index: x = 320
        // goes in as 320.0, index 2 as 2.
        locating.replace(QStringLiteral("%X%"), coordinate(x)).replace(QStringLiteral("%Y%"), coordinate(y))
            .replace(QStringLiteral("%ROW%"), QString::number(index));
        co_await capture(locating);
        throw Failure::ofMessage(QStringLiteral("官网没有打开该歌曲的") + kind + QStringLiteral("文件选择器"));
    }
    // The chooser identifies its input by a backend node id, not by an object handle as in attach,
    // so there is nothing to release afterwards.
    const QJsonObject params{{QStringLiteral("files"), QJsonArray{path}}, {QStringLiteral("backendNodeId"), *m_chooserNodeID}};
    co_await command(kSetFiles, params);
    if (!self)
        throw Failure::interrupted();
    // The members are cleared before the last await, since the session may be gone when it
    // returns.
    m_chooserNodeID.reset();
    m_chooserArmed = false;
    const QJsonObject off{{QStringLiteral("enabled"), false}};
    co_await command(kIntercept, off);
}

} // namespace hv
