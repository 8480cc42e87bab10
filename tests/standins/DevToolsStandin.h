#pragma once

#include "StandinServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWebSocketServer>
#include <functional>
#include <optional>

class QWebSocket;

namespace hv::test {

// How the stand-in answers one command.
struct DevToolsReply
{
    QJsonObject result;
    std::optional<QJsonObject> error; // sent as "error" instead of "result"
    bool silent = false;              // never answers
    bool drop = false;                // closes the socket instead of answering
    bool malformed = false;           // answers with a frame that is not JSON
    bool bare = false;                // answers with {"id"} only: neither result nor error
    int delayMs = 0;

    static DevToolsReply ok(QJsonObject result = {});
    static DevToolsReply failed(std::optional<QString> message);
    // A Runtime.evaluate result by value.
    static DevToolsReply value(const QJsonValue &value);
    static DevToolsReply thrown(std::optional<QString> description);
    static DevToolsReply silence();
    static DevToolsReply dropped();
};

// One command frame as received.
struct DevToolsFrame
{
    QString target; // page id of the socket it came on
    QJsonObject raw;
    int id() const { return raw.value(u"id").toInt(-1); }
    QString method() const { return raw.value(u"method").toString(); }
    QJsonObject params() const { return raw.value(u"params").toObject(); }
};

// A DevTools peer on 127.0.0.1: the /json endpoints over HTTP and page WebSockets on the same port,
// a port file writer, scripted answers by method, events, and dropped connections. Logs every
// handshake and frame.
class DevToolsStandin : public QObject
{
    Q_OBJECT
public:
    explicit DevToolsStandin(QObject *parent = nullptr);
    ~DevToolsStandin() override;

    quint16 port() const { return m_http.port(); }
    QString browserPath() const { return m_browserPath; }
    StandinServer &http() { return m_http; }

    QString pageSocketUrl(const QString &id) const;
    // A target listed by /json/list; its socket URL is the stand-in's own unless given.
    void addPage(const QString &id, const QString &url, const QString &type = QStringLiteral("page"),
                 std::optional<QString> socketUrl = std::nullopt);
    void removePage(const QString &id);
    QJsonArray targets() const { return m_targets; }

    // "DevToolsActivePort" in the profile folder: port and browser path unless given.
    void writePortFile(const QString &profileDir, std::optional<QByteArray> content = std::nullopt) const;

    void answer(const QString &method, const DevToolsReply &reply);
    // Asked first for every command; nullopt leaves it to the scripted answers.
    using Responder = std::function<std::optional<DevToolsReply>(const DevToolsFrame &)>;
    void respond(Responder responder) { m_responder = std::move(responder); }
    void sendEvent(const QString &method, const QJsonValue &params);
    // Closes every open page socket, as a closed tab or a quit browser does.
    void dropAll();

    const QList<DevToolsFrame> &frames() const { return m_frames; }
    QList<DevToolsFrame> frames(const QString &method) const;
    QList<StandinRequest> handshakes() const;
    int openSockets() const;

signals:
    void frameReceived(const hv::test::DevToolsFrame &frame);

private:
    void onSocket();
    void onFrame(QWebSocket *socket, const QString &target, const QString &text);
    DevToolsReply replyFor(const DevToolsFrame &frame);

    StandinServer m_http;
    QWebSocketServer m_ws;
    QString m_browserPath;
    QJsonArray m_targets;
    QHash<QString, QList<DevToolsReply>> m_answers;
    Responder m_responder;
    QList<DevToolsFrame> m_frames;
    QList<QPointer<QWebSocket>> m_sockets;
    int m_created = 0;
};

} // namespace hv::test
