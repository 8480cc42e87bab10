/*
 * Imitates Chromium's DevTools endpoint on one port: HTTP routes answer the /json calls, and
 * WebSocket upgrades reaching the same server are passed on to m_ws. onFrame() records and
 * announces each text frame, and replyFor() picks the answer from the responder, the scripted
 * replies or a default, in that order. A DevToolsReply can also stand for an error, silence, a
 * delay, broken JSON or a dropped connection. m_targets is what the target list shows, m_sockets
 * the connections that events and drops go to.
 */
#include "DevToolsStandin.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTimer>
#include <QUuid>
#include <QWebSocket>

namespace hv::test {

DevToolsReply DevToolsReply::ok(QJsonObject result)
{
    DevToolsReply r;
    r.result = std::move(result);
    return r;
}

DevToolsReply DevToolsReply::failed(std::optional<QString> message)
{
    DevToolsReply r;
    // Without a message the key is left out altogether, so a client can be tested with an error
    // that carries no text.
    QJsonObject error{{QStringLiteral("code"), -32000}};
    if (message)
        error.insert(QStringLiteral("message"), *message);
    r.error = error;
    return r;
}

DevToolsReply DevToolsReply::value(const QJsonValue &value)
{
    // Two levels, as Runtime.evaluate replies: the number 5 becomes {"result": {"type": "number",
    // "value": 5}}. Null, arrays and objects all get the type "object".
    QJsonObject remote{{QStringLiteral("type"), value.isString() ? QStringLiteral("string")
                                               : value.isDouble() ? QStringLiteral("number")
                                               : value.isBool()   ? QStringLiteral("boolean")
                                                                  : QStringLiteral("object")}};
    remote.insert(QStringLiteral("value"), value);
    return ok(QJsonObject{{QStringLiteral("result"), remote}});
}

DevToolsReply DevToolsReply::thrown(std::optional<QString> description)
{
    QJsonObject exception{{QStringLiteral("type"), QStringLiteral("object")}};
    if (description)
        exception.insert(QStringLiteral("description"), *description);
    // In the protocol a script that throws is still a successful command: the reply has no
    // "error", and the client must look for exceptionDetails.
    return ok(QJsonObject{{QStringLiteral("result"), exception},
                          {QStringLiteral("exceptionDetails"),
                           QJsonObject{{QStringLiteral("text"), QStringLiteral("Uncaught")},
                                       {QStringLiteral("exception"), exception}}}});
}

DevToolsReply DevToolsReply::silence()
{
    DevToolsReply r;
    // onFrame() then sends nothing, which leaves the client to its own timeout.
    r.silent = true;
    return r;
}

DevToolsReply DevToolsReply::dropped()
{
    DevToolsReply r;
    r.drop = true;
    return r;
}

DevToolsStandin::DevToolsStandin(QObject *parent)
    : QObject(parent), m_ws(QStringLiteral("devtools-standin"), QWebSocketServer::NonSecureMode),
      m_browserPath(QStringLiteral("/devtools/browser/") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    // m_ws completes the handshake on the socket it is given and then signals newConnection, which
    // brings the connection to onSocket().
    m_http.onUpgrade([this](QTcpSocket *socket, const StandinRequest &) { m_ws.handleConnection(socket); });
    connect(&m_ws, &QWebSocketServer::newConnection, this, &DevToolsStandin::onSocket);
    m_http.route(QStringLiteral("GET /json/version"), [this](const StandinRequest &) {
        return StandinReply::json(QJsonObject{
            {QStringLiteral("Browser"), QStringLiteral("Standin/1.0")},
            {QStringLiteral("Protocol-Version"), QStringLiteral("1.3")},
            {QStringLiteral("webSocketDebuggerUrl"),
             QStringLiteral("ws://127.0.0.1:%1%2").arg(port()).arg(m_browserPath)}});
    });
    m_http.route(QStringLiteral("GET /json/list"), [this](const StandinRequest &) { return StandinReply::json(m_targets); });
    m_http.route(QStringLiteral("PUT /json/new"), [this](const StandinRequest &request) {
        const QString url = QUrl::fromPercentEncoding(request.rawTarget.mid(request.rawTarget.indexOf('?') + 1));
        const QString id = QStringLiteral("NEW%1").arg(++m_created);
        addPage(id, url);
        // addPage() appends, so the last target is the new one.
        return StandinReply::json(m_targets.last());
    });
    m_http.route(QStringLiteral("GET /json/close/*"), [this](const StandinRequest &request) {
        const QString id = request.path.mid(QStringLiteral("/json/close/").size());
        for (const QJsonValue &t : std::as_const(m_targets))
            if (t.toObject().value(u"id").toString() == id) {
                // Must be followed by the return: removePage() changes the list this loop is
                // walking through.
                removePage(id);
                return StandinReply::raw("Target is closing", 200, "text/plain");
            }
        return StandinReply::raw("No such target id: " + id.toUtf8(), 404, "text/plain");
    });
}

DevToolsStandin::~DevToolsStandin()
{
    for (const auto &socket : std::as_const(m_sockets))
        if (socket)
            socket->abort();
}

QString DevToolsStandin::pageSocketUrl(const QString &id) const
{
    return QStringLiteral("ws://127.0.0.1:%1/devtools/page/%2").arg(port()).arg(id);
}

void DevToolsStandin::addPage(const QString &id, const QString &url, const QString &type, std::optional<QString> socketUrl)
{
    // Without socketUrl the page gets its address on this server. A given one is listed as it is,
    // even if empty.
    m_targets.append(QJsonObject{{QStringLiteral("id"), id},
                                 {QStringLiteral("type"), type},
                                 {QStringLiteral("url"), url},
                                 {QStringLiteral("title"), url},
                                 {QStringLiteral("webSocketDebuggerUrl"), socketUrl.value_or(pageSocketUrl(id))}});
}

void DevToolsStandin::removePage(const QString &id)
{
    for (int i = 0; i < m_targets.size(); ++i)
        if (m_targets[i].toObject().value(u"id").toString() == id) {
            m_targets.removeAt(i);
            break;
        }
    // The slash in front makes the whole last part of the path count: for the ID "1",
    // /devtools/page/1 is closed and /devtools/page/11 is not.
    for (const auto &socket : std::as_const(m_sockets))
        if (socket && socket->requestUrl().path().endsWith(u'/' + id))
            socket->close();
}

void DevToolsStandin::writePortFile(const QString &profileDir, std::optional<QByteArray> content) const
{
    QDir().mkpath(profileDir);
    QFile file(QDir(profileDir).filePath(QStringLiteral("DevToolsActivePort")));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // Chromium's own layout for this file: the port on the first line, the browser socket's path
    // on the second. Given content replaces all of it, so a test can leave an empty or broken
    // file.
    file.write(content.value_or(QByteArray::number(port()) + '\n' + m_browserPath.toUtf8()));
}

// Replies for one method queue up; each is used once, in the order added.
void DevToolsStandin::answer(const QString &method, const DevToolsReply &reply) { m_answers[method].append(reply); }

void DevToolsStandin::sendEvent(const QString &method, const QJsonValue &params)
{
    QJsonObject frame{{QStringLiteral("method"), method}};
    // Undefined leaves params out, while a null value is sent as null. The event goes to the open
    // sockets whatever their target.
    if (!params.isUndefined())
        frame.insert(QStringLiteral("params"), params);
    const QString text = QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
    for (const auto &socket : std::as_const(m_sockets))
        if (socket)
            socket->sendTextMessage(text);
}

void DevToolsStandin::dropAll()
{
    for (const auto &socket : std::as_const(m_sockets))
        if (socket)
            socket->close(QWebSocketProtocol::CloseCodeGoingAway);
}

QList<DevToolsFrame> DevToolsStandin::frames(const QString &method) const
{
    QList<DevToolsFrame> out;
    for (const DevToolsFrame &f : m_frames)
        if (f.method() == method)
            out.append(f);
    return out;
}

QList<StandinRequest> DevToolsStandin::handshakes() const
{
    QList<StandinRequest> out;
    // Upgrade requests pass through the HTTP server, so its request log has them. The header's
    // value is compared without regard to case.
    for (const StandinRequest &r : m_http.requests())
        if (r.header("upgrade").toLower() == "websocket")
            out.append(r);
    return out;
}

int DevToolsStandin::openSockets() const
{
    int n = 0;
    for (const auto &socket : m_sockets)
        n += socket && socket->state() == QAbstractSocket::ConnectedState;
    return n;
}

void DevToolsStandin::onSocket()
{
    // Takes connections until none is pending, as several may be waiting by the time the slot
    // runs.
    while (QWebSocket *socket = m_ws.nextPendingConnection()) {
        socket->setParent(this);
        m_sockets.append(socket);
        // "/devtools/page/NEW1" gives "NEW1"; on the browser's socket it is the UUID from
        // m_browserPath.
        const QString target = socket->requestUrl().path().section(u'/', -1);
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket, target](const QString &text) { onFrame(socket, target, text); });
        // Deferred, because the socket is still inside its own signal at this point.
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    }
}

