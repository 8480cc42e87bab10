// The account's profile folder, the local DevTools endpoints, and connect(): reuse of a running
// Chromium, launch of a new one, and the choice of the page to attach to.
#include "release/browser/ChromeUploadSession.h"
#include "release/browser/PendingCommand.h"
#include "base/AppIdentity.h"
#include "base/Clock.h"
#include "base/Http.h"
#include "base/PrivateFolder.h"
#include "base/Utf8Locale.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QUuid>
#include <QWebSocket>

#include <csignal>
#include <unistd.h>

namespace hv {

using namespace std::chrono_literals;

ChromeUploadSession::ChromeUploadSession(QString accountID, ReleaseSite site, QObject *parent)
    : ChromeSession(parent), m_accountID(std::move(accountID)), m_site(std::move(site)),
      m_network(http::makeManager())
{
}

// Dropping a session leaves the connection and Chromium alone, as the account may reconnect.
ChromeUploadSession::~ChromeUploadSession()
{
    // Signals are cut first so that the socket cannot call into a half-destroyed session. Deletion
    // is left to the event loop, because this destructor may be running inside one of the socket's
    // own signals.
    if (m_socket) {
        QObject::disconnect(m_socket, nullptr, this, nullptr);
        m_socket->deleteLater();
    }
    // Commands still waiting for an answer are failed, or the coroutines behind them would never
    // resume.
    for (const auto &waiting : std::as_const(m_pending))
        waiting->fail(std::make_exception_ptr(Failure::interrupted()));
}

void ChromeUploadSession::setLaunchPolling(int attempts, std::chrono::milliseconds pause)
{
    // At least one attempt is kept, so launch always probes the browser it started, even for 0 or
    // a negative count.
    m_launchAttempts = std::max(1, attempts);
    m_launchPause = pause;
}

QString ChromeUploadSession::profileDirectory(const QString &accountID)
{
    const QUuid uuid = QUuid::fromString(accountID);
    // The id becomes a folder name, so it must be exactly a hyphenated UUID. Comparing it with the
    // parsed value printed again rejects braces, extra characters and path parts such as "../";
    // upper-case letters are accepted.
    if (uuid.isNull() || uuid.toString(QUuid::WithoutBraces) != accountID.toLower())
        throw Failure::ofMessage(QStringLiteral("发行账号编号无效"));
    const QString support = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(support).filePath(identity::productFolder + QStringLiteral("/Chrome发行账号/") + accountID);
}

namespace {
// The profile holds the account's login and its port file names a debugging port anyone local may
// use: it must be a private folder of ours.
void prepareProfile(const QString &path)
{
    const QString support = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Only Ready lets the connection go on. The other results throw before the port file is read
    // or a browser is started in that folder.
    switch (makePrivateFolder(path, QDir(support).filePath(identity::productFolder))) {
    case PrivateFolder::Ready:
        return;
    case PrivateFolder::CannotCreate:
        throw HvError(QStringLiteral("无法创建专属 Chrome 目录：%1").arg(path));
    case PrivateFolder::NotAFolder:
        throw HvError(QStringLiteral("专属 Chrome 目录不是普通文件夹，已拒绝使用：%1").arg(path));
    case PrivateFolder::OtherOwner:
        throw HvError(QStringLiteral("专属 Chrome 目录属于其他用户，已拒绝使用：%1").arg(path));
    case PrivateFolder::CannotProtect:
        throw HvError(QStringLiteral("无法设置专属 Chrome 目录权限：%1").arg(path));
    case PrivateFolder::OpenParent:
        throw HvError(QStringLiteral("专属 Chrome 目录的上级文件夹可被其他用户修改，已拒绝使用：%1").arg(path));
    }
}

// DevTools also lists targets such as workers and frames, which cannot serve as the upload page.
bool isPage(const QJsonObject &target) { return target.value(u"type").toString() == u"page"; }

// More crash dumps than this since the launch: the browser is crash-looping, not just unlucky.
constexpr int crashLoopDumps = 5;
// Launches of one account's browser within this window, beyond which it is not started again: a
// browser that exited twice in that time (a batch restarts after each exit) is not started a third time.
constexpr qint64 relaunchWindowMs = 2 * 60 * 1000;
constexpr int launchesPerWindow = 2;
} // namespace

// Takes the environment by value and returns the changed copy, so the program's own environment
// stays as it was. An inherited dump location is replaced.
QProcessEnvironment ChromeUploadSession::browserEnvironment(QProcessEnvironment environment, const QString &crashFolder)
{
    environment = withUsableUtf8Locale(std::move(environment));
    // Crash reports go under the config home by default (the user's own Chromium's folder): keep
    // them with the account's profile instead.
    environment.insert(QStringLiteral("BREAKPAD_DUMP_LOCATION"), crashFolder);
    return environment;
}

QString ChromeUploadSession::crashFolder(const QString &accountID)
{
    // Goes through profileDirectory, so an invalid account id throws here too.
    return QDir(profileDirectory(accountID)).filePath(QStringLiteral("Crash Reports"));
}

int ChromeUploadSession::crashDumpCount() const
{
    int count = 0;
    // Searches subfolders as well; a folder that does not exist yet counts as 0.
    QDirIterator dumps(crashFolder(m_accountID), {QStringLiteral("*.dmp")}, QDir::Files, QDirIterator::Subdirectories);
    while (dumps.hasNext()) {
        dumps.next();
        ++count;
    }
    return count;
}

// Ends a browser that crashes repeatedly. The baseline is the dump count taken just before the
// launch, so old dumps do not count: with a baseline of 3, a total of 7 is tolerated (4 new) and 8
// stops the browser (5 new). Without a baseline, as in a session that only reused a running
// browser, it does nothing.
void ChromeUploadSession::checkBrowserHealth()
{
    if (!m_crashBaseline)
        return;
    const qint64 now = clock().monotonicMs();
    // Counting walks the folder tree, so calls less than two seconds after the last count return
    // without looking.
    if (m_lastHealthCheck && now - *m_lastHealthCheck < 2000)
        return;
    m_lastHealthCheck = now;
    const int crashes = crashDumpCount() - *m_crashBaseline;
    if (crashes < crashLoopDumps)
        return;
    // A browser that keeps crashing is ended by its pid; nothing else of the user's is touched.
    m_crashBaseline.reset();
    // With the baseline already cleared, later calls return at once until the next launch sets a
    // new one. The connection is dropped before the process is told to end.
    disconnect();
    if (m_process)
        ::kill(pid_t(*m_process), SIGTERM);
    throw Failure::ofMessage(QStringLiteral("专属 Chrome 反复崩溃（%1 次），已停止该浏览器；请检查 Chromium 后重新开始").arg(crashes));
}

QCoro::Task<QByteArray> ChromeUploadSession::endpoint(QString path, QByteArray method)
{
    // The port is known only after reuse has read it from the profile, so a request before that
    // fails without touching the network.
    if (!m_port)
        throw Failure::ofMessage(QStringLiteral("Chrome 尚未连接"));
    http::Request request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(*m_port).arg(path)), 10s);
    request.method = method;
    request.limit = 60s;
    // Redirects are not followed: a 3xx answer reaches the status check below and is refused, so
    // the request cannot be led away from the local port.
    request.request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const http::Answer answer = co_await http::send(*m_network, request);
    if (answer.transportFailed())
        throw TransportError(int(answer.error), answer.timedOut ? QStringLiteral("Chrome 控制连接超时")
                                                                : QStringLiteral("Chrome 控制连接失败：%1").arg(answer.errorText));
    if (answer.status != 200)
        throw Failure::ofMessage(QStringLiteral("Chrome 控制连接不可用，请重新打开当前账号"));
    co_return answer.body;
}

