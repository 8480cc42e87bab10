#pragma once

#include "../kugou/KugouPageFixture.h"
#include "MakerStandin.h"
#include "base/Clock.h"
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

// Both peers on loopback, a fresh home and a fast clock; the model is made by each test once the
// peers are set up, signed in to the maker's stand-in and, when asked, to the Kugou stand-in.
class CreativeFixture
{
public:
    std::unique_ptr<IsolatedHome> home;
    std::unique_ptr<MakerStandin> maker;
    std::unique_ptr<KugouStandin> kugou;
    std::unique_ptr<AppModel> model;
    Clock fast;
    QString output;

    void setUp()
    {
        fast.setSpeed(50);
        Clock::setInstance(&fast);
        home = std::make_unique<IsolatedHome>();
        forgetKugouSession();
        kugou = std::make_unique<KugouStandin>(testLoginSalt, testRankSalt);
        configureKugou(*kugou);
        maker = std::make_unique<MakerStandin>();
        Settings().setString(QStringLiteral("serviceBaseURL"), maker->baseUrl().toString());
        output = home->path() + QStringLiteral("/成品");
    }
    void tearDown()
    {
        model.reset();
        maker.reset();
        kugou.reset();
        home.reset();
        Clock::setInstance(nullptr);
    }

    // A model whose start-up reads are over, so they overwrite nothing a test sets afterwards.
    AppModel &makeModel(bool kugouLogin)
    {
        if (kugouLogin)
            storeLogin(*kugou);
        model = std::make_unique<AppModel>();
        QSignalSpy kugouRead(model.get(), &AppModel::kugouLoggedInChanged);
        const auto settled = [&] {
            return !kugouRead.isEmpty() && !model->checkingSession() && !model->rankLoading()
                   && (!model->kugouLoggedIn() || !model->rankLoadMessage().isEmpty());
        };
        QDeadlineTimer deadline(10000);
        while (!settled() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!settled())
            qWarning("the model's start-up did not settle");
        model->setLoginEmail(QStringLiteral("demo@halvora.test"));
        model->setApiKey(maker->issueToken());
        model->setIsAuthenticated(true);
        model->setOutputFolder(output);
        model->setStyle(QStringLiteral("伤感情歌"));
        return *model;
    }

    // Kugou serves these cleaned-up lyrics for the song.
    void serveLyrics(const ReferenceSong &s, const QString &text)
    {
        static int next = 7000;
        const QString id = QString::number(++next);
        kugou->lyricCandidates.insert(s.mid, QJsonArray{QJsonObject{{QStringLiteral("id"), id},
                                                                    {QStringLiteral("accesskey"), QStringLiteral("k")}}});
        kugou->lyricContents.insert(id + QStringLiteral("|k"), base64(text));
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
