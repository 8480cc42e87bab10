#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>
#include <functional>

namespace hv::test {

// One request as the peer received it.
struct StandinRequest
{
    QByteArray method;
    QString path;      // decoded path, without the query
    QUrlQuery query;
    QByteArray rawTarget;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    QString key() const { return QString::fromLatin1(method) + u' ' + path; }
};

// One scripted answer.
struct StandinReply
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0;
    bool drop = false; // close the connection without answering
    qint64 announcedLength = -1; // the Content-Length sent, when not the body's size (larger: the answer is cut short)
    int times = 1;     // how many requests this scripted answer serves

    static StandinReply json(const QJsonValue &value, int status = 200);
    static StandinReply raw(QByteArray body, int status = 200, QByteArray contentType = "application/json");
    // Qt's HTTP client reconnects and resends after a drop, so a drop serves a few requests.
    static StandinReply dropped(int times = 3);
};

// A small HTTP/1.1 peer on 127.0.0.1 (or another loopback address) with a free port. Every request is logged; answers come from
// per-request scripts (consumed in order) and then from the route handlers.
class StandinServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<StandinReply(const StandinRequest &)>;

    explicit StandinServer(QObject *parent = nullptr);
    // On another loopback address (127.0.0.2, say): a second host for origin checks.
    explicit StandinServer(const QHostAddress &address, QObject *parent = nullptr);
    ~StandinServer() override;

    quint16 port() const { return m_server.serverPort(); }
    QUrl baseUrl() const;

    // "POST /v1/generations": exact method and path. A path ending in "*" matches by prefix.
    void route(const QString &key, Handler handler);
    // Queues answers for the next requests of this key; they win over the route.
    void script(const QString &key, const StandinReply &reply);
    void clearScripts();
    // Hands a WebSocket upgrade request's connection, unread, to handler (the request is logged).
    using UpgradeHandler = std::function<void(QTcpSocket *, const StandinRequest &)>;
    void onUpgrade(UpgradeHandler handler) { m_upgrade = std::move(handler); }

    const QList<StandinRequest> &requests() const { return m_requests; }
    QList<StandinRequest> received(const QString &key) const;
    void clearLog() { m_requests.clear(); }
    int inFlight() const { return m_inFlight; }
    int maxInFlight() const { return m_maxInFlight; }

    // A request whose declared body is larger is answered 413 and its connection closed before the
    // body is read. Negative: no limit.
    void setMaxBodyBytes(qint64 bytes) { m_maxBodyBytes = bytes; }
    // Logged bodies are cut to this many bytes, so a long run that receives files keeps no copies.
    void setLoggedBodyLimit(qsizetype bytes) { m_loggedBodyLimit = bytes; }

signals:
    void requestReceived(const hv::test::StandinRequest &request);

private:
    void onConnection();
    void handle(QTcpSocket *socket, const StandinRequest &request);
    StandinReply answerFor(const StandinRequest &request);
    static StandinRequest parseHead(const QByteArray &head);

    QTcpServer m_server;
    UpgradeHandler m_upgrade;
    QList<QPair<QString, Handler>> m_routes;
    QHash<QString, QList<StandinReply>> m_scripts;
    QList<StandinRequest> m_requests;
    int m_inFlight = 0;
    int m_maxInFlight = 0;
    qint64 m_maxBodyBytes = -1;
    qsizetype m_loggedBodyLimit = -1;
};

} // namespace hv::test