QCoro::Task<QJsonValue> ChromeUploadSession::endpointJson(QString path, QByteArray method)
{
    const QByteArray body = co_await endpoint(path, method);
    // A bare top-level value is valid JSON too; wrap it so the parser takes any kind.
    QJsonParseError error{};
    // The size check covers what the wrapping would let through: an empty body becomes [] with no
    // element, and 1,2 becomes a list of two.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &error);
    if (error.error != QJsonParseError::NoError || doc.array().size() != 1)
        throw HvError(QStringLiteral("Chrome 控制连接返回的内容无法解析"));
    co_return doc.array().first();
}

QCoro::Task<QString> ChromeUploadSession::endpointText(QString path, QByteArray method)
{
    co_return QString::fromUtf8(co_await endpoint(path, method));
}

// Returns the whole list or an empty one: a single entry that is not an object discards the rest.
// For connectSteps an empty list means opening a new page, or an interruption when it was attached
// to one before.
QCoro::Task<QJsonArray> ChromeUploadSession::targetList()
{
    const QJsonValue list = co_await endpointJson(QStringLiteral("/json/list"));
    QJsonArray targets;
    if (!list.isArray())
        co_return targets;
    for (const QJsonValue &entry : list.toArray()) {
        if (!entry.isObject())
            co_return QJsonArray{};
        targets.append(entry);
    }
    co_return targets;
}

