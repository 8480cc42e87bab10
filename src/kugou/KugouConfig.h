#pragma once

#include <QString>
#include <QUrl>
#include <initializer_list>

namespace hv {

class Settings;

// Where the Kugou service lives and how its requests are signed. None of it is built in: the
// salts and the hosts come from the settings, and a Kugou call without them sends nothing.
struct KugouConfig
{
    enum class Host { Login, Gateway, Search, Lyrics, MobileWeb };

    // Setting keys. Hosts are base addresses ("https://host[:port]", no path); plain http is accepted
    // for loopback peers and for the song search host, which the service serves without TLS.
    static inline const QString loginSaltKey = QStringLiteral("kugouLoginSalt");
    static inline const QString rankSaltKey = QStringLiteral("kugouRankSalt");
    static QString hostKey(Host host);

    QString loginSalt; // empty unless 32 ASCII letters and digits
    QString rankSalt;  // empty unless 26 ASCII letters and digits

    static KugouConfig fromSettings(const Settings &settings);
    static KugouConfig current();

    // Validated base addresses (invalid when unset or not acceptable).
    QUrl base(Host host) const;

    // The same checks, throwing the text the user sees when something is missing: the settings file
    // and every missing key of the hosts a call needs, so one visit to the file fixes them all.
    QUrl requireBase(Host host) const;
    void requireBases(std::initializer_list<Host> hosts) const;
    const QString &requireLoginSalt() const;
    const QString &requireRankSalt() const;

    static bool isAcceptableSalt(const QString &salt, int length);
    static bool isAcceptableBase(const QUrl &url, Host host);

private:
    QUrl m_bases[5];
    QString m_settingsFile;
};

} // namespace hv
