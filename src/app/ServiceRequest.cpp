/*
 * Builds requests to the configured service and turns the replies into JSON objects or exceptions.
 * A refused base address travels as an empty URL from serviceBaseURL through serviceRequest to
 * sendRequest, which throws before anything is sent. The bearer header is added separately by
 * addAuth, so a request can also go out without it.
 */
#include "app/AppModel.h"
#include "base/Errors.h"

#include <QJsonDocument>
#include <QPointer>

namespace hv {

bool isAcceptableServiceBase(const QUrl &base)
{
    if (!base.isValid() || base.host().isEmpty() || !base.userInfo().isEmpty())
        return false;
    if (base.scheme() == u"https")
        return true;
    return base.scheme() == u"http" && http::isLoopbackHost(base.host());
}

QUrl AppModel::serviceBaseURL() const
{
    QString text = m_settings.string(QStringLiteral("serviceBaseURL"), {}).trimmed();
    if (text.isEmpty()) // the demo run points a fresh install at the local stand-in this way
        text = qEnvironmentVariable("HALVORA_SERVICE_URL").trimmed();
    // Request paths begin with a slash, so a base ending in "/api/" would otherwise give
    // "/api//v1/balance".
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
        // setPath would encode a question mark as part of the path, so "/v1/a?x=1" is split into
        // path "/v1/a" and query "x=1".
        const int query = path.indexOf(u'?');
        url.setPath(base.path() + (query < 0 ? path : path.left(query)));
        if (query >= 0)
            url.setQuery(path.mid(query + 1), QUrl::StrictMode);
        r.request.setUrl(url);
    }
    r.setTimeout(std::chrono::seconds(timeoutSeconds));
    return r;
}

void AppModel::addAuth(ServiceRequest &request) const
{
    request.request.setRawHeader("Accept", "application/json");
    request.request.setRawHeader("Authorization", "Bearer " + m_apiKey.trimmed().toUtf8());
}

QCoro::Task<QJsonObject> AppModel::sendRequest(ServiceRequest request, CancelToken token)
{
    // The settings window has no field for the address: the message names the file and the key.
    if (!request.request.url().isValid())
        throw PelloAppError(QStringLiteral("未设置可用的服务地址（非本机地址须使用 https）：请在 ") + m_settings.fileName()
                            + QStringLiteral(" 中填写 serviceBaseURL"));

    // The model can be destroyed while the reply is awaited; nothing after the wait reads a
    // member.
    QPointer self(this);
    const http::Answer answer = co_await http::send(*m_network, std::move(request), token);
    if (answer.transportFailed())
        throw TransportError(answer.error, answer.errorText);
    if (!self)
        throw CancelledError();

    const QJsonDocument doc = QJsonDocument::fromJson(answer.body);
    // A body that is not a JSON object becomes an empty object, which a success status then
    // reports as a format error, just like a literal {}.
    const QJsonObject object = doc.isObject() ? doc.object() : QJsonObject();

    const int status = answer.status;
    if (answer.isSuccess()) {
        if (object.isEmpty())
            throw PelloAppError(QStringLiteral("接口返回格式异常"));
        co_return object;
    }
    const QJsonValue detail = object.value(u"detail");
    throw APIRequestError(status, detail.isString() ? detail.toString() : QStringLiteral("HTTP 请求失败"));
}

} // namespace hv
