#pragma once

#include "base/CancelToken.h"
#include "base/Settings.h"
#include "kugou/KugouConfig.h"
#include "kugou/KugouSession.h"

#include <QImage>
#include <QJsonObject>
#include <QList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace hv {

using KugouParams = StringMap;

// The Kugou music service: one stable device identity, signed GET requests, and the few endpoints
// the program uses. Every call reads the stored session first; nothing is cached in memory.
class KugouClient
{
public:
    static inline const QByteArray loginUserAgent = "Android15-1070-11083-46-0-DiscoveryDRADProtocol-wifi";
    static inline const QByteArray gatewayUserAgent = "Android15-1070-20489-46-0-DiscoveryDRADProtocol-wifi";
    static constexpr int requestTimeoutMs = 20000;

    // ---- identity ----
    // The stored session with its machine id filled in (stored once). Throws when the keychain cannot
    // be read, so a saved login is never replaced by a fresh identity, and when the save fails.
    static QCoro::Task<KugouSession> device();

    // ---- signing ----
    static QString md5(const QString &text);
    // params plus "signature": the MD5 of salt + key=value for the sorted keys, unencoded + salt.
    static KugouParams signedParams(KugouParams params, const QString &salt);
    static KugouParams loginParams(const KugouSession &session, const KugouParams &extra, const QString &salt);
    // Throws "请先在软件内登录酷狗" without a token and user id; sends nothing.
    static QCoro::Task<KugouParams> rankParams(KugouParams extra, QString salt);

    // ---- transport ----
    // Each name and value percent-encoded so it arrives whole ("+" and "&" included).
    static QByteArray encodeQuery(const KugouParams &params);
    // GET base + path with the parameters as the query; the answer's top-level JSON object.
    static QCoro::Task<QJsonObject> get(QUrl base, QString path, KugouParams params, QByteArray userAgent,
                                        CancelToken token = {});

    // ---- endpoints ----
    struct QRCode
    {
        QString key;
        QImage image;
    };
    struct RankPage
    {
        QList<QJsonObject> songs;
        qint64 total = 0;
    };

    static QCoro::Task<QRCode> createQR(CancelToken token = {});
    // "waiting", "scanned", "confirmed" (the login is stored by then) or "expired".
    static QCoro::Task<QString> checkQR(QString key, CancelToken token = {});
    static QCoro::Task<QList<QJsonObject>> ranks(CancelToken token = {});
    static QCoro::Task<RankPage> rankSongs(qint64 rankID, qint64 page, CancelToken token = {});
    static QCoro::Task<QList<QJsonObject>> search(QString keyword, CancelToken token = {});
    // The cleaned lyrics of one song, lines joined with "\n".
    static QCoro::Task<QString> lyrics(QString hash, QString title, QString artist, CancelToken token = {});

    // ---- reference lyrics ----
    // Base64 with padding and nothing outside the alphabet (no line breaks); nullopt otherwise.
    static std::optional<QByteArray> strictBase64(const QString &text);
    // Timed LRC text to plain lines; throws when fewer than two lines are left.
    static QString cleanLyrics(const QString &text, const QString &title, const QString &artist);
};

} // namespace hv
