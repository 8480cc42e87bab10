#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace hv {

// The device this program presents to Kugou, plus the user's Kugou login. Made without arguments
// it is a fresh identity: a new device id and device code, no machine id, no login.
struct KugouSession
{
    QString guid;              // 32 lower-case hex digits
    QString mid;               // decimal machine id, derived from guid once
    QString dev;               // 10 upper-case hex digits
    QString dfid = QStringLiteral("-");
    QString token;
    QString userID;
    QString nickname;

    KugouSession();

    bool isLoggedIn() const { return !token.isEmpty() && !userID.isEmpty(); }

    QByteArray toJson() const;
    // All seven members must be present as strings; anything else is no session.
    static std::optional<KugouSession> fromJson(const QByteArray &data);

    // The machine id of a device id: its MD5 digest read as a 128-bit number, in decimal.
    static QString machineID(const QString &guid);

    bool operator==(const KugouSession &) const = default;
};

} // namespace hv
