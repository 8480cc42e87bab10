#include "kugou/KugouClient.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "base/Http.h"
#include "base/Json.h"
#include "kugou/KugouSessionStore.h"

#include <QCryptographicHash>
#include <QJsonDocument>

namespace hv {

QCoro::Task<KugouSession> KugouClient::device()
{
    const KugouSessionStore::ReadResult stored = co_await KugouSessionStore::read();
    if (stored.state == KugouSessionStore::ReadState::Unavailable)
        throw PelloAppError(QStringLiteral("无法读取酷狗本机登录信息，请确认系统钥匙串已解锁"));
    KugouSession session = stored.session;
    if (session.mid.isEmpty()) {
        session.mid = KugouSession::machineID(session.guid);
        co_await KugouSessionStore::save(session);
    }
    co_return session;
}

QString KugouClient::md5(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

KugouParams KugouClient::signedParams(KugouParams params, const QString &salt)
{
    // QMap iterates its keys in ascending order; the keys in use are ASCII, so that is byte order.
    QString joined;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        joined += it.key() + u'=' + it.value();
    params.insert(QStringLiteral("signature"), md5(salt + joined + salt));
    return params;
}

KugouParams KugouClient::loginParams(const KugouSession &session, const KugouParams &extra, const QString &salt)
{
    KugouParams params{{QStringLiteral("appid"), QStringLiteral("1005")},
                       {QStringLiteral("clientver"), QStringLiteral("20489")},
                       {QStringLiteral("clienttime"), QString::number(clock().now().toSecsSinceEpoch())},
                       {QStringLiteral("dfid"), session.dfid},
                       {QStringLiteral("mid"), session.mid},
                       {QStringLiteral("uuid"), QStringLiteral("-")}};
    params.insert(extra); // the extra value wins on a shared key
    return signedParams(std::move(params), salt);
}

QCoro::Task<KugouParams> KugouClient::rankParams(KugouParams extra, QString salt)
{
    const KugouSession session = co_await device();
    if (session.token.isEmpty() || session.userID.isEmpty())
        throw PelloAppError(QStringLiteral("请先在软件内登录酷狗"));
    KugouParams params{{QStringLiteral("appid"), QStringLiteral("1005")},
                       {QStringLiteral("clientver"), QStringLiteral("20489")},
                       {QStringLiteral("clienttime"), QString::number(clock().now().toSecsSinceEpoch())},
                       {QStringLiteral("dfid"), session.dfid},
                       {QStringLiteral("mid"), session.mid},
                       {QStringLiteral("uuid"), QStringLiteral("-")},
                       {QStringLiteral("token"), session.token},
                       {QStringLiteral("userid"), session.userID}};
    params.insert(extra);
    co_return signedParams(std::move(params), salt);
}

QByteArray KugouClient::encodeQuery(const KugouParams &params)
{
    // Everything but the unreserved characters is escaped: a server decoding the query as a form
    // would otherwise read "+" as a space and split a value at "&" or "=".
    QByteArray out;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value());
    }
    return out;
}

QCoro::Task<QJsonObject> KugouClient::get(QUrl base, QString path, KugouParams params, QByteArray userAgent,
                                          CancelToken token)
{
    token.throwIfCancelled();
    const QUrl url = QUrl::fromEncoded(base.toEncoded(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                                           + QUrl::toPercentEncoding(path, "/") + '?' + encodeQuery(params),
                                       QUrl::StrictMode);
    http::Request request(url, std::chrono::milliseconds(requestTimeoutMs));
    if (!userAgent.isEmpty())
        request.setHeader("User-Agent", userAgent);

    const http::Answer answer = co_await http::send(std::move(request), token);
    if (answer.transportFailed()) {
        // Qt's own error text may quote the address, and the address carries the Kugou token.
        throw TransportError(answer.error, answer.timedOut ? QStringLiteral("连接酷狗服务超时")
                                                           : QStringLiteral("无法连接酷狗服务，请检查网络"));
    }
    if (!answer.isSuccess())
        throw PelloAppError(QStringLiteral("酷狗服务暂时不可用"));

    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(answer.body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw json::DecodeError(QStringLiteral("酷狗返回的数据无法解析")); // never Qt's English parser text
    if (!doc.isObject())
        throw PelloAppError(QStringLiteral("酷狗服务暂时不可用"));
    co_return doc.object();
}

} // namespace hv
