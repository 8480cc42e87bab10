/*
 * Reads where the creator site and the e-signature provider live, then builds page addresses and
 * decides which URLs belong to them. fromSettings() normalises hosts, scheme and port on the way
 * in, and the URL checks rely on that: they lower-case the URL's side and compare it directly with
 * the stored values. The page checks build on one another, from scheme and port, to host, to exact
 * path. Finding the browser executable is separate and shares just the settings store.
 */
#include "release/browser/ReleaseSite.h"
#include "base/Settings.h"

#include <QFileInfo>
#include <algorithm>
#include <QStandardPaths>

namespace hv {

const QString ReleaseSite::uploadPath = QStringLiteral("/creator/music/finished/ugc/uploadProduct");

namespace {
QString cleanHost(QString host)
{
    host = host.trimmed().toLower();
    if (host.startsWith(u"www."))
        host = host.mid(4);
    return host;
}

bool hostMatches(const QString &configured, const QString &urlHost)
{
    // Without this, an unconfigured site would match a URL that has no host, as both sides would
    // be empty.
    if (configured.isEmpty())
        return false;
    const QString h = urlHost.toLower();
    return h == configured || h == QStringLiteral("www.") + configured;
}
} // namespace

ReleaseSite ReleaseSite::fromSettings()
{
    Settings settings;
    const QStringList keys{QStringLiteral("fanqieSiteHost"), QStringLiteral("fanqieSiteScheme"), QStringLiteral("fanqieSitePort"),
                           QStringLiteral("esignHost")};
    // The demo run hands a fresh install the local stand-in's address this way; any value of the
    // user's own wins, and nothing is written to the settings.
    const bool demo = std::none_of(keys.begin(), keys.end(), [&](const QString &key) { return settings.contains(key); });
    // The choice holds for all four values together: one stored key, even just the port, switches
    // every environment variable off.
    const auto value = [&](const QString &key, const char *demoVariable) {
        return demo ? qEnvironmentVariable(demoVariable) : settings.string(key).value_or(QString());
    };
    ReleaseSite site;
    site.host = cleanHost(value(keys[0], "HALVORA_FANQIE_SITE_HOST"));
    const QString scheme = value(keys[1], "HALVORA_FANQIE_SITE_SCHEME").trimmed().toLower();
    if (scheme == u"http" || scheme == u"https")
        site.scheme = scheme;
    // An unset or non-numeric variable converts to 0, which the range test below turns into no
    // port.
    const std::optional<qint64> port = demo ? std::optional<qint64>(qEnvironmentVariable("HALVORA_FANQIE_SITE_PORT").toLongLong())
                                            : settings.integer(keys[2]);
    if (port && *port > 0 && *port < 65536)
        site.port = int(*port);
    site.esignHost = cleanHost(value(keys[3], "HALVORA_ESIGN_HOST"));
    return site;
}

QString ReleaseSite::notConfiguredMessage()
{
    return QStringLiteral("尚未设置番茄音乐官网地址（fanqieSiteHost），请先在设置中填写");
}

QUrl ReleaseSite::pageUrl(const QString &path) const
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(QStringLiteral("www.") + host);
    if (port)
        url.setPort(*port);
    url.setPath(path);
    return url;
}

QUrl ReleaseSite::uploadPageUrl() const { return pageUrl(uploadPath); }

bool ReleaseSite::isSiteHost(const QString &urlHost) const { return hostMatches(host, urlHost); }

bool ReleaseSite::hasSiteSchemeAndPort(const QUrl &url) const
{
    if (!url.isValid() || url.scheme().toLower() != scheme)
        return false;
    // Both sides fall back to the same default, so with https and no configured port a URL matches
    // with or without an explicit :443.
    const int defaultPort = scheme == u"https" ? 443 : 80;
    return url.port(defaultPort) == port.value_or(defaultPort);
}

bool ReleaseSite::isSitePage(const QUrl &url) const { return hasSiteSchemeAndPort(url) && isSiteHost(url.host()); }

bool ReleaseSite::isUploadPage(const QUrl &url) const { return isSitePage(url) && url.path() == uploadPath; }

bool ReleaseSite::isSignAddress(const QUrl &url, WwwForm www) const
{
    if (esignHost.isEmpty() || !hasSiteSchemeAndPort(url) || !url.userInfo().isEmpty())
        return false;
    const QByteArray provider = QUrl::toAce(esignHost);
    const QByteArray host = url.host(QUrl::FullyEncoded).toLatin1().toLower();
    // toAce() returns an empty result for a host it can't convert; that must not equal the empty
    // host of a URL without one.
    const bool sameHost = !provider.isEmpty()
                          && (host == provider || (www == WwwForm::Accepted && host == "www." + provider));
    return sameHost && url.path().startsWith(u"/v2/open/sign");
}

QString chromiumExecutable()
{
    QString configured = Settings().string(QStringLiteral("chromiumPath")).value_or(QString()).trimmed();
    if (configured.isEmpty()) // the demo run's wrapper with the stand-in host mapping
        configured = qEnvironmentVariable("HALVORA_CHROMIUM_PATH").trimmed();
    const QString path = configured.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("chromium")) : configured;
    if (path.isEmpty())
        return {};
    // A configured path that can't be run gives an empty result; PATH is not searched in its
    // place.
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
}

} // namespace hv
