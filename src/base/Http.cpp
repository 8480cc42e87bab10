#include "base/Http.h"
#include "base/Detach.h"
#include "base/Clock.h"
#include "base/Errors.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxyFactory>
#include <QPointer>
#include <QScopeGuard>
#include <qcoro/qcorosignal.h>

namespace hv::http {

namespace {

// Keeps nothing and offers nothing: a cookie one peer sets must never reach another.
class NoCookies : public QNetworkCookieJar
{
public:
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

// The configured proxy for the world, none for this machine: a system proxy must not see the
// local stand-ins, the DevTools port or anything else bound to loopback.
class DirectToLoopback : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        if (isLoopbackHost(query.peerHostName()))
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return QNetworkProxyFactory::proxyForQuery(query);
    }
};

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const auto port = [](const QUrl &u) { return u.port(u.scheme() == u"https" ? 443 : u.scheme() == u"http" ? 80 : -1); };
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b);
}

class ReplyEnd : public QObject
{
    Q_OBJECT
signals:
    void reached();
};

// What happened to one reply while it ran.
struct Progress
{
    QPointer<QNetworkReply> reply;
    QUrl current;          // the address of the hop in progress
    QUrl refusedRedirect;
    qint64 streamed = 0; // bytes handed to the sink
    bool stopped = false;
    bool limitReached = false;
};

QCoro::Task<> abortAfter(std::shared_ptr<Progress> progress, std::chrono::milliseconds limit, CancelToken stop)
{
    co_await clock().sleep(limit, stop);
    if (!stop.isCancelled() && progress->reply && progress->reply->isRunning()) {
        progress->limitReached = true;
        progress->reply->abort();
    }
}

} // namespace

Request::Request(const QUrl &url, std::chrono::milliseconds timeout) : request(url) { setTimeout(timeout); }

void Request::setTimeout(std::chrono::milliseconds timeout) { request.setTransferTimeout(int(timeout.count())); }

void Request::setJsonBody(const QJsonObject &object)
{
    method = "POST";
    body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
}

bool Request::carriesCredentials() const
{
    return request.hasRawHeader("Authorization") || request.hasRawHeader("Cookie")
        || request.hasRawHeader("Proxy-Authorization") || !request.url().userInfo().isEmpty();
}

QByteArray Answer::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QString Answer::mediaType() const
{
    return QString::fromLatin1(header("Content-Type")).section(u';', 0, 0).trimmed().toLower();
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

std::unique_ptr<QNetworkAccessManager> makeManager(QObject *parent)
{
    auto manager = std::make_unique<QNetworkAccessManager>(parent);
    manager->setCookieJar(new NoCookies);
    manager->setProxyFactory(new DirectToLoopback);
    manager->setTransferTimeout(int(defaultTimeout.count()));
    return manager;
}

QNetworkAccessManager &shared()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = makeManager(QCoreApplication::instance()).release();
    return *manager;
}

QCoro::Task<Answer> send(Request request, CancelToken token) { return send(shared(), std::move(request), std::move(token)); }