// Looks for a running browser through the port file in the profile and leaves m_port set only when
// that browser answers and matches. It returns false for anything unusable, so launch can call it
// repeatedly while the browser is still starting.
QCoro::Task<bool> ChromeUploadSession::reuse()
{
    QFile file(QDir(profileDirectory(m_accountID)).filePath(QStringLiteral("DevToolsActivePort")));
    if (!file.open(QIODevice::ReadOnly))
        co_return false;
    const QStringList lines = QString::fromUtf8(file.read(4096)).split(u'\n', Qt::SkipEmptyParts);
    // The first line is the port and the second the path of the browser's WebSocket. A file still
    // being written may have only one line and counts as not ready.
    if (lines.size() < 2)
        co_return false;
    bool ok = false;
    const int port = lines[0].toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        co_return false;
    // Set before the probe because endpoint builds its address from it; a failed probe clears it
    // again below.
    m_port = port;
    QPointer self(this);
    try {
        const QJsonValue version = co_await endpointJson(QStringLiteral("/json/version"));
        if (!self)
            co_return false;
        const QUrl browser(version.toObject().value(u"webSocketDebuggerUrl").toString());
        // The file may outlive its browser, and another process may since have taken the port. The
        // path the browser reports must therefore equal the one in the file, for example
        // /devtools/browser/abc on both sides.
        if (browser.isValid() && !browser.path().isEmpty() && browser.path() == lines[1]) {
            m_port = port;
            co_return true;
        }
    } catch (const std::exception &) {
        if (!self)
            co_return false;
    }
    m_port.reset();
    co_return false;
}

// A reconnect accepts only the page it was attached to. If that page has been closed, the work is
// interrupted instead of moving to another tab, even one of the same site.
QJsonObject ChromeUploadSession::reconnectTarget(const QString &id, const QJsonArray &targets)
{
    for (const QJsonValue &entry : targets) {
        const QJsonObject target = entry.toObject();
        if (target.value(u"id").isString() && target.value(u"id").toString() == id && isPage(target))
            return target;
    }
    throw Failure::interrupted();
}

