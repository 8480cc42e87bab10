#include "base/Errors.h"
#include "base/Json.h"
#include "kugou/KugouClient.h"
#include "kugou/KugouSessionStore.h"

#include <QJsonArray>
#include <QStringDecoder>
#include <cmath>

namespace hv {

using Host = KugouConfig::Host;

namespace {

using json::integerOf;

bool statusIsOne(const QJsonObject &answer) { return integerOf(answer.value(u"status")) == 1; }

// A member of any JSON kind written as text: numbers as their decimal digits.
QString textOf(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (const auto n = integerOf(v))
        return QString::number(*n);
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

QList<QJsonObject> objectsOf(const QJsonValue &v)
{
    QList<QJsonObject> out;
    for (const QJsonValue &item : v.toArray())
        if (item.isObject())
            out.append(item.toObject());
    return out;
}

QString requireToken(const KugouSession &session)
{
    if (session.token.isEmpty())
        throw PelloAppError(QStringLiteral("请先在软件内登录酷狗"));
    return session.token;
}

} // namespace

QCoro::Task<KugouClient::QRCode> KugouClient::createQR(CancelToken token)
{
    const KugouConfig config = KugouConfig::current();
    config.requireBases({Host::Login, Host::MobileWeb});
    const QUrl login = config.requireBase(Host::Login);
    const QUrl web = config.requireBase(Host::MobileWeb);
    const QString salt = config.requireLoginSalt();

    const KugouSession session = co_await device();
    const QString page = web.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                         + QStringLiteral("/apps/loginQRCode/html/index.html?appid=1005&");
    const KugouParams params = loginParams(session,
                                           {{QStringLiteral("appid"), QStringLiteral("1001")},
                                            {QStringLiteral("type"), QStringLiteral("1")},
                                            {QStringLiteral("plat"), QStringLiteral("4")},
                                            {QStringLiteral("srcappid"), QStringLiteral("2919")},
                                            {QStringLiteral("qrcode_txt"), page}},
                                           salt);
    const QString path = QStringLiteral("/v2/qrcode");
    const QJsonObject answer = co_await get(login, path, params, loginUserAgent, token);

    const QJsonValue data = answer.value(u"data");
    const QJsonValue key = data.toObject().value(u"qrcode");
    const QJsonValue picture = data.toObject().value(u"qrcode_img");
    QRCode code;
    if (data.isObject() && key.isString() && picture.isString()) {
        const QStringList pieces = picture.toString().split(u',', Qt::SkipEmptyParts);
        if (const auto bytes = strictBase64(pieces.value(pieces.size() - 1))) {
            code.key = key.toString();
            code.image = QImage::fromData(*bytes);
        }
    }
    if (code.key.isEmpty() || code.image.isNull())
        throw PelloAppError(QStringLiteral("酷狗没有返回可用的登录二维码"));
    co_return code;
}

QCoro::Task<QString> KugouClient::checkQR(QString key, CancelToken token)
{
    const KugouConfig config = KugouConfig::current();
    const QUrl login = config.requireBase(Host::Login);
    const QString salt = config.requireLoginSalt();

    KugouSession session = co_await device();
    const KugouParams params = loginParams(session,
                                           {{QStringLiteral("appid"), QStringLiteral("1005")},
                                            {QStringLiteral("plat"), QStringLiteral("4")},
                                            {QStringLiteral("srcappid"), QStringLiteral("2919")},
                                            {QStringLiteral("qrcode"), key},
                                            {QStringLiteral("dev"), session.dev}},
                                           salt);
    const QString path = QStringLiteral("/v2/get_userinfo_qrcode");
    const QJsonObject answer = co_await get(login, path, params, loginUserAgent, token);

    const QJsonObject data = answer.value(u"data").toObject();
    switch (integerOf(data.value(u"status")).value_or(0)) {
    case 1:
        co_return QStringLiteral("waiting");
    case 2:
        co_return QStringLiteral("scanned");
    case 4: {
        const QJsonValue nickname = data.value(u"nickname");
        const QString loginToken = data.value(u"token").isString() ? data.value(u"token").toString() : QString();
        const QString userID = textOf(data.value(u"userid"));
        if (loginToken.isEmpty() || userID.isEmpty())
            throw PelloAppError(QStringLiteral("酷狗扫码成功，但没有返回账号凭据"));
        session.token = loginToken;
        session.userID = userID;
        session.nickname = nickname.isString() ? nickname.toString() : QStringLiteral("酷狗用户");
        co_await KugouSessionStore::save(session);
        co_return QStringLiteral("confirmed");
    }
    default:
        co_return QStringLiteral("expired");
    }
}

QCoro::Task<QList<QJsonObject>> KugouClient::ranks(CancelToken token)
{
    const KugouConfig config = KugouConfig::current();
    const QUrl gateway = config.requireBase(Host::Gateway);
    const QString salt = config.requireRankSalt();

    KugouParams extra{{QStringLiteral("plat"), QStringLiteral("2")},
                      {QStringLiteral("withsong"), QStringLiteral("1")},
                      {QStringLiteral("parentid"), QStringLiteral("0")}};
    const KugouParams params = co_await rankParams(std::move(extra), salt);
    const QString path = QStringLiteral("/ocean/v6/rank/list");
    const QJsonObject answer = co_await get(gateway, path, params, gatewayUserAgent, token);
    if (!statusIsOne(answer))
        throw PelloAppError(QStringLiteral("酷狗榜单暂时不可用"));
    co_return objectsOf(answer.value(u"data").toObject().value(u"info"));
}

QCoro::Task<KugouClient::RankPage> KugouClient::rankSongs(qint64 rankID, qint64 page, CancelToken token)
{
    const KugouConfig config = KugouConfig::current();
    const QUrl gateway = config.requireBase(Host::Gateway);
    const QString salt = config.requireRankSalt();

    KugouParams extra{{QStringLiteral("rankid"), QString::number(rankID)},
                      {QStringLiteral("page"), QString::number(page)},
                      {QStringLiteral("pagesize"), QStringLiteral("100")}};
    const KugouParams params = co_await rankParams(std::move(extra), salt);
    const QString path = QStringLiteral("/ocean/v6/rank/song");
    const QJsonObject answer = co_await get(gateway, path, params, gatewayUserAgent, token);
    if (!statusIsOne(answer))
        throw PelloAppError(QStringLiteral("酷狗榜单歌曲暂时不可用"));
    const QJsonObject data = answer.value(u"data").toObject();
    RankPage result;
    result.songs = objectsOf(data.value(u"info"));
    result.total = integerOf(data.value(u"total")).value_or(result.songs.size());
    co_return result;
}

QCoro::Task<QList<QJsonObject>> KugouClient::search(QString keyword, CancelToken token)
{
    const KugouConfig config = KugouConfig::current();
    const QUrl host = config.requireBase(Host::Search);

    const KugouSession session = co_await device();
    requireToken(session); // a login is required, but the token is not sent
    const KugouParams params{{QStringLiteral("format"), QStringLiteral("json")},
                             {QStringLiteral("keyword"), keyword},
                             {QStringLiteral("page"), QStringLiteral("1")},
                             {QStringLiteral("pagesize"), QStringLiteral("30")},
                             {QStringLiteral("showtype"), QStringLiteral("1")}};
    const QString path = QStringLiteral("/api/v3/search/song");
    const QByteArray noUserAgent;
    const QJsonObject answer = co_await get(host, path, params, noUserAgent, token);
    if (!statusIsOne(answer))
        throw PelloAppError(QStringLiteral("酷狗搜索暂时不可用"));
    co_return objectsOf(answer.value(u"data").toObject().value(u"info"));
}

QCoro::Task<QString> KugouClient::lyrics(QString hash, QString title, QString artist, CancelToken token)
{
    const KugouConfig config = KugouConfig::current();
    const QUrl host = config.requireBase(Host::Lyrics);

    const KugouSession session = co_await device();
    requireToken(session); // the token itself is not sent
    const QByteArray noUserAgent;
    KugouParams searchParams{{QStringLiteral("ver"), QStringLiteral("1")},
                             {QStringLiteral("man"), QStringLiteral("yes")},
                             {QStringLiteral("client"), QStringLiteral("pc")},
                             {QStringLiteral("hash"), hash}};
    const QString searchPath = QStringLiteral("/search");
    const QJsonObject found = co_await get(host, searchPath, searchParams, noUserAgent, token);
    // Only the first candidate is used; others are never tried.
    const QJsonArray candidates = found.value(u"candidates").toArray();
    const QJsonObject first = candidates.isEmpty() ? QJsonObject() : candidates.first().toObject();
    const QJsonValue id = first.value(u"id");
    const QJsonValue accessKey = first.value(u"accesskey");
    if (id.isUndefined() || id.isNull() || !accessKey.isString())
        throw PelloAppError(QStringLiteral("酷狗没有找到这首歌的歌词"));

    KugouParams downloadParams{{QStringLiteral("ver"), QStringLiteral("1")},
                               {QStringLiteral("client"), QStringLiteral("pc")},
                               {QStringLiteral("id"), textOf(id)},
                               {QStringLiteral("accesskey"), accessKey.toString()},
                               {QStringLiteral("fmt"), QStringLiteral("lrc")},
                               {QStringLiteral("charset"), QStringLiteral("utf8")}};
    const QString downloadPath = QStringLiteral("/download");
    const QJsonObject downloaded = co_await get(host, downloadPath, downloadParams, noUserAgent, token);
    const QJsonValue content = downloaded.value(u"content");
    const auto bytes = content.isString() ? strictBase64(content.toString()) : std::nullopt;
    if (!bytes)
        throw PelloAppError(QStringLiteral("酷狗参考歌词为空"));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(*bytes);
    if (utf8.hasError())
        throw PelloAppError(QStringLiteral("酷狗参考歌词为空"));
    co_return cleanLyrics(text, title, artist);
}

} // namespace hv
