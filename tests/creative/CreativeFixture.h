#pragma once

#include "../kugou/KugouPageFixture.h"
#include "ModelFixture.h"
#include "app/AppModel.h"
#include "creative/TopicDedupPolicy.h"

#include <QSignalSpy>

namespace hv::test {

inline const QString lyricsKey = QStringLiteral("POST /v1/workflow/lyrics");
inline const QString generationsKey = QStringLiteral("POST /v1/generations");
inline const QString kugouSearchKey = QStringLiteral("GET /search");
inline const QString rankSongKey = QStringLiteral("GET /ocean/v6/rank/song");

inline QString base64(const QString &text) { return QString::fromLatin1(text.toUtf8().toBase64()); }

inline ReferenceSong song(QChar c, const QString &title, const QString &artist = QStringLiteral("歌手甲"))
{
    return ReferenceSong{QString(32, c), title, artist};
}

// The model fixture with the Kugou stand-in beside the maker's; the model is made by each test once
// the peers are set up, signed in to the maker's stand-in and, when asked, to the Kugou stand-in.
class CreativeFixture : public ModelFixture
{
public:
    KugouStandin kugou{testLoginSalt, testRankSalt};

    CreativeFixture() { configureKugou(kugou); }

    AppModel &makeModel(bool kugouLogin)
    {
        if (kugouLogin)
            storeLogin(kugou);
        ModelFixture::makeModel();
        model->setStyle(QStringLiteral("伤感情歌"));
        return *model;
    }

    // Kugou serves these cleaned-up lyrics for the song.
    void serveLyrics(const ReferenceSong &s, const QString &text)
    {
        static int next = 7000;
        const QString id = QString::number(++next);
        kugou.lyricCandidates.insert(s.mid, QJsonArray{QJsonObject{{QStringLiteral("id"), id},
                                                                    {QStringLiteral("accesskey"), QStringLiteral("k")}}});
        kugou.lyricContents.insert(id + QStringLiteral("|k"), base64(text));
    }

    QList<QJsonObject> bodiesOf(StandinServer &server, const QString &key) const
    {
        QList<QJsonObject> out;
        for (const StandinRequest &r : server.received(key))
            out.append(r.json());
        return out;
    }
};

} // namespace hv::test
