// The wire: one WebSocket to one page target, numbered commands with a table of waiting callers,
// the file-chooser event, and evaluation of page scripts.
#include "release/browser/ChromeUploadSession.h"
#include "release/browser/PendingCommand.h"
#include "base/Clock.h"

#include <QJsonDocument>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QWebSocket>
#include <qcoro/qcorosignal.h>

namespace hv {

using namespace std::chrono_literals;

namespace {
// Merges connected, disconnected and the time limit into one signal, so a single co_await covers
// all three outcomes. Which one it was must be read from the socket afterwards.
class Latch : public QObject
{
    Q_OBJECT
signals:
    void released();
};

// Pauses for the command's bound and then fails it, unless its reply came first. A cancelled or
// shortened pause still counts as elapsed.
QCoro::Task<> expireLater(QPointer<ChromeUploadSession> session, std::shared_ptr<PendingCommand> waiting,
                          std::chrono::milliseconds timeout)
{
    co_await clock().sleep(timeout);
    // The shared pointer keeps the command alive after the table has dropped it; the settled()
    // test keeps a reply that came first from being overwritten.
    if (session && !waiting->settled())
        waiting->fail(std::make_exception_ptr(
            ChromeSessionFailure::ofMessage(ChromeSessionFailure::commandTimeoutText())));
}

// Page sockets are accepted only on the verified DevTools port of the loopback address.
bool isPageSocket(const QUrl &url, std::optional<int> port)
{
    // The prefix is 15 characters long, so a path without a target id after it is refused. The
    // host is compared literally: "localhost" does not pass, nor does an address without a port,
    // which reads as -1.
    return port && url.isValid() && url.scheme() == u"ws" && url.host() == u"127.0.0.1" && url.port() == *port
        && url.userInfo().isEmpty() && url.path().startsWith(u"/devtools/page/") && url.path().size() > 15
        && !url.hasFragment();
}
} // namespace

// Replaces any current connection, whose waiting commands fail as interrupted. On return the
// handshake is done and the page has answered Runtime.enable. An invalid address is refused before
// m_targetID changes.
QCoro::Task<> ChromeUploadSession::attachTarget(QJsonObject target)
{
    disconnect();
    const QUrl url(target.value(u"webSocketDebuggerUrl").toString(), QUrl::StrictMode);
    if (!isPageSocket(url, m_port))
        throw Failure::ofMessage(QStringLiteral("Chrome 页面连接无效"));
    m_targetID = target.value(u"id").isString() ? std::optional(target.value(u"id").toString()) : std::nullopt;

    // A default socket sends no Origin header, which DevTools accepts without --remote-allow-origins.
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Set before the handshake so that a later attach or disconnect can be recognised after the
    // wait. The handlers below capture their own socket, which lets socketLost() ignore one that
    // is no longer current.
    m_socket = socket;
    QObject::connect(socket, &QWebSocket::textMessageReceived, this,
                     [this, socket](const QString &text) { receiveFrame(socket, text.toUtf8()); });
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, this,
                     [this, socket](const QByteArray &bytes) { receiveFrame(socket, bytes); });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket] { socketLost(socket); });

    Latch opened;
    QObject::connect(socket, &QWebSocket::connected, &opened, &Latch::released);
    QObject::connect(socket, &QWebSocket::disconnected, &opened, &Latch::released);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &opened, &Latch::released);
    limit.start(10'000);
    QPointer guard(socket);
    socket->open(QNetworkRequest(url));
    co_await qCoro(&opened, &Latch::released);
    // The guard is tested first: the socket is a child of the session, so if the session was
    // destroyed the guard is null and m_socket is not read.
    if (!guard || m_socket != socket)
        throw Failure::interrupted(); // replaced or dropped while the handshake ran
    // Still the current socket but not connected, as when the ten-second limit released the latch.
    if (socket->state() != QAbstractSocket::ConnectedState) {
        socketLost(socket);
        throw Failure::interrupted();
    }
    const QString enable = QStringLiteral("Runtime.enable");
    co_await command(enable);
}

// Handles one frame as an event, a reply or both by its fields. Text that is not JSON ends the
// connection; valid JSON other than an object is ignored.
void ChromeUploadSession::receiveFrame(QWebSocket *socket, const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        socketLost(socket);
        return;
    }
    if (!doc.isObject())
        return;
    const QJsonObject frame = doc.object();
    const QJsonValue method = frame.value(u"method");
    if (method.isString()) {
        const QJsonObject params = frame.value(u"params").toObject();
        // The node is kept only while the chooser is armed; otherwise the event is merely passed
        // on by the general emit below.
        if (method.toString() == u"Page.fileChooserOpened" && m_chooserArmed) {
            const QJsonValue node = frame.value(u"params").toObject().value(u"backendNodeId");
            const double n = node.toDouble(-1);
            // Only a whole number is accepted: 42 is stored, while 42.5 or a missing node clears
            // the previous value.
            m_chooserNodeID = node.isDouble() && n == double(qint64(n)) ? std::optional(qint64(n)) : std::nullopt;
            emit eventReceived(method.toString(), params);
            return;
        }
        emit eventReceived(method.toString(), params);
    }
    const QJsonValue id = frame.value(u"id");
    // JSON numbers are doubles, so the id must survive the trip through int: 7 is looked up, 7.5
    // is ignored.
    if (!id.isDouble() || id.toDouble() != double(int(id.toDouble())))
        return;
    // Taking the entry out means a second reply with the same id, or one after a time-out, finds
    // nothing and is dropped.
    const auto waiting = m_pending.take(int(id.toDouble()));
    if (!waiting)
        return;
    if (frame.value(u"error").isObject()) {
        const QJsonValue text = frame.value(u"error").toObject().value(u"message");
        waiting->fail(std::make_exception_ptr(
            Failure::ofMessage(text.isString() ? text.toString() : QStringLiteral("Chrome 操作失败"))));
    } else {
        waiting->succeed(frame.value(u"result").toObject());
    }
}

