#include "kugou/KugouConfig.h"
#include "base/Errors.h"
#include "app/ServiceRequest.h"
#include "base/Settings.h"

namespace hv {

QString KugouConfig::hostKey(Host host)
{
    switch (host) {
    case Host::Login:
        return QStringLiteral("kugouLoginHost");
    case Host::Gateway:
        return QStringLiteral("kugouGatewayHost");
    case Host::Search:
        return QStringLiteral("kugouSearchHost");
    case Host::Lyrics:
        return QStringLiteral("kugouLyricsHost");
    case Host::MobileWeb:
        return QStringLiteral("kugouMobileWebHost");
    }
    return {};
}

bool KugouConfig::isAcceptableSalt(const QString &salt, int length)
{
    if (salt.size() != length)
        return false;
    for (const QChar c : salt)
        if (!(c >= u'a' && c <= u'z') && !(c >= u'A' && c <= u'Z') && !(c >= u'0' && c <= u'9'))
            return false;
    return true;
}

bool KugouConfig::isAcceptableBase(const QUrl &url, Host host)
{
    if (!url.isValid() || (!url.path().isEmpty() && url.path() != u"/") || url.hasQuery() || url.hasFragment())
        return false;
    // Only sent as text inside the QR code, for the phone to open: always https.
    if (host == Host::MobileWeb)
        return url.scheme() == u"https" && !url.host().isEmpty() && url.userInfo().isEmpty();
    if (isAcceptableServiceBase(url))
        return true;
    // The search host carries only the search words, and the service answers it over plain http.
    return host == Host::Search && url.scheme() == u"http" && !url.host().isEmpty() && url.userInfo().isEmpty();
}

KugouConfig KugouConfig::fromSettings(const Settings &settings)
{
    KugouConfig c;
    c.m_settingsFile = settings.fileName();
    const QString login = settings.string(loginSaltKey, {}).trimmed();
    const QString rank = settings.string(rankSaltKey, {}).trimmed();
    c.loginSalt = isAcceptableSalt(login, 32) ? login : QString();
    c.rankSalt = isAcceptableSalt(rank, 26) ? rank : QString();
    for (Host h : {Host::Login, Host::Gateway, Host::Search, Host::Lyrics, Host::MobileWeb}) {
        QUrl url(settings.string(hostKey(h), {}).trimmed(), QUrl::StrictMode);
        if (isAcceptableBase(url, h)) {
            url.setPath(QString());
            c.m_bases[int(h)] = url;
        }
    }
    return c;
}

KugouConfig KugouConfig::current() { return fromSettings(Settings()); }

QUrl KugouConfig::base(Host host) const { return m_bases[int(host)]; }

void KugouConfig::requireBases(std::initializer_list<Host> hosts) const
{
    QStringList missing;
    for (Host host : hosts)
        if (!base(host).isValid() || base(host).isEmpty())
            missing.append(hostKey(host));
    if (!missing.isEmpty())
        throw PelloAppError(QStringLiteral("未设置可用的酷狗服务地址：请在 ") + m_settingsFile + QStringLiteral(" 中填写 ")
                            + missing.join(QStringLiteral("、")) + QStringLiteral("（非本机地址须使用 https）"));
}

QUrl KugouConfig::requireBase(Host host) const
{
    requireBases({host});
    return base(host);
}

namespace {
// The settings window has no field for the salts: the message names the file and the key.
QString missingSalt(const QString &what, const QString &file, const QString &key, int length)
{
    return QStringLiteral("未设置酷狗%1签名参数：请在 %2 中填写 %3（%4 位字母或数字）").arg(what, file, key).arg(length);
}
} // namespace

const QString &KugouConfig::requireLoginSalt() const
{
    if (loginSalt.isEmpty())
        throw PelloAppError(missingSalt(QStringLiteral("登录"), m_settingsFile, loginSaltKey, 32));
    return loginSalt;
}

const QString &KugouConfig::requireRankSalt() const
{
    if (rankSalt.isEmpty())
        throw PelloAppError(missingSalt(QStringLiteral("榜单"), m_settingsFile, rankSaltKey, 26));
    return rankSalt;
}

} // namespace hv
