/*
 * Builds a device identity with an optional login, and turns it into compact JSON and back. A new
 * session gets a random guid and dev but an empty mid, so the caller has to assign the result of
 * machineID itself. Reading is all or nothing: a session comes back only when every field was
 * filled from the data.
 */
#include "kugou/KugouSession.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace hv {

namespace {
// Id128 gives the 32 hex digits without braces or hyphens.
QString bareUuid() { return QUuid::createUuid().toString(QUuid::Id128); }
} // namespace

KugouSession::KugouSession() : guid(bareUuid().toLower()), dev(bareUuid().left(10).toUpper()) {}

QByteArray KugouSession::toJson() const
{
    const QJsonObject o{{QStringLiteral("guid"), guid},   {QStringLiteral("mid"), mid},
                        {QStringLiteral("dev"), dev},     {QStringLiteral("dfid"), dfid},
                        {QStringLiteral("token"), token}, {QStringLiteral("userID"), userID},
                        {QStringLiteral("nickname"), nickname}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<KugouSession> KugouSession::fromJson(const QByteArray &data)
{
    const QJsonDocument doc = QJsonDocument::fromJson(data);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    KugouSession s;
    const std::pair<const char16_t *, QString *> fields[] = {
        {u"guid", &s.guid},   {u"mid", &s.mid},       {u"dev", &s.dev},          {u"dfid", &s.dfid},
        {u"token", &s.token}, {u"userID", &s.userID}, {u"nickname", &s.nickname}};
    for (const auto &[key, field] : fields) {
        const QJsonValue v = o.value(QStringView(key));
        // An empty string passes, so a session without a login still loads; an absent, null or
        // numeric member rejects the whole record.
        if (!v.isString())
            return std::nullopt;
        *field = v.toString();
    }
    return s;
}

QString KugouSession::machineID(const QString &guid)
{
    const QByteArray digest = QCryptographicHash::hash(guid.toUtf8(), QCryptographicHash::Md5);
    unsigned __int128 n = 0;
    // The cast matters where char is signed: a byte such as 0xFF would otherwise widen to -1 and
    // set all the higher bits.
    for (const char byte : digest)
        n = (n << 8) | static_cast<unsigned char>(byte);
    // The loop below writes no digit for zero.
    if (n == 0)
        return QStringLiteral("0");
    QString out;
    while (n > 0) {
        // Digits come out lowest first, hence prepend: 258 grows as 8, 58, 258.
        out.prepend(QChar(u'0' + static_cast<int>(n % 10)));
        n /= 10;
    }
    return out;
}

} // namespace hv
