#pragma once

#include "StandinServer.h"

#include <QJsonArray>

namespace hv::test {

// The Kugou music service on one loopback port for all of its hosts. Signed requests are checked
// with the salts given at construction (a bad signature gets status 0 and is counted); the rank
// requests also need the token and user id this stand-in issued at the QR confirmation.
class KugouStandin : public StandinServer
{
    Q_OBJECT
public:
    KugouStandin(QString loginSalt, QString rankSalt, QObject *parent = nullptr);

    QString loginSalt;
    QString rankSalt;

    // QR login
    QString qrKey = QStringLiteral("qr-key-1");
    QString qrImage;              // "qrcode_img" as sent: a data address with a small PNG by default
    QList<QJsonObject> qrStates;  // "data" of successive status answers; the last one repeats
    QString token = QStringLiteral("kg-token-1");
    QString userID = QStringLiteral("987");

    // ranks, songs, search, lyrics
    QJsonArray rankTree;
    QMap<qint64, QList<QJsonObject>> rankSongs; // whole ranks, served in pages
    QMap<qint64, int> rankSongDelayMs;          // by rank id: how long its page answers take
    QList<QJsonObject> searchResults;
    QMap<QString, QJsonArray> lyricCandidates;  // by song hash
    QMap<QString, QString> lyricContents;       // by id + "|" + access key: the "content" text

    int rejectedSignatures = 0;

    // The query as a form-decoding server reads it: "+" is a space, "%XX" a byte of UTF-8.
    // ok turns false on a malformed escape or a repeated name.
    static QMap<QString, QString> formDecode(const QByteArray &query, bool *ok = nullptr);
    static QMap<QString, QString> paramsOf(const StandinRequest &request, bool *ok = nullptr);
    static QString signatureOf(const QMap<QString, QString> &params, const QString &salt);

    static QString pngBase64();

private:
    bool signedWith(const StandinRequest &request, const QString &salt);
    StandinReply rejected() const;
};

} // namespace hv::test
