#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QUrl>
#include <memory>

namespace hv {
class ChromeUploadSession;
}

namespace hv::test {

// A headless Chromium for probing stand-in pages from tests, driven through the release browser
// session itself: launched by it with the host-mapping wrapper under a profile of its own, attached
// to one page, each call waited for on the event loop. Ended by Browser.close, then by its pid.
class ChromiumProbe : public QObject
{
    Q_OBJECT
public:
    ChromiumProbe();
    ~ChromiumProbe() override;

    // Starts Chromium and attaches to its first page; false (with the reason in error()) when it cannot.
    bool start();
    QString error() const { return m_error; }
    quint16 devToolsPort() const;
    qint64 pid() const;
    ChromeUploadSession &session() { return *m_session; }

    // One DevTools command on the attached page: {"result": …} or {"error": {"message": …}}.
    QJsonObject command(const QString &method, const QJsonObject &params = {}, int timeoutMs = 30000);
    // The session's evaluation (by value, promises awaited, as a user gesture). An exception or a
    // failed call gives an object {"exception": description}.
    QJsonValue evaluate(const QString &expression, int timeoutMs = 30000);
    // Evaluates until the expression is true (a boolean) or the time is up.
    bool waitFor(const QString &expression, int timeoutMs = 15000);
    // Any address, the look-alike and e-sign hosts included; waits for the load event.
    bool navigate(const QUrl &url, int timeoutMs = 30000);
    void click(double x, double y);
    // The centre of the first element matching the selector after scrolling it into view, or a null point.
    QPointF centre(const QString &selector);
    bool clickSelector(const QString &selector);

    QJsonArray targets(); // /json/list, pages only
    QString attachedTarget() const;

    QList<QJsonObject> events(const QString &method) const;
    void clearEvents() { m_events.clear(); }
    bool waitForEvent(const QString &method, int timeoutMs = 15000);

    bool screenshot(const QString &path);

private:
    std::unique_ptr<ChromeUploadSession> m_session;
    QString m_profile;
    QString m_error;
    QList<QJsonObject> m_events;
};

} // namespace hv::test