// A loop whose socket was already replaced ends quietly: it never detaches a newer connection.
void ChromeUploadSession::socketLost(QWebSocket *socket)
{
    if (socket && socket == m_socket)
        disconnect();
}

void ChromeUploadSession::closeSocket(int code)
{
    if (!m_socket)
        return;
    QWebSocket *socket = m_socket;
    // The member is cleared and the handlers cut before close(), so the resulting disconnected
    // signal cannot lead back into socketLost(). Deletion is deferred because this can run inside
    // a signal of that very socket.
    m_socket = nullptr;
    QObject::disconnect(socket, nullptr, this, nullptr);
    socket->close(QWebSocketProtocol::CloseCode(code));
    socket->deleteLater();
}

void ChromeUploadSession::disconnect()
{
    closeSocket(QWebSocketProtocol::CloseCodeGoingAway);
    // The table is emptied before any command fails, so a caller that reacts by sending or
    // disconnecting does not alter the list being walked. m_targetID is left as it is.
    const auto waiting = std::exchange(m_pending, {});
    for (const auto &command : waiting)
        command->fail(std::make_exception_ptr(Failure::interrupted()));
}

// Never connects by itself: without a socket it throws an interruption at once. Reply, time-out,
// failed send and disconnect all settle the same PendingCommand, and the end of this method turns
// it into a result or an exception.
QCoro::Task<QJsonObject> ChromeUploadSession::command(QString method, QJsonObject params,
                                                      std::chrono::milliseconds timeout)
{
    if (!m_socket)
        throw Failure::interrupted();
    QWebSocket *socket = m_socket;
    // disconnect() does not restart the numbering, so ids of an earlier connection are not handed
    // out again on the next.
    const int id = ++m_sequence;
    const QByteArray frame = QJsonDocument(QJsonObject{{QStringLiteral("id"), id},
                                                       {QStringLiteral("method"), method},
                                                       {QStringLiteral("params"), params}})
                                 .toJson(QJsonDocument::Compact);
    auto waiting = std::make_shared<PendingCommand>();
    // Registered before sending, so that a reply or a disconnect finds the command in the table.
    m_pending.insert(id, waiting);
    expireLater(QPointer(this), waiting, timeout);
    if (socket->state() != QAbstractSocket::ConnectedState
        || socket->sendTextMessage(QString::fromUtf8(frame)) <= 0) {
        // A failed send takes the same exit as other failures: the command is settled here, the
        // wait is skipped and the error is rethrown below.
        m_pending.remove(id);
        waiting->fail(std::make_exception_ptr(Failure::interrupted()));
    }
    QPointer self(this);
    // A command that is already settled must not be awaited, since its done signal would not come
    // again.
    if (!waiting->settled())
        co_await qCoro(waiting.get(), &PendingCommand::done);
    if (self && m_pending.value(id) == waiting)
        m_pending.remove(id); // timed out: the table forgets it, a late reply finds nothing
    // Read from the command, not the session, so the outcome is available even if the session was
    // destroyed during the wait.
    if (waiting->error())
        std::rethrow_exception(waiting->error());
    co_return waiting->result();
}

// An uploader call is placed after a return inside a function, so such a script must be one
// expression; statements after the first would not run.
QCoro::Task<std::optional<QJsonValue>> ChromeUploadSession::evaluate(QString script, std::chrono::milliseconds timeout,
                                                                     CancelToken token)
{
    QPointer self(this);
    co_await connect(token);
    if (!self)
        throw Failure::interrupted();
    checkBrowserHealth();
    // A call of the uploader on a page that lost it (reloaded, navigated) reports the interruption.
    const QString expression = script.trimmed().startsWith(u"window.hvUploader.")
        ? QStringLiteral("(()=>{if(!window.hvUploader)throw new Error('HV_UPLOAD_PAGE_INTERRUPTED');return ") + script + QStringLiteral(";})()")
        : script;
    const QString method = QStringLiteral("Runtime.evaluate");
    // returnByValue yields plain JSON instead of an object handle, and awaitPromise lets a script
    // be asynchronous: the reply waits for its promise, within the timeout.
    const QJsonObject params{{QStringLiteral("expression"), expression},
                             {QStringLiteral("returnByValue"), true},
                             {QStringLiteral("awaitPromise"), true},
                             {QStringLiteral("userGesture"), true}};
    const QJsonObject result = co_await command(method, params, timeout);
    // A script that throws still produces a successful reply, so command() does not fail and the
    // exception has to be looked for here.
    if (result.value(u"exceptionDetails").isObject()) {
        const QJsonValue description =
            result.value(u"exceptionDetails").toObject().value(u"exception").toObject().value(u"description");
        const QString text = description.isString() ? description.toString() : QStringLiteral("官网脚本执行失败");
        if (text.contains(u"HV_UPLOAD_PAGE_INTERRUPTED"))
            throw Failure::interrupted();
        throw Failure::ofMessage(text);
    }
    const QJsonObject value = result.value(u"result").toObject();
    // DevTools leaves the value out for undefined, whereas a script's null arrives as a JSON null,
    // so callers can tell the two apart.
    if (!value.contains(u"value"))
        co_return std::nullopt;
    co_return value.value(u"value");
}

} // namespace hv

#include "ChromeWire.moc"
