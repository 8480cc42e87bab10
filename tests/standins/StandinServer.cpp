/*
 * A small HTTP server for tests that records each request it handles and answers from scripted
 * replies first, then from routes. Bytes go from onConnection(), which cuts complete requests out
 * of a per-socket buffer, through parseHead() to handle(), which logs the request, gets the reply
 * from answerFor() and sends or holds it. With an upgrade handler set, a WebSocket handshake
 * leaves this path and the socket is handed over. Each ordinary answer closes its connection.
 */
#include "StandinServer.h"
#include "TestClock.h"

#include <memory>

#include <QJsonArray>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace hv::test {

StandinReply StandinReply::json(const QJsonValue &value, int status)
{
    StandinReply r;
    r.status = status;
    // QJsonDocument holds only an array or an object, so a bare value is wrapped in an array and
    // the brackets are cut off again: 5 becomes "[5]" and then "5".
    r.body = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
           : value.isObject() ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)
                              : QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    return r;
}

StandinReply StandinReply::raw(QByteArray body, int status, QByteArray contentType)
{
    StandinReply r;
    r.status = status;
    r.body = std::move(body);
    r.contentType = std::move(contentType);
    return r;
}

StandinReply StandinReply::dropped(int times)
{
    StandinReply r;
    r.drop = true;
    r.times = times;
    return r;
}

StandinServer::StandinServer(QObject *parent) : StandinServer(QHostAddress(QHostAddress::LocalHost), parent) {}

StandinServer::StandinServer(const QHostAddress &address, QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &StandinServer::onConnection);
    // Port 0 lets the system pick a free port, so servers can run side by side; baseUrl() reports
    // the one chosen.
    m_server.listen(address, 0);
}

StandinServer::~StandinServer() = default;

QUrl StandinServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://%1:%2").arg(m_server.serverAddress().toString()).arg(port()));
}

// New routes go to the front and the first match wins, so a test can override a route installed
// earlier.
void StandinServer::route(const QString &key, Handler handler) { m_routes.prepend({key, std::move(handler)}); }

// Replies for one key form a queue, used up in the order they were added.
void StandinServer::script(const QString &key, const StandinReply &reply) { m_scripts[key].append(reply); }

void StandinServer::clearScripts() { m_scripts.clear(); }

QList<StandinRequest> StandinServer::received(const QString &key) const
{
    QList<StandinRequest> out;
    for (const StandinRequest &r : m_requests)
        if (r.key() == key)
            out.append(r);
    return out;
}

void StandinServer::onConnection()
{
    // One signal can stand for several waiting connections, so they are taken until none is left.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Shared by both handlers: an answer sent at once may close the socket while the reading
        // handler is still running.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, [socket] { socket->deleteLater(); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            if (m_upgrade && buffer->isEmpty()) {
                // Peeking leaves the handshake in the socket, so the upgrade handler can read it
                // from the start, and an ordinary request can still be read below.
                const QByteArray head = socket->peek(16384);
                const int end = head.indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                StandinRequest request = parseHead(head.left(end));
                if (request.header("upgrade").toLower() == "websocket") {
                    // From here on the socket belongs to the upgrade handler. The second
                    // disconnect also takes away the deleteLater() set up above, so this class no
                    // longer deletes the socket when it closes.
                    QObject::disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
                    QObject::disconnect(socket, &QTcpSocket::disconnected, socket, nullptr);
                    m_requests.append(request);
                    emit requestReceived(request);
                    m_upgrade(socket, request);
                    return;
                }
            }
            buffer->append(socket->readAll());
            // One read may bring half a request or several at once; the loop handles what is
            // complete and leaves the rest in the buffer for the next read.
            for (;;) {
                const int headerEnd = buffer->indexOf("\r\n\r\n");
                if (headerEnd < 0)
                    return;
                StandinRequest request = parseHead(buffer->left(headerEnd));
                // A missing, unreadable or negative length counts as 0.
                const qint64 length = std::max<qint64>(0, request.headers.value("content-length", "0").toLongLong());
                // Decided on the announced length, before the body has arrived. Such a request is
                // neither logged nor signalled, and a negative limit turns the check off.
                if (m_maxBodyBytes >= 0 && length > m_maxBodyBytes) {
                    socket->write("HTTP/1.1 413 Standin\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                    buffer->clear();
                    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
                    return;
                }
                // The 4 is the blank line's "\r\n\r\n": with the head ending at 100 and a body of
                // 20 bytes, 124 bytes must be there.
                if (buffer->size() < headerEnd + 4 + length)
                    return;
                request.body = buffer->mid(headerEnd + 4, length);
                buffer->remove(0, headerEnd + 4 + length);
                handle(socket, request);
                // An answer sent at once has begun to close the socket, so whatever follows in the
                // buffer is dropped. While an answer is held back the socket stays connected and
                // the next request is handled.
                if (socket->state() != QAbstractSocket::ConnectedState)
                    return;
            }
        });
    }
}

