#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebSocket>

namespace hv::test {

// A small headless Chromium driven over DevTools, for probing stand-in pages from tests: it maps the
// stand-in hosts to 127.0.0.1, attaches to one page at a time and waits on the event loop.
class ChromiumProbe : public QObject
{
    Q_OBJECT
public:
    ChromiumProbe();
    ~ChromiumProbe() override;

    // Starts Chromium and attaches to its first page; false (with the reason in error()) when it cannot.
    bool start();
    QString error() const { return m_error; }
    quint16 devToolsPort() const { return m_port; }
    qint64 pid() const { return m_process.processId(); }

    QJsonObject command(const QString &method, const QJsonObject &params = {}, int timeoutMs = 30000);
    // Runtime.evaluate by value, promises awaited, as a user gesture. An exception gives an object
    // {"exception": description}.
    QJsonValue evaluate(const QString &expression, int timeoutMs = 30000);
    // Evaluates until the expression is true (a boolean) or the time is up.
    bool waitFor(const QString &expression, int timeoutMs = 15000);
    bool navigate(const QUrl &url, int timeoutMs = 30000);
    void click(double x, double y);
    // The centre of the first element matching the selector after scrolling it into view, or a null point.
    QPointF centre(const QString &selector);
    bool clickSelector(const QString &selector);

    QJsonArray targets() const; // /json/list, pages only
    bool attach(const QString &targetID);
    QString attachedTarget() const { return m_target; }

    QList<QJsonObject> events(const QString &method) const;
    void clearEvents() { m_events.clear(); }
    bool waitForEvent(const QString &method, int timeoutMs = 15000);

    bool screenshot(const QString &path);

private:
    void onMessage(const QString &text);

    QTemporaryDir m_profile;
    QProcess m_process;
    QWebSocket m_socket;
    quint16 m_port = 0;
    QString m_target;
    QString m_error;
    int m_nextID = 0;
    QHash<int, QJsonObject> m_replies;
    QList<QJsonObject> m_events;
};

} // namespace hv::test
