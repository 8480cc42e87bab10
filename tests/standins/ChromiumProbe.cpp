/*
 * Drives a headless Chromium from a test through ChromeUploadSession and turns its asynchronous
 * calls into blocking ones that keep the event loop running. start() attaches and enables the Page
 * domain; after that command() and evaluate() wait for their replies, and navigate(), click(),
 * centre() and screenshot() are built on those two. Events the session reports meanwhile collect
 * in m_events, which navigate() and waitForEvent() poll. Failures come back as values: an error
 * object, false, an empty list or a null point.
 */
#include "ChromiumProbe.h"

#include "TestSupport.h"
#include "release/browser/ChromeUploadSession.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QUuid>
#include <csignal>

namespace hv::test {

namespace {

// Handles pending events so that replies and events can arrive while a loop polls. processEvents()
// returns early once nothing is pending, so ms is an upper bound and not a pause.
void spin(int ms = 10) { QCoreApplication::processEvents(QEventLoop::AllEvents, ms); }

// The session launches from its site's upload address; port 1 is one Chromium never loads, so the
// start-up tab stays an error page until a test navigates.
ReleaseSite probeSite()
{
    ReleaseSite site;
    site.scheme = QStringLiteral("http");
    site.host = QStringLiteral("fanqie.test");
    site.port = 1;
    site.esignHost = QStringLiteral("esign.test");
    return site;
}

} // namespace

ChromiumProbe::ChromiumProbe()
{
    // The demo run's variable, so a test needs no setting: the wrapper maps the stand-in hosts.
    if (qEnvironmentVariableIsEmpty("HALVORA_CHROMIUM_PATH"))
        qputenv("HALVORA_CHROMIUM_PATH", QByteArrayLiteral(HV_CHROMIUM_WRAPPER));
    // A fresh UUID as the account gives this probe its own profile. The directory is kept in
    // m_profile because the destructor removes it after the session is gone.
    const QString account = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_session = std::make_unique<ChromeUploadSession>(account, probeSite());
    m_profile = ChromeUploadSession::profileDirectory(account);
    // Events are stored in order of arrival, which navigate() relies on, and stay until navigate()
    // or clearEvents() empties the list.
    connect(m_session.get(), &ChromeUploadSession::eventReceived, this, [this](const QString &method, const QJsonObject &params) {
        m_events.append(QJsonObject{{QStringLiteral("method"), method}, {QStringLiteral("params"), params}});
    });
}

ChromiumProbe::~ChromiumProbe()
{
    // Read before the session is closed and destroyed, since the wait below still needs the pid.
    const std::optional<qint64> pid = m_session->processID();
    if (m_session->isAttached())
        await(m_session->closeBrowser(), 10000);
    m_session.reset();
    if (pid) {
        // On Linux /proc/<pid> disappears with the process. The profile is removed only after this
        // wait, or after SIGKILL once ten seconds have passed, because a running browser could
        // still write into it.
        const QString proc = QStringLiteral("/proc/%1").arg(*pid);
        QDeadlineTimer gone(10000);
        while (QFile::exists(proc) && !gone.hasExpired())
            spin(50);
        if (QFile::exists(proc))
            ::kill(pid_t(*pid), SIGKILL);
    }
    QDir(m_profile).removeRecursively();
}

bool ChromiumProbe::start()
{
    const Outcome<void> connected = await(m_session->connect(), 60000);
    // done tells whether the call finished in time, error whether it finished with a failure; the
    // two get different texts in m_error.
    if (!connected.done || connected.error) {
        m_error = connected.done ? errorOf(connected.error) : QStringLiteral("Chromium did not attach in time");
        return false;
    }
    // Chromium reports Page.frameNavigated and Page.loadEventFired only while the Page domain is
    // enabled, and navigate() waits for both.
    if (command(QStringLiteral("Page.enable")).contains(u"error")) {
        m_error = QStringLiteral("Page.enable failed");
        return false;
    }
    return true;
}

quint16 ChromiumProbe::devToolsPort() const { return quint16(m_session->port().value_or(0)); }

qint64 ChromiumProbe::pid() const { return m_session->processID().value_or(0); }

QString ChromiumProbe::attachedTarget() const { return m_session->targetID().value_or(QString()); }

QJsonObject ChromiumProbe::command(const QString &method, const QJsonObject &params, int timeoutMs)
{
    // The session gets the timeout itself and the outer wait allows 5 seconds more: with 30000 the
    // session's own error has until 35000 to arrive before "no reply" is given.
    const Outcome<QJsonObject> reply = await(m_session->command(method, params, std::chrono::milliseconds(timeoutMs)), timeoutMs + 5000);
    if (!reply.done)
        return QJsonObject{{QStringLiteral("error"), QJsonObject{{QStringLiteral("message"), QStringLiteral("no reply")}}}};
    if (reply.error)
        return QJsonObject{{QStringLiteral("error"), QJsonObject{{QStringLiteral("message"), errorOf(reply.error)}}}};
    return QJsonObject{{QStringLiteral("result"), *reply.value}};
}

QJsonValue ChromiumProbe::evaluate(const QString &expression, int timeoutMs)
{
    const Outcome<std::optional<QJsonValue>> value =
        await(m_session->evaluate(expression, std::chrono::milliseconds(timeoutMs)), timeoutMs + 5000);
    if (!value.done)
        return QJsonObject{{QStringLiteral("exception"), QStringLiteral("no reply")}};
    if (value.error)
        return QJsonObject{{QStringLiteral("exception"), errorOf(value.error)}};
    // An empty optional becomes Undefined, which waitFor() reads as false.
    return value.value->value_or(QJsonValue(QJsonValue::Undefined));
}

bool ChromiumProbe::waitFor(const QString &expression, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // toBool(false) accepts only a JSON boolean. A number, a string or the {"exception": …}
        // object counts as not yet, so an error in a half-loaded page just leads to another try;
        // an expression that yields an element needs !! in front.
        if (evaluate(expression, 5000).toBool(false))
            return true;
        spin(50);
    }
    return false;
}

