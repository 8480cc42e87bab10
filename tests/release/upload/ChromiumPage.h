/*
 * Starts a Chromium process on a fresh profile, reads the DevTools port it writes there, asks its
 * HTTP endpoint for the page's WebSocket address and exchanges JSON commands over that socket.
 * start() must have returned true before command(), evaluate() or load() can get answers; load()
 * builds on value(), value() on evaluate() and evaluate() on command(). Waiting runs the event
 * loop of the calling thread, so other objects of that thread keep working while a call waits.
 */
#pragma once

// A bare headless Chromium page driven over DevTools, for proving page scripts against small pages
// served by the test itself. Synchronous on purpose: each call waits for its reply on the event loop.

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include "StandinServer.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>
#include <unistd.h>

namespace hv::test {

// Serves one page, whose HTML a test sets, at every path of 127.0.0.1:<port>.
class PageServer
{
public:
    PageServer()
    {
        // The handler holds this and reads m_html at each request, so a later setHtml() shows from
        // the next request on without a new route.
        m_server.route(QStringLiteral("GET /*"), [this](const StandinRequest &) {
            return StandinReply::raw(m_html.toUtf8(), 200, "text/html; charset=utf-8");
        });
    }
    void setHtml(const QString &html) { m_html = html; }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.port()).arg(path); }

private:
    StandinServer m_server;
    QString m_html;
};

class ChromiumPage
{
public:
    struct Result
    {
        // Undefined when the reply carries no value: after a timeout, or when the expression
        // itself gives JavaScript undefined.
        QJsonValue value;
        QString exception; // the page's exception description, empty when none
    };

    // Goes through four stages, each with its own limit: process start, port file, target list,
    // socket. It returns false when a stage brings no usable result.
    bool start()
    {
        // Port 0 lets Chromium choose a free port, so runs side by side do not collide; the number
        // is read back from the profile directory below.
        QStringList args{QStringLiteral("--headless=new"), QStringLiteral("--remote-debugging-port=0"),
                         QStringLiteral("--user-data-dir=") + m_profile.path(), QStringLiteral("--no-first-run"),
                         QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
                         QStringLiteral("--disable-sync"), QStringLiteral("--disable-gpu"),
                         QStringLiteral("--window-size=1280,900"), QStringLiteral("about:blank")};
        // Chromium refuses to run as root with its sandbox on, as in many containers.
        if (geteuid() == 0)
            args.prepend(QStringLiteral("--no-sandbox"));
        m_process.setProgram(QStringLiteral("chromium"));
        m_process.setArguments(args);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start();
        if (!m_process.waitForStarted(30000))
            return false;
        const QString portFile = m_profile.path() + QStringLiteral("/DevToolsActivePort");
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            QFile f(portFile);
            if (f.open(QIODevice::ReadOnly)) {
                const QList<QByteArray> lines = f.readAll().split('\n');
                // The file may be seen while it is being written. Two parts after the split mean
                // the newline behind the port is there, so a cut-off number such as 41 of 41873 is
                // not taken for the port.
                if (lines.size() >= 2 && lines[0].toInt() > 0) {
                    m_port = lines[0].toInt();
                    break;
                }
            }
            QTest::qWait(50);
        }
        if (m_port == 0)
            return false;
        const QJsonArray targets = QJsonDocument::fromJson(httpGet(QStringLiteral("/json/list"))).array();
        QString socketURL;
        for (const QJsonValue &t : targets)
            if (t[QStringLiteral("type")].toString() == QStringLiteral("page")) {
                socketURL = t[QStringLiteral("webSocketDebuggerUrl")].toString();
                break;
            }
        if (socketURL.isEmpty())
            return false;
        // Only replies carry an id; DevTools events have none and are dropped here. The handler is
        // connected before the socket opens, so no message can precede it.
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
            const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
            if (o.contains(QStringLiteral("id")))
                m_replies.insert(o[QStringLiteral("id")].toInt(), o);
        });
        m_socket.open(QUrl(socketURL));
        QDeadlineTimer open(30000);
        while (m_socket.state() != QAbstractSocket::ConnectedState && !open.hasExpired())
            QTest::qWait(20);
        return m_socket.state() == QAbstractSocket::ConnectedState;
    }

    ~ChromiumPage()
    {
        if (m_socket.state() == QAbstractSocket::ConnectedState) {
            // Asks for an orderly exit with a short limit. Without a connected socket nothing is
            // asked, and a running process is killed after the ten seconds below.
            command(QStringLiteral("Browser.close"), {}, 5000);
            m_socket.close();
        }
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QJsonObject command(const QString &method, const QJsonObject &params, int timeoutMs = 120000)
    {
        // Ids are not reused, so a reply that comes after its command timed out cannot answer a
        // later one.
        const int id = ++m_sequence;
        const QJsonObject frame{{QStringLiteral("id"), id}, {QStringLiteral("method"), method}, {QStringLiteral("params"), params}};
        m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
        QDeadlineTimer deadline(timeoutMs);
        while (!m_replies.contains(id) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // On a timeout this is an empty object, which evaluate() turns into an undefined value
        // with no exception.
        return m_replies.take(id);
    }

    Result evaluate(const QString &expression, int timeoutMs = 120000)
    {
        // The value comes back as JSON instead of an object handle, a promise is answered with
        // what it resolves to, and the script runs as if a user had acted.
        const QJsonObject reply = command(QStringLiteral("Runtime.evaluate"),
                                          {{QStringLiteral("expression"), expression},
                                           {QStringLiteral("returnByValue"), true},
                                           {QStringLiteral("awaitPromise"), true},
                                           {QStringLiteral("userGesture"), true}},
                                          timeoutMs);
        const QJsonObject result = reply[QStringLiteral("result")].toObject();
        Result r;
        if (result.contains(QStringLiteral("exceptionDetails"))) {
            r.exception = result[QStringLiteral("exceptionDetails")][QStringLiteral("exception")][QStringLiteral("description")].toString();
            if (r.exception.isEmpty())
                r.exception = QStringLiteral("exception");
        }
        r.value = result[QStringLiteral("result")][QStringLiteral("value")];
        return r;
    }

    QJsonValue value(const QString &expression) { return evaluate(expression).value; }

    // Loads url in the page and waits until its document has loaded.
    bool load(const QString &url)
    {
        command(QStringLiteral("Page.navigate"), {{QStringLiteral("url"), url}});
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            const QJsonValue v = value(QStringLiteral("location.href + ' ' + document.readyState"));
            if (v.toString() == url + QStringLiteral(" complete"))
                return true;
            QTest::qWait(30);
        }
        return false;
    }

private:
    // Used before the socket exists. An empty or cut-off body parses to an empty array, so start()
    // then finds no page and returns false.
    QByteArray httpGet(const QString &path)
    {
        QNetworkAccessManager nam;
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path)));
        QNetworkReply *reply = nam.get(request);
        QDeadlineTimer deadline(30000);
        while (!reply->isFinished() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const QByteArray body = reply->readAll();
        delete reply;
        return body;
    }

    // Declared before the process, so it is destroyed after it and the directory outlives the
    // QProcess that uses it.
    QTemporaryDir m_profile;
    QProcess m_process;
    QWebSocket m_socket;
    QHash<int, QJsonObject> m_replies;
    int m_sequence = 0;
    int m_port = 0;
};

} // namespace hv::test
