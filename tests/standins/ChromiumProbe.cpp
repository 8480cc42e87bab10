#include "ChromiumProbe.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointF>
#include <QStandardPaths>
#include <QThread>
#include <unistd.h>

namespace hv::test {

namespace {

void spin(int ms = 10) { QCoreApplication::processEvents(QEventLoop::AllEvents, ms); }

QByteArray httpGet(const QUrl &url)
{
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    request.setTransferTimeout(5000);
    QNetworkReply *reply = nam.get(request);
    QDeadlineTimer deadline(6000);
    while (!reply->isFinished() && !deadline.hasExpired())
        spin(20);
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

} // namespace

ChromiumProbe::ChromiumProbe()
{
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &ChromiumProbe::onMessage);
}

ChromiumProbe::~ChromiumProbe()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    if (m_port) {
        // Browser.close on the page socket quits the whole browser.
        m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("id"), ++m_nextID},
                                                    {QStringLiteral("method"), QStringLiteral("Browser.close")}}).toJson(QJsonDocument::Compact)));
        m_socket.flush();
    }
    if (!m_process.waitForFinished(8000)) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool ChromiumProbe::start()
{
    QString program = qEnvironmentVariable("HV_CHROMIUM");
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (program.isEmpty()) {
        m_error = QStringLiteral("chromium not found");
        return false;
    }
    QStringList args{QStringLiteral("--headless=new"), QStringLiteral("--remote-debugging-port=0"),
                     QStringLiteral("--user-data-dir=") + m_profile.path(), QStringLiteral("--no-first-run"),
                     QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
                     QStringLiteral("--disable-sync"), QStringLiteral("--disable-gpu"), QStringLiteral("--window-size=1280,900"),
                     QStringLiteral("--host-resolver-rules=MAP fanqie.test 127.0.0.1,MAP www.fanqie.test 127.0.0.1,"
                                    "MAP esign.test 127.0.0.1,MAP www.esign.test 127.0.0.1,"
                                    "MAP other.test 127.0.0.1,MAP www.other.test 127.0.0.1"),
                     QStringLiteral("about:blank")};
    if (geteuid() == 0)
        args.prepend(QStringLiteral("--no-sandbox"));
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start(program, args);
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("chromium did not start");
        return false;
    }
    QFile portFile(m_profile.filePath(QStringLiteral("DevToolsActivePort")));
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        if (portFile.open(QIODevice::ReadOnly)) {
            m_port = portFile.readLine().trimmed().toUShort();
            portFile.close();
            if (m_port)
                break;
        }
        spin(50);
    }
    if (!m_port) {
        m_error = QStringLiteral("no DevTools port");
        return false;
    }
    while (!deadline.hasExpired()) {
        const QJsonArray pages = targets();
        if (!pages.isEmpty())
            return attach(pages.first()[u"id"].toString());
        spin(50);
    }
    m_error = QStringLiteral("no page target");
    return false;
}

QJsonArray ChromiumProbe::targets() const
{
    QJsonArray pages;
    const QJsonArray all = QJsonDocument::fromJson(httpGet(QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(m_port)))).array();
    for (const QJsonValue &t : all)
        if (t[u"type"].toString() == u"page")
            pages.append(t);
    return pages;
}

bool ChromiumProbe::attach(const QString &targetID)
{
    m_socket.close();
    m_replies.clear();
    m_events.clear();
    m_target = targetID;
    m_socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/devtools/page/%2").arg(m_port).arg(targetID)));
    QDeadlineTimer deadline(10000);
    while (m_socket.state() != QAbstractSocket::ConnectedState && !deadline.hasExpired())
        spin(20);
    if (m_socket.state() != QAbstractSocket::ConnectedState) {
        m_error = QStringLiteral("page socket did not open");
        return false;
    }
    command(QStringLiteral("Page.enable"));
    command(QStringLiteral("Runtime.enable"));
    return true;
}

void ChromiumProbe::onMessage(const QString &text)
{
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    if (message.contains(u"id"))
        m_replies.insert(message[u"id"].toInt(), message);
    else
        m_events.append(message);
}