DevToolsReply DevToolsStandin::replyFor(const DevToolsFrame &frame)
{
    // A responder that returns nothing leaves the frame to the scripted replies.
    if (m_responder)
        if (std::optional<DevToolsReply> reply = m_responder(frame))
            return *reply;
    auto scripted = m_answers.find(frame.method());
    // Once its queue is used up, a method falls back to the default.
    if (scripted != m_answers.end() && !scripted->isEmpty())
        return scripted->takeFirst();
    // An evaluation needs a remote object in its result even when there is no value; an empty
    // result is enough for other methods.
    if (frame.method() == u"Runtime.evaluate")
        return DevToolsReply::ok(QJsonObject{{QStringLiteral("result"), QJsonObject{{QStringLiteral("type"), QStringLiteral("undefined")}}}});
    return DevToolsReply::ok();
}

void DevToolsStandin::onFrame(QWebSocket *socket, const QString &target, const QString &text)
{
    DevToolsFrame frame{target, QJsonDocument::fromJson(text.toUtf8()).object()};
    m_frames.append(frame);
    // Comes before the reply is chosen, so a directly connected slot can still call answer() for
    // this very frame.
    emit frameReceived(frame);
    const DevToolsReply reply = replyFor(frame);
    if (reply.silent)
        return;
    // The socket may disconnect and be deleted during a delay; the guard is then null and the
    // reply is dropped.
    QPointer guard(socket);
    const int id = frame.id();
    // The first match wins: drop, then malformed, then error. A bare reply carries the ID alone,
    // with neither result nor error.
    auto send = [guard, reply, id] {
        if (!guard)
            return;
        if (reply.drop) {
            guard->close(QWebSocketProtocol::CloseCodeGoingAway);
            return;
        }
        if (reply.malformed) {
            guard->sendTextMessage(QStringLiteral("{not json"));
            return;
        }
        QJsonObject out{{QStringLiteral("id"), id}};
        if (reply.error)
            out.insert(QStringLiteral("error"), *reply.error);
        else if (!reply.bare)
            out.insert(QStringLiteral("result"), reply.result);
        guard->sendTextMessage(QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact)));
    };
    // Without a delay the reply leaves before the next frame is handled. A delayed one can be
    // overtaken by later replies, so the client has to match them by ID.
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, this, send);
    else
        send();
}

} // namespace hv::test
