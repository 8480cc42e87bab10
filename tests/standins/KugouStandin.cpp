/*
 * Answers QR login, rank, search and lyric requests from data that tests place in public fields.
 * The constructor registers one handler per path, and the handlers read those fields at request
 * time, so a change takes effect with the next request. The login and rank handlers first go
 * through signedWith, which decodes the query, recomputes the signature and counts a mismatch; the
 * rank handlers then compare token and user id. Song search and the lyric paths check neither.
 */
#include "KugouStandin.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>

namespace hv::test {

namespace {
// Adds status 1 unless the members already carry a status of their own.
QJsonObject answer(const QJsonObject &members)
{
    QJsonObject o = members;
    if (!o.contains(u"status"))
        o.insert(QStringLiteral("status"), 1);
    return o;
}
} // namespace

QString KugouStandin::pngBase64()
{
    QImage image(8, 8, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the fill is what makes the picture the same on
    // every run.
    image.fill(Qt::black);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(buffer.data().toBase64());
}

// Splits into pairs and names before decoding, so an encoded %26 or %3D stays inside its value:
// a=1&&b=x%3Dy gives a as 1 and b as x=y, with the empty pair skipped. Decoding carries on after a
// problem, which shows only in ok.
QMap<QString, QString> KugouStandin::formDecode(const QByteArray &query, bool *ok)
{
    bool good = true;
    QMap<QString, QString> out;
    auto decode = [&good](QByteArray part) {
        // Must come before the percent decoding, or a literal plus sent as %2B would become a
        // space as well.
        part.replace('+', ' ');
        for (qsizetype i = part.indexOf('%'); i >= 0; i = part.indexOf('%', i + 1)) {
            const QByteArray hex = part.mid(i + 1, 2);
            bool isHex = hex.size() == 2;
            hex.toInt(&isHex, 16);
            if (!isHex)
                good = false;
        }
        return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
    };
    for (const QByteArray &pair : query.split('&')) {
        if (pair.isEmpty())
            continue;
        // Only the first equals sign separates, so a value may contain more; a pair without one
        // gets an empty value.
        const qsizetype eq = pair.indexOf('=');
        const QString name = decode(eq < 0 ? pair : pair.left(eq));
        const QString value = eq < 0 ? QString() : decode(pair.mid(eq + 1));
        // A repeated name clears the flag, yet the map still ends up with the last value.
        if (out.contains(name))
            good = false;
        out.insert(name, value);
    }
    if (ok)
        *ok = good;
    return out;
}

QMap<QString, QString> KugouStandin::paramsOf(const StandinRequest &request, bool *ok)
{
    const qsizetype q = request.rawTarget.indexOf('?');
    return formDecode(q < 0 ? QByteArray() : request.rawTarget.mid(q + 1), ok);
}

// QMap iterates in ascending key order, so the order in the request does not matter. With b=2, a=1
// and salt S the hashed text is Sa=1b=2S; the signature parameter itself is left out, and the
// result is lower-case hex.
QString KugouStandin::signatureOf(const QMap<QString, QString> &params, const QString &salt)
{
    QString joined;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        if (it.key() != u"signature")
            joined += it.key() + u'=' + it.value();
    return QString::fromLatin1(
        QCryptographicHash::hash((salt + joined + salt).toUtf8(), QCryptographicHash::Md5).toHex());
}

// Fails on a query that did not decode cleanly even if its signature matches. Each failure raises
// the counter, so a handler should call this once per request.
bool KugouStandin::signedWith(const StandinRequest &request, const QString &salt)
{
    bool ok = false;
    const QMap<QString, QString> params = paramsOf(request, &ok);
    if (ok && params.value(QStringLiteral("signature")) == signatureOf(params, salt))
        return true;
    ++rejectedSignatures;
    return false;
}

StandinReply KugouStandin::rejected() const
{
    return StandinReply::json(QJsonObject{{QStringLiteral("status"), 0}, {QStringLiteral("error_code"), 20010},
                                          {QStringLiteral("error"), QStringLiteral("signature error")}});
}

// The parameters are named differently from the members, so loginSalt and rankSalt in the body
// mean the members and not the moved-from arguments.
KugouStandin::KugouStandin(QString loginSaltValue, QString rankSaltValue, QObject *parent)
    : StandinServer(parent), loginSalt(std::move(loginSaltValue)), rankSalt(std::move(rankSaltValue))
{
    qrImage = QStringLiteral("data:image/png;base64,") + pngBase64();

    route(QStringLiteral("GET /v2/qrcode"), [this](const StandinRequest &r) {
        if (!signedWith(r, loginSalt))
            return rejected();
        return StandinReply::json(answer(
            {{QStringLiteral("data"), QJsonObject{{QStringLiteral("qrcode"), qrKey},
                                                  {QStringLiteral("qrcode_img"), qrImage}}}}));
    });

    route(QStringLiteral("GET /v2/get_userinfo_qrcode"), [this](const StandinRequest &r) {
        if (!signedWith(r, loginSalt))
            return rejected();
        // An unknown key is not a failed request: the outer status stays 1 and only the one inside
        // data is 0.
        if (paramsOf(r).value(QStringLiteral("qrcode")) != qrKey)
            return StandinReply::json(answer({{QStringLiteral("data"), QJsonObject{{QStringLiteral("status"), 0}}}}));
        QJsonObject data{{QStringLiteral("status"), 1}};
        // Takes states from the front until one is left, so A, B is answered as A, B, B and so on.
        // With no states scripted, the answer is a bare status 1.
        if (!qrStates.isEmpty())
            data = qrStates.size() > 1 ? qrStates.takeFirst() : qrStates.first();
        return StandinReply::json(answer({{QStringLiteral("data"), data}}));
    });

    // A local of the constructor, so the rank handlers capture it by value to keep it alive after
    // construction.
    auto loggedIn = [this](const StandinRequest &r) {
        const auto p = paramsOf(r);
        return p.value(QStringLiteral("token")) == token && p.value(QStringLiteral("userid")) == userID;
    };

    route(QStringLiteral("GET /ocean/v6/rank/list"), [this, loggedIn](const StandinRequest &r) {
        if (!signedWith(r, rankSalt))
            return rejected();
        if (!loggedIn(r))
            return StandinReply::json(QJsonObject{{QStringLiteral("status"), 0}, {QStringLiteral("error_code"), 20018}});
        return StandinReply::json(answer({{QStringLiteral("data"), QJsonObject{{QStringLiteral("info"), rankTree}}}}));
    });

    route(QStringLiteral("GET /ocean/v6/rank/song"), [this, loggedIn](const StandinRequest &r) {
        if (!signedWith(r, rankSalt))
            return rejected();
        if (!loggedIn(r))
            return StandinReply::json(QJsonObject{{QStringLiteral("status"), 0}, {QStringLiteral("error_code"), 20018}});
        const auto p = paramsOf(r);
        const qint64 rank = p.value(QStringLiteral("rankid")).toLongLong();
        // Separates an unknown rank, which is an error, from a known rank without songs, which
        // gets an empty page.
        if (!rankSongs.contains(rank))
            return StandinReply::json(QJsonObject{{QStringLiteral("status"), 0}, {QStringLiteral("error_code"), 20002}});
        const QList<QJsonObject> &all = rankSongs[rank];
        // A missing or non-numeric size or page reads as 0 and is raised to 1, which also keeps
        // the start index from going negative.
        const qint64 size = std::max<qint64>(1, p.value(QStringLiteral("pagesize")).toLongLong());
        const qint64 page = std::max<qint64>(1, p.value(QStringLiteral("page")).toLongLong());
        QJsonArray info;
        // Pages count from 1. With 5 songs and size 2, page 3 covers only index 4 and page 4 is
        // empty, while total stays 5.
        for (qint64 i = (page - 1) * size; i < std::min<qint64>(all.size(), page * size); ++i)
            info.append(all[i]);
        StandinReply reply = StandinReply::json(answer(
            {{QStringLiteral("data"), QJsonObject{{QStringLiteral("info"), info}, {QStringLiteral("total"), all.size()}}}}));
        reply.delayMs = rankSongDelayMs.value(rank);
        return reply;
    });

    route(QStringLiteral("GET /api/v3/search/song"), [this](const StandinRequest &r) {
        const auto p = paramsOf(r);
        const qint64 size = p.value(QStringLiteral("pagesize")).toLongLong();
        QJsonArray info;
        // Without a pagesize the limit is 0 and the list comes back empty.
        for (qint64 i = 0; i < std::min<qint64>(size, searchResults.size()); ++i)
            info.append(searchResults[i]);
        return StandinReply::json(answer({{QStringLiteral("data"), QJsonObject{{QStringLiteral("info"), info}}}}));
    });

    route(QStringLiteral("GET /search"), [this](const StandinRequest &r) {
        const QString hash = paramsOf(r).value(QStringLiteral("hash"));
        return StandinReply::json(QJsonObject{{QStringLiteral("status"), 200},
                                              {QStringLiteral("candidates"), lyricCandidates.value(hash)}});
    });

    route(QStringLiteral("GET /download"), [this](const StandinRequest &r) {
        const auto p = paramsOf(r);
        const QString key = p.value(QStringLiteral("id")) + u'|' + p.value(QStringLiteral("accesskey"));
        if (!lyricContents.contains(key))
            return StandinReply::json(QJsonObject{{QStringLiteral("status"), 404}});
        return StandinReply::json(QJsonObject{{QStringLiteral("status"), 200}, {QStringLiteral("fmt"), QStringLiteral("lrc")},
                                              {QStringLiteral("content"), lyricContents.value(key)}});
    });
}

} // namespace hv::test