// Waits for the load of this navigation's document: a late load event of the page before (the
// start-up tab's) must not count.
bool ChromiumProbe::navigate(const QUrl &url, int timeoutMs)
{
    // Emptied before the command goes out; events a test collected earlier are lost here.
    m_events.clear();
    command(QStringLiteral("Page.bringToFront"));
    const QJsonObject reply = command(QStringLiteral("Page.navigate"), QJsonObject{{QStringLiteral("url"), url.toString()}});
    // The loader ID names the document this navigation creates. If the reply holds none, the
    // navigation of any main frame is accepted below.
    const QString loader = reply[u"result"][u"loaderId"].toString();
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Each round scans the list from its start, so the flag starts over too. With load,
        // frameNavigated (our loader), load in the list, the first load is skipped and the second
        // returns true.
        bool navigated = false;
        for (const QJsonObject &event : std::as_const(m_events)) {
            const QString method = event[u"method"].toString();
            const QJsonObject frame = event[u"params"][u"frame"].toObject();
            // A frame with a parentId is an embedded one, whose navigation is not the page's.
            if (method == u"Page.frameNavigated" && !frame.contains(u"parentId")
                && (loader.isEmpty() || frame[u"loaderId"].toString() == loader))
                navigated = true;
            else if (navigated && method == u"Page.loadEventFired")
                return true;
        }
        spin(20);
    }
    return false;
}

void ChromiumProbe::click(double x, double y)
{
    // A click is a press and a release at one point, in viewport coordinates as centre() returns
    // them.
    for (const char *type : {"mousePressed", "mouseReleased"})
        command(QStringLiteral("Input.dispatchMouseEvent"),
                QJsonObject{{QStringLiteral("type"), QString::fromLatin1(type)}, {QStringLiteral("x"), x}, {QStringLiteral("y"), y},
                            {QStringLiteral("button"), QStringLiteral("left")}, {QStringLiteral("clickCount"), 1}});
}

QPointF ChromiumProbe::centre(const QString &selector)
{
    // The selector goes in as a JSON string literal, so its quotes and backslashes cannot end the
    // script's string. QJsonDocument takes no bare string, hence the one-element array: ["#a"]
    // loses its brackets and leaves "#a". The instant scroll lets the rectangle be measured at its
    // final place.
    const QJsonValue point = evaluate(QStringLiteral("(s => { const e = document.querySelector(s); if (!e) return null;"
        " e.scrollIntoView({block:'center', inline:'center', behavior:'instant'}); const r = e.getBoundingClientRect();"
        " return {x: r.left + r.width / 2, y: r.top + r.height / 2}; })(%1)")
        .arg(QString::fromUtf8(QJsonDocument(QJsonArray{selector}).toJson(QJsonDocument::Compact).mid(1).chopped(1))));
    // No match gives null, which is no object; a failed evaluation gives an object with
    // "exception". Both end as the null point.
    if (!point.isObject() || point.toObject().contains(u"exception"))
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

QJsonArray ChromiumProbe::targets()
{
    QJsonArray pages;
    // Asks the browser's endpoint and not the attached page, so other tabs are listed too. A
    // failed call looks the same as having no pages.
    const Outcome<QJsonValue> all = await(m_session->endpointJson(QStringLiteral("/json/list")), 15000);
    if (!all.done || all.error)
        return pages;
    for (const QJsonValue &t : all.value->toArray())
        if (t[u"type"].toString() == u"page")
            pages.append(t);
    return pages;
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
    // Events already collected count, so one that arrived before this call ends the wait at once;
    // call clearEvents() first to wait for a new one.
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
    // An error reply has no data, so png stays empty and the chain below stops before the file is
    // opened, leaving an existing file untouched.
    const QByteArray png = QByteArray::fromBase64(reply[u"result"][u"data"].toString().toLatin1());
    QFile file(path);
    return !png.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(png) == png.size();
}

} // namespace hv::test
