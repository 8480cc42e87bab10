#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace hv {

// Where the creator site and the e-signature provider live. The hosts have no built-in value: a
// stand-in on a local port is reached by the same code as the real site.
struct ReleaseSite
{
    QString scheme = QStringLiteral("https");
    QString host;                 // "fanqieSiteHost"; empty while not configured
    std::optional<int> port;      // "fanqieSitePort"
    QString esignHost;            // "esignHost"

    static ReleaseSite fromSettings();

    bool isConfigured() const { return !host.isEmpty(); }
    // The text every release-site action shows while "fanqieSiteHost" is empty.
    static QString notConfiguredMessage();

    // scheme://www.<host>[:port]<path>
    QUrl pageUrl(const QString &path) const;
    QUrl uploadPageUrl() const;

    // The host with or without "www.", exactly.
    bool isSiteHost(const QString &urlHost) const;
    // The site's scheme and port (the scheme's default when none is set), which the e-signature
    // provider's pages share.
    bool hasSiteSchemeAndPort(const QUrl &url) const;
    // A page on the configured site: scheme, host with or without "www.", and port.
    bool isSitePage(const QUrl &url) const;
    // The upload page: a site page whose path is exactly the upload path.
    bool isUploadPage(const QUrl &url) const;
    // The one rule for the e-signature provider's addresses: the site's scheme and port, no user
    // part, the provider's host exactly (case aside, compared in its ASCII form, so a look-alike
    // Unicode host or a trailing dot is another host), and a path under "/v2/open/sign". The form
    // with "www." in front counts only where the caller says so.
    enum class WwwForm { Refused, Accepted };
    bool isSignAddress(const QUrl &url, WwwForm www) const;
    // An e-signature page among the browser's pages: the host with or without "www.".
    bool isSignPage(const QUrl &url) const { return isSignAddress(url, WwwForm::Accepted); }

    static const QString uploadPath;
};

// The Chromium to start for release accounts: "chromiumPath", else "chromium" on PATH. Empty when
// there is none that can be run.
QString chromiumExecutable();

} // namespace hv
