#include "app/AppModel.h"
#include "base/Clock.h"
#include "base/Errors.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <qcoro/qcoronetworkreply.h>

namespace hv {

void ServiceRequest::setJsonBody(const QJsonObject &object)
{
    method = "POST";
    body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
}

bool isAcceptableServiceBase(const QUrl &base)
{
    if (!base.isValid() || base.host().isEmpty() || !base.userInfo().isEmpty())
        return false;
    if (base.scheme() == u"https")
        return true;
    if (base.scheme() != u"http")
        return false;
    const QString host = base.host();
    if (host == u"localhost")
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QUrl AppModel::serviceBaseURL() const
{
    QString text = m_settings.string(QStringLiteral("serviceBaseURL"), {}).trimmed();
    if (text.isEmpty()) // the demo run points a fresh install at the local stand-in this way
        text = qEnvironmentVariable("HALVORA_SERVICE_URL").trimmed();
    while (text.endsWith(u'/'))
        text.chop(1);
    const QUrl url(text);
    return isAcceptableServiceBase(url) ? url : QUrl();
}

QString AppModel::sessionTokenPrefix() const
{
    return m_settings.string(QStringLiteral("sessionTokenPrefix"), QStringLiteral("hvs_"));
}

ServiceRequest AppModel::serviceRequest(const QString &path, int timeoutSeconds) const
{
    ServiceRequest r;
    const QUrl base = serviceBaseURL();
    if (base.isValid()) {
        QUrl url = base;
        const int query = path.indexOf(u'?');
        url.setPath(base.path() + (query < 0 ? path : path.left(query)));
        if (query >= 0)
            url.setQuery(path.mid(query + 1), QUrl::StrictMode);
        r.request.setUrl(url);
    }
    r.request.setTransferTimeout(timeoutSeconds * 1000);
    return r;
}

void AppModel::addAuth(ServiceRequest &request) const
{
    request.request.setRawHeader("Accept", "application/json");
    request.request.setRawHeader("Authorization", "Bearer " + m_apiKey.trimmed().toUtf8());
}

QCoro::Task<QJsonObject> AppModel::sendRequest(ServiceRequest request, CancelToken token)
{
    if (!request.request.url().isValid())
        throw PelloAppError(QStringLiteral("未设置可用的服务地址（非本机地址须使用 https）"));

    QPointer self(this);
    QNetworkReply *raw = request.method == "GET" && request.body.isEmpty()
                             ? m_network->get(request.request)
                             : m_network->sendCustomRequest(request.request, request.method, request.body);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(raw, [](QNetworkReply *r) { r->deleteLater(); });
    {
        const Clock::RealWork awaited;
        co_await raw;
    }

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A connection or proxy failure (Qt's codes below the content range) ends the answer even when
    // a status line came first: the body is cut short, not malformed.
    const QNetworkReply::NetworkError failure = reply->error();
    if (failure != QNetworkReply::NoError
        && (!statusAttribute.isValid() || failure < QNetworkReply::ContentAccessDenied))
        throw TransportError(failure, reply->errorString());
    if (!self || token.isCancelled())
        throw CancelledError();

    const QByteArray bytes = reply->readAll();
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    const QJsonObject object = doc.isObject() ? doc.object() : QJsonObject();

    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    if (statusAttribute.isValid() && status >= 200 && status <= 299) {
        if (object.isEmpty())
            throw PelloAppError(QStringLiteral("接口返回格式异常"));
        co_return object;
    }
    const QJsonValue detail = object.value(u"detail");
    throw APIRequestError(status, detail.isString() ? detail.toString() : QStringLiteral("HTTP 请求失败"));
}

} // namespace hv