// Encodes every byte except ASCII letters and digits, so a whole URL fits behind the question mark
// of /json/new: / becomes %2F and é becomes %C3%A9. A % already in the URL becomes %25, so its own
// escapes survive the decoding.
QString ChromeUploadSession::encodeAll(const QString &text)
{
    QString out;
    for (const char c : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
            out += QLatin1Char(c);
        else
            out += QStringLiteral("%%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QCoro::Task<> ChromeUploadSession::connect(CancelToken token)
{
    if (m_socket)
        co_return;
    QPointer self(this);
    // Only one connect runs at a time. Others wait here: if the first succeeds they share its
    // socket, if it fails they leave the loop and try themselves. Nothing suspends between leaving
    // the loop and setting m_connecting, so two waiters cannot both start.
    while (m_connecting) {
        co_await clock().sleep(100ms, token);
        if (!self)
            throw Failure::interrupted();
        token.throwIfCancelled();
        if (!m_connecting && m_socket)
            co_return;
    }
    if (!m_site.isConfigured())
        throw Failure::ofMessage(ReleaseSite::notConfiguredMessage());
    m_connecting = true;
    // The flag is cleared on both paths, or later calls would wait until cancelled. A destroyed
    // session has no flag left to clear.
    try {
        co_await connectSteps(token);
    } catch (...) {
        if (self)
            m_connecting = false;
        throw;
    }
    if (self)
        m_connecting = false;
}

// Finds or starts the browser, then picks the page: the earlier one on a reconnect, otherwise the
// first open page of the site, otherwise a new tab. The folder is checked before reuse because the
// port file in it decides which port is contacted.
QCoro::Task<> ChromeUploadSession::connectSteps(CancelToken token)
{
    QPointer self(this);
    const QString profile = profileDirectory(m_accountID);
    prepareProfile(profile);
    const bool reused = co_await reuse();
    if (!self)
        throw Failure::interrupted();
    if (!reused) {
        // A session that was attached to a page never launches a new browser in its place.
        if (m_targetID)
            throw Failure::interrupted();
        co_await launch(profile, token);
        if (!self)
            throw Failure::interrupted();
    }
    const QJsonArray targets = co_await targetList();
    if (!self)
        throw Failure::interrupted();
    QJsonObject target;
    if (m_targetID) {
        target = reconnectTarget(*m_targetID, targets);
    } else {
        for (const QJsonValue &entry : targets) {
            const QJsonObject candidate = entry.toObject();
            if (isPage(candidate) && m_site.isSitePage(QUrl(candidate.value(u"url").toString()))) {
                target = candidate;
                break;
            }
        }
        if (target.isEmpty()) {
            // Recent Chromium versions refuse /json/new unless the method is PUT. The answer
            // describes the new page in the same form as a list entry, so it can be attached
            // directly.
            const QJsonValue opened = co_await endpointJson(
                QStringLiteral("/json/new?") + encodeAll(m_site.uploadPageUrl().toString(QUrl::FullyEncoded)), "PUT");
            if (!self)
                throw Failure::interrupted();
            target = opened.toObject();
        }
    }
    co_await attachTarget(target);
    if (!self)
        throw Failure::interrupted();
    // Recorded only for a browser started by this call; a reused one leaves the previous value
    // untouched.
    if (!reused)
        m_startupTargetID = target.value(u"id").isString() ? std::optional(target.value(u"id").toString()) : std::nullopt;
}

// Starts Chromium on the account's profile and returns once reuse has found it, with m_port set.
// The pid, crash baseline and launch time are kept in members for checkBrowserHealth and for later
// launches.
QCoro::Task<> ChromeUploadSession::launch(const QString &profile, CancelToken token)
{
    const QString program = chromiumExecutable();
    if (program.isEmpty())
        throw Failure::ofMessage(QStringLiteral("请先安装 Google Chrome，再打开番茄发行账号"));
    // Port 0 lets Chromium choose a free port and write it to DevToolsActivePort in the profile,
    // where reuse reads it. The loopback address keeps the debugging port off the network.
    QStringList arguments{QStringLiteral("--user-data-dir=") + profile,
                          QStringLiteral("--remote-debugging-port=0"),
                          QStringLiteral("--remote-debugging-address=127.0.0.1"),
                          QStringLiteral("--no-first-run"),
                          QStringLiteral("--no-default-browser-check"),
                          QStringLiteral("--window-size=1440,1000")};
    // Chromium refuses its sandbox only for root; everyone else keeps it.
    if (::geteuid() == 0)
        arguments << QStringLiteral("--no-sandbox");
    arguments << m_site.uploadPageUrl().toString(QUrl::FullyEncoded);

    // A browser that keeps exiting is not started over and over.
    const qint64 now = clock().monotonicMs();
    // Only launches from the last two minutes count. With launches at 0 s and 70 s, another at 100
    // s is refused, while at 130 s the first has expired and it may go ahead.
    m_launches.erase(std::remove_if(m_launches.begin(), m_launches.end(),
                                    [now](qint64 at) { return now - at > relaunchWindowMs; }),
                     m_launches.end());
    if (m_launches.size() >= launchesPerWindow)
        throw Failure::ofMessage(QStringLiteral("专属 Chrome 反复退出，2 分钟内已启动 %1 次，不再自动启动；请检查 Chromium 后重新开始")
                                     .arg(m_launches.size()));
    // Noted before the start, so an attempt that fails to start counts too.
    m_launches.append(now);
    const QString crashes = crashFolder(m_accountID);
    if (!QDir().mkpath(crashes))
        throw HvError(QStringLiteral("无法创建专属 Chrome 崩溃报告目录：%1").arg(crashes));
    // Taken before the process starts, so a crash during startup is already counted as new.
    // Clearing the time of the last check lets the first health check run without delay.
    m_crashBaseline = crashDumpCount();
    m_lastHealthCheck.reset();

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(browserEnvironment(QProcessEnvironment::systemEnvironment(), crashes));
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    // Started detached, the browser outlives this local QProcess and the program itself; the pid
    // is the only hold kept on it.
    if (!process.startDetached(&pid))
        throw HvError(QStringLiteral("无法启动专属 Chrome：%1").arg(process.errorString()));
    m_process = pid;

    QPointer self(this);
    // Each probe may take its own answer's time: the attempts and the clock both bound the wait.
    const qint64 deadline = clock().monotonicMs() + m_launchAttempts * m_launchPause.count();
    // With 20 attempts and a 500 ms pause the deadline is 10 s away. Probes that fail at once use
    // up the attempts first, slow ones the time. A probe begun before the deadline may finish
    // after it and still counts.
    for (int attempt = 0; attempt < m_launchAttempts && clock().monotonicMs() <= deadline; ++attempt) {
        const bool ready = co_await reuse();
        if (!self)
            throw Failure::interrupted();
        if (ready)
            co_return;
        // Ends the wait early with the crash message when the new browser keeps crashing, instead
        // of running into the timeout.
        checkBrowserHealth();
        co_await clock().sleep(m_launchPause, token);
        if (!self)
            throw Failure::interrupted();
        token.throwIfCancelled();
    }
    // The browser is left running after a timeout, so a later connect can still find it through
    // reuse.
    throw Failure::ofMessage(QStringLiteral("专属 Chrome 启动超时，请关闭该账号的异常窗口后重试"));
}

} // namespace hv