namespace {
// Holds an answer back on clock time, so that a test clock can run ahead to it; a client that gave
// up and closed its connection is no longer waiting for it.
QCoro::Task<> answerLater(QPointer<StandinServer> self, QPointer<QTcpSocket> socket, std::chrono::milliseconds delay,
                          std::function<void()> send)
{
    const TestClock::HeldAnswer held;
    const CancelToken gone = CancelToken::create();
    if (socket)
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [gone] { gone.cancel(); });
    // The wait ends early when the client disconnects. The send step still runs after it, since
    // that is what lowers m_inFlight; the check on self matters because send uses the server.
    co_await hv::clock().sleep(delay, gone);
    if (self)
        send();
}
} // namespace

StandinRequest StandinServer::parseHead(const QByteArray &head)
{
    const QList<QByteArray> lines = head.split('\n');
    StandinRequest request;
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    request.method = start.value(0);
    // Kept undecoded next to the decoded path, for handlers that must tell an encoded slash from a
    // real one.
    request.rawTarget = start.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // The made-up host only completes the address so that QUrl can split it: "/files/a?x=1" gives
    // the path "/files/a" and the query x=1.
    const QUrl target = QUrl::fromEncoded("http://standin" + request.rawTarget);
    request.path = target.path();
    request.query = QUrlQuery(target);
    return request;
}

StandinReply StandinServer::answerFor(const StandinRequest &request)
{
    auto scripted = m_scripts.find(request.key());
    if (scripted != m_scripts.end() && !scripted->isEmpty()) {
        // With times at 3 the reply is returned twice while the count falls to 2 and 1, then taken
        // out on the third use. A count of 1 or less serves it once.
        if (--scripted->first().times > 0)
            return scripted->first();
        return scripted->takeFirst();
    }
    for (const auto &[key, handler] : m_routes) {
        const bool prefix = key.endsWith(u'*');
        if (prefix ? request.key().startsWith(key.chopped(1)) : request.key() == key)
            return handler(request);
    }
    return StandinReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("Not Found")}}, 404);
}

void StandinServer::handle(QTcpSocket *socket, const StandinRequest &request)
{
    m_requests.append(request);
    // Only the logged copy is shortened; the signal and the route still get the whole body. A
    // negative limit keeps bodies complete.
    if (m_loggedBodyLimit >= 0 && m_requests.last().body.size() > m_loggedBodyLimit)
        m_requests.last().body.truncate(m_loggedBodyLimit);
    emit requestReceived(request);
    const StandinReply reply = answerFor(request);
    // Counted until the answer is sent, so two answers held at the same time raise the maximum to
    // 2.
    ++m_inFlight;
    m_maxInFlight = std::max(m_maxInFlight, m_inFlight);
    QPointer<QTcpSocket> guard(socket);
    auto send = [this, guard, reply] {
        // Lowered before the check for a vanished client, or its request would count as open for
        // good.
        --m_inFlight;
        if (!guard)
            return;
        if (reply.drop) {
            // Closes without a single byte of answer, so the client sees a lost connection and not
            // an HTTP error.
            guard->abort();
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Standin\r\n";
        out += "Content-Type: " + reply.contentType + "\r\n";
        // An announced length replaces the real one: announcing 500 for a body of 100 bytes makes
        // the client see a download that breaks off.
        out += "Content-Length: " + QByteArray::number(reply.announcedLength >= 0 ? reply.announcedLength : reply.body.size()) + "\r\n";
        for (const auto &[name, value] : reply.headers)
            out += name + ": " + value + "\r\n";
        // A fresh connection per request: Qt retries a request whose reused connection drops, which would
        // hide a scripted drop.
        out += "Connection: close\r\n\r\n";
        out += reply.body;
        guard->write(out);
        // Closes only after the bytes written above have gone out, unlike abort().
        guard->disconnectFromHost();
    };
    if (reply.delayMs > 0)
        answerLater(this, guard, std::chrono::milliseconds(reply.delayMs), send);
    else
        send();
}

} // namespace hv::test