QCoro::Task<Answer> send(QNetworkAccessManager &manager, Request request, CancelToken token)
{
    token.throwIfCancelled();
    QNetworkRequest &r = request.request;
    if (r.transferTimeout() <= 0)
        r.setTransferTimeout(int(defaultTimeout.count()));
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    const bool keepAtHome = request.carriesCredentials() || !request.body.isEmpty();

    QNetworkReply *raw = request.method == "GET" && request.body.isEmpty()
                             ? manager.get(r)
                             : manager.sendCustomRequest(r, request.method, request.body);
    // The manager may go while the reply runs, and its replies with it.
    const QPointer<QNetworkReply> alive(raw);
    const auto release = qScopeGuard([alive] {
        if (alive)
            alive->deleteLater();
    });
    auto progress = std::make_shared<Progress>();
    progress->reply = raw;
    progress->current = r.url();

    QObject::connect(raw, &QNetworkReply::redirected, raw, [raw, progress, keepAtHome](const QUrl &target) {
        const bool downgrade = progress->current.scheme() == u"https" && target.scheme() != u"https";
        if (downgrade || (keepAtHome && !sameOrigin(progress->current, target))) {
            progress->refusedRedirect = target;
            raw->abort();
            return;
        }
        progress->current = target;
        emit raw->redirectAllowed();
    });
    const auto sink = request.sink;
    auto drain = [raw, progress, sink] {
        if (!sink || progress->stopped || !raw->isOpen())
            return;
        const QByteArray chunk = raw->readAll();
        progress->streamed += chunk.size();
        if (!chunk.isEmpty() && !sink(chunk)) {
            progress->stopped = true;
            raw->abort();
        }
    };
    QObject::connect(raw, &QNetworkReply::readyRead, raw, drain);
    token.onCancel(raw, &QNetworkReply::abort);
    const CancelToken stopTimer = CancelToken::create();
    if (request.limit)
        detach(abortAfter(progress, *request.limit, stopTimer), "abortAfter");

    if (raw->isRunning()) {
        const Clock::RealWork awaited;
        // A reply deleted with its manager (the model going) never says it finished.
        ReplyEnd end;
        QObject::connect(raw, &QNetworkReply::finished, &end, &ReplyEnd::reached);
        QObject::connect(raw, &QObject::destroyed, &end, &ReplyEnd::reached);
        co_await qCoro(&end, &ReplyEnd::reached);
    }
    stopTimer.cancel();
    if (token.isCancelled())
        throw CancelledError();
    if (!alive) {
        Answer gone;
        gone.error = QNetworkReply::OperationCanceledError;
        gone.errorText = QStringLiteral("连接已关闭");
        co_return gone;
    }
    if (progress->refusedRedirect.isEmpty())
        drain();

    Answer answer;
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    answer.status = status.isValid() ? status.toInt() : 0;
    answer.headers = raw->rawHeaderPairs();
    answer.stopped = progress->stopped;
    answer.refusedRedirect = progress->refusedRedirect;
    if (!sink && progress->refusedRedirect.isEmpty())
        answer.body = raw->readAll();

    const QNetworkReply::NetworkError failure = raw->error();
    if (progress->limitReached) {
        answer.error = QNetworkReply::TimeoutError;
        answer.errorText = QStringLiteral("请求超时");
        answer.timedOut = true;
    } else if (!progress->refusedRedirect.isEmpty() || progress->stopped) {
        // Our own abort: the answer is what had arrived, not a failure of the transport.
    } else if (failure != QNetworkReply::NoError
               && (!status.isValid() || failure < QNetworkReply::ContentAccessDenied)) {
        // A connection or proxy failure (Qt's codes below the content range) ends the answer even
        // when a status line came first: the body was cut short, not malformed.
        answer.error = failure;
        answer.errorText = raw->errorString();
        // Qt's own transfer time-out aborts the reply: a cancel that no one here asked for.
        answer.timedOut = failure == QNetworkReply::TimeoutError || failure == QNetworkReply::OperationCanceledError;
    } else if (raw->operation() != QNetworkAccessManager::HeadOperation && answer.status != 204 && answer.status != 304) {
        // Qt reports a connection cut during the body sometimes as the closed connection, sometimes
        // only as the status's own error (a 500, say): the announced length decides, so a body
        // shorter than it is a transport failure either way, streamed or not.
        const QVariant announced = raw->header(QNetworkRequest::ContentLengthHeader);
        const qint64 received = sink ? progress->streamed : answer.body.size();
        if (announced.isValid() && received < announced.toLongLong()) {
            answer.error = QNetworkReply::RemoteHostClosedError;
            answer.errorText = QStringLiteral("连接在应答结束前关闭");
        }
    }
    co_return answer;
}

} // namespace hv::http

#include "Http.moc"