QJsonObject ChromiumProbe::command(const QString &method, const QJsonObject &params, int timeoutMs)
{
    const int id = ++m_nextID;
    m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("id"), id},
        {QStringLiteral("method"), method}, {QStringLiteral("params"), params}}).toJson(QJsonDocument::Compact)));
    QDeadlineTimer deadline(timeoutMs);
    while (!m_replies.contains(id) && !deadline.hasExpired() && m_socket.state() == QAbstractSocket::ConnectedState)
        spin(10);
    return m_replies.take(id);
}

QJsonValue ChromiumProbe::evaluate(const QString &expression, int timeoutMs)
{
    const QJsonObject reply = command(QStringLiteral("Runtime.evaluate"),
        QJsonObject{{QStringLiteral("expression"), expression}, {QStringLiteral("returnByValue"), true},
                    {QStringLiteral("awaitPromise"), true}, {QStringLiteral("userGesture"), true}}, timeoutMs);
    const QJsonObject result = reply[u"result"].toObject();
    if (result.contains(u"exceptionDetails"))
        return QJsonObject{{QStringLiteral("exception"),
                            result[u"exceptionDetails"][u"exception"][u"description"].toString(result[u"exceptionDetails"][u"text"].toString())}};
    if (reply.contains(u"error"))
        return QJsonObject{{QStringLiteral("exception"), reply[u"error"][u"message"].toString()}};
    return result[u"result"][u"value"];
}

bool ChromiumProbe::waitFor(const QString &expression, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (evaluate(expression, 5000).toBool(false))
            return true;
        spin(50);
    }
    return false;
}

bool ChromiumProbe::navigate(const QUrl &url, int timeoutMs)
{
    m_events.clear();
    command(QStringLiteral("Page.bringToFront"));
    command(QStringLiteral("Page.navigate"), QJsonObject{{QStringLiteral("url"), url.toString()}});
    return waitForEvent(QStringLiteral("Page.loadEventFired"), timeoutMs);
}

void ChromiumProbe::click(double x, double y)
{
    for (const char *type : {"mousePressed", "mouseReleased"})
        command(QStringLiteral("Input.dispatchMouseEvent"),
                QJsonObject{{QStringLiteral("type"), QString::fromLatin1(type)}, {QStringLiteral("x"), x}, {QStringLiteral("y"), y},
                            {QStringLiteral("button"), QStringLiteral("left")}, {QStringLiteral("clickCount"), 1}});
}

QPointF ChromiumProbe::centre(const QString &selector)
{
    const QJsonValue point = evaluate(QStringLiteral("(s => { const e = document.querySelector(s); if (!e) return null;"
        " e.scrollIntoView({block:'center', inline:'center', behavior:'instant'}); const r = e.getBoundingClientRect();"
        " return {x: r.left + r.width / 2, y: r.top + r.height / 2}; })(%1)")
        .arg(QString::fromUtf8(QJsonDocument(QJsonArray{selector}).toJson(QJsonDocument::Compact).mid(1).chopped(1))));
    if (!point.isObject())
        return {};
    return QPointF(point[u"x"].toDouble(), point[u"y"].toDouble());
}

bool ChromiumProbe::clickSelector(const QString &selector)
{
    const QPointF point = centre(selector);
    if (point.isNull())
        return false;
    click(point.x(), point.y());
    return true;
}

QList<QJsonObject> ChromiumProbe::events(const QString &method) const
{
    QList<QJsonObject> out;
    for (const QJsonObject &event : m_events)
        if (event[u"method"].toString() == method)
            out.append(event);
    return out;
}

bool ChromiumProbe::waitForEvent(const QString &method, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (events(method).isEmpty() && !deadline.hasExpired())
        spin(20);
    return !events(method).isEmpty();
}

bool ChromiumProbe::screenshot(const QString &path)
{
    // A page behind another window draws no frames in headless mode.
    command(QStringLiteral("Page.bringToFront"));
    const QJsonObject reply = command(QStringLiteral("Page.captureScreenshot"), QJsonObject{{QStringLiteral("format"), QStringLiteral("png")}}, 60000);
    const QByteArray png = QByteArray::fromBase64(reply[u"result"][u"data"].toString().toLatin1());
    QFile file(path);
    return !png.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(png) == png.size();
}

} // namespace hv::test
