#include "KugouFixture.h"
#include "app/AppModel.h"

using namespace hv;
using namespace hv::test;

namespace {
QJsonObject song(int n)
{
    return {{QStringLiteral("hash"), QStringLiteral("%1").arg(n, 32, 16, QChar(u'0')).toUpper()},
            {QStringLiteral("songname"), QStringLiteral("歌%1").arg(n)},
            {QStringLiteral("authors"), QJsonArray{QJsonObject{{QStringLiteral("author_name"), QStringLiteral("甲")}}}}};
}

QString base64(const QByteArray &bytes) { return QString::fromLatin1(bytes.toBase64()); }
} // namespace

class TestKugouEndpoints : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;
    std::unique_ptr<KugouStandin> kugou;

    QMap<QString, QString> sent(const QString &key) { return KugouStandin::paramsOf(kugou->received(key).value(0)); }

private slots:
    void init()
    {
        home = std::make_unique<IsolatedHome>();
        forgetKugouSession();
        kugou = std::make_unique<KugouStandin>(testLoginSalt, testRankSalt);
        configureKugou(*kugou);
    }
    void cleanup()
    {
        kugou.reset();
        home.reset();
    }

    void createQRGivesTheKeyAndPicture()
    {
        const auto qr = await(KugouClient::createQR());
        QVERIFY2(!qr.error, qPrintable(errorOf(qr.error)));
        QCOMPARE(qr.value->key, QStringLiteral("qr-key-1"));
        QCOMPARE(qr.value->image.size(), QSize(8, 8));
        QCOMPARE(kugou->rejectedSignatures, 0);
        const auto p = sent(QStringLiteral("GET /v2/qrcode"));
        QCOMPARE(p.value(QStringLiteral("appid")), QStringLiteral("1001"));
        QCOMPARE(p.value(QStringLiteral("type")), QStringLiteral("1"));
        QCOMPARE(p.value(QStringLiteral("plat")), QStringLiteral("4"));
        QCOMPARE(p.value(QStringLiteral("srcappid")), QStringLiteral("2919"));
        QCOMPARE(p.value(QStringLiteral("qrcode_txt")),
                 testWebHost + QStringLiteral("/apps/loginQRCode/html/index.html?appid=1005&"));
        QCOMPARE(p.value(QStringLiteral("mid")), storedSession().session.mid);
    }

    void createQRPictureForms_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("usable");
        const QString png = KugouStandin::pngBase64();
        QTest::newRow("data address") << "data:image/png;base64," + png << true;
        QTest::newRow("no comma") << png << true;
        QTest::newRow("trailing comma") << "data:image/png;base64," + png + "," << true;
        QTest::newRow("not base64") << "data:image/png;base64,@@@@" << false;
        QTest::newRow("line break in base64") << png.left(8) + "\n" + png.mid(8) << false;
        QTest::newRow("not an image") << base64("hello world!") << false;
        QTest::newRow("empty") << "" << false;
    }
    void createQRPictureForms()
    {
        QFETCH(QString, picture);
        QFETCH(bool, usable);
        kugou->qrImage = picture;
        const auto qr = await(KugouClient::createQR());
        QCOMPARE(errorOf(qr.error), usable ? QString() : QStringLiteral("酷狗没有返回可用的登录二维码"));
    }

    void createQRWithoutData()
    {
        kugou->script(QStringLiteral("GET /v2/qrcode"), StandinReply::json(QJsonObject{{QStringLiteral("status"), 1}}));
        QCOMPARE(errorOf(await(KugouClient::createQR()).error), QStringLiteral("酷狗没有返回可用的登录二维码"));
    }

    void checkQRStates_data()
    {
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<QString>("state");
        QTest::newRow("waiting") << QJsonObject{{"status", 1}} << "waiting";
        QTest::newRow("scanned") << QJsonObject{{"status", 2}} << "scanned";
        QTest::newRow("status 3") << QJsonObject{{"status", 3}} << "expired";
        QTest::newRow("status as text") << QJsonObject{{"status", "4"}, {"token", "t"}, {"userid", 1}} << "expired";
        QTest::newRow("no status") << QJsonObject{} << "expired";
    }
    void checkQRStates()
    {
        QFETCH(QJsonObject, data);
        QFETCH(QString, state);
        kugou->qrStates = {data};
        const auto answer = await(KugouClient::checkQR(QStringLiteral("qr-key-1")));
        QCOMPARE(*answer.value, state);
        QVERIFY(!storedSession().session.isLoggedIn());
        QCOMPARE(kugou->rejectedSignatures, 0);
    }

    void checkQRWithoutDataIsExpired()
    {
        kugou->script(QStringLiteral("GET /v2/get_userinfo_qrcode"), StandinReply::json(QJsonObject{{"status", 1}}));
        QCOMPARE(*await(KugouClient::checkQR(QStringLiteral("qr-key-1"))).value, QStringLiteral("expired"));
    }

    void confirmationStoresTheLogin()
    {
        kugou->qrStates = {QJsonObject{{"status", 2}},
                           QJsonObject{{"status", 4}, {"token", kugou->token}, {"userid", 987}}};
        QCOMPARE(*await(KugouClient::checkQR(QStringLiteral("qr-key-1"))).value, QStringLiteral("scanned"));
        const KugouSession before = storedSession().session;
        QCOMPARE(*await(KugouClient::checkQR(QStringLiteral("qr-key-1"))).value, QStringLiteral("confirmed"));

        const KugouSession after = storedSession().session;
        QCOMPARE(after.token, kugou->token);
        QCOMPARE(after.userID, QStringLiteral("987"));
        QCOMPARE(after.nickname, QStringLiteral("酷狗用户"));
        QCOMPARE(after.guid, before.guid);
        QCOMPARE(after.mid, before.mid);
        QCOMPARE(after.dev, before.dev);

        const auto p = sent(QStringLiteral("GET /v2/get_userinfo_qrcode"));
        QCOMPARE(p.value(QStringLiteral("appid")), QStringLiteral("1005"));
        QCOMPARE(p.value(QStringLiteral("qrcode")), QStringLiteral("qr-key-1"));
        QCOMPARE(p.value(QStringLiteral("dev")), before.dev);
        QCOMPARE(kugou->received(QStringLiteral("GET /v2/get_userinfo_qrcode")).value(0).header("User-Agent"),
                 KugouClient::loginUserAgent);

        // the stored login now opens the signed rank requests
        QVERIFY(!await(KugouClient::ranks()).error);
    }

    void confirmationWithoutCredentials_data()
    {
        QTest::addColumn<QJsonObject>("data");
        QTest::newRow("no token") << QJsonObject{{"status", 4}, {"userid", 987}};
        QTest::newRow("no user id") << QJsonObject{{"status", 4}, {"token", "t"}};
        QTest::newRow("empty token") << QJsonObject{{"status", 4}, {"token", ""}, {"userid", "987"}};
    }
    void confirmationWithoutCredentials()
    {
        QFETCH(QJsonObject, data);
        kugou->qrStates = {data};
        const auto answer = await(KugouClient::checkQR(QStringLiteral("qr-key-1")));
        QCOMPARE(errorOf(answer.error), QStringLiteral("酷狗扫码成功，但没有返回账号凭据"));
        QVERIFY(!storedSession().session.isLoggedIn());
    }

    void ranksGiveTheTreeAsSent()
    {
        storeLogin(*kugou);
        const QJsonObject child{{"rankid", "0042"}, {"rankname", "子榜"}};
        kugou->rankTree = {QJsonObject{{"rankid", 8888}, {"rankname", "热歌榜"}, {"children", QJsonArray{child}}},
                           QJsonObject{{"rankid", "abc"}, {"rankname", "坏榜"}}, QJsonValue(5)};
        const auto ranks = await(KugouClient::ranks());
        QVERIFY2(!ranks.error, qPrintable(errorOf(ranks.error)));
        QCOMPARE(ranks.value->size(), 2); // items that are not objects carry no rank
        QCOMPARE(ranks.value->at(0).value(u"children").toArray().first().toObject(), child);
        const auto p = sent(QStringLiteral("GET /ocean/v6/rank/list"));
        QCOMPARE(p.value(QStringLiteral("plat")), QStringLiteral("2"));
        QCOMPARE(p.value(QStringLiteral("withsong")), QStringLiteral("1"));
        QCOMPARE(p.value(QStringLiteral("parentid")), QStringLiteral("0"));
        QCOMPARE(p.value(QStringLiteral("userid")), kugou->userID);
        QCOMPARE(kugou->rejectedSignatures, 0);
    }

    void rankFailures()
    {
        storeLogin(*kugou);
        kugou->script(QStringLiteral("GET /ocean/v6/rank/list"), StandinReply::json(QJsonObject{{"status", 0}}));
        QCOMPARE(errorOf(await(KugouClient::ranks()).error), QStringLiteral("酷狗榜单暂时不可用"));
        QCOMPARE(errorOf(await(KugouClient::rankSongs(404, 1)).error), QStringLiteral("酷狗榜单歌曲暂时不可用"));
        Settings().setString(KugouConfig::rankSaltKey, QStringLiteral("WrongRankSalt0123456789abc"));
        QCOMPARE(errorOf(await(KugouClient::ranks()).error), QStringLiteral("酷狗榜单暂时不可用"));
        QCOMPARE(kugou->rejectedSignatures, 1);
    }

    void rankSongsArePaged_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("songs");
        QTest::addColumn<int>("firstIndex");
        QTest::newRow("first") << 1 << 100 << 0;
        QTest::newRow("last") << 3 << 50 << 200;
        QTest::newRow("past the end") << 4 << 0 << -1;
    }
    void rankSongsArePaged()
    {
        QFETCH(int, page);
        QFETCH(int, songs);
        QFETCH(int, firstIndex);
        storeLogin(*kugou);
        QList<QJsonObject> all;
        for (int i = 0; i < 250; ++i)
            all.append(song(i));
        kugou->rankSongs.insert(8888, all);
        const auto result = await(KugouClient::rankSongs(8888, page));
        QVERIFY2(!result.error, qPrintable(errorOf(result.error)));
        QCOMPARE(result.value->songs.size(), songs);
        QCOMPARE(result.value->total, 250);
        if (firstIndex >= 0)
            QCOMPARE(result.value->songs.first(), all[firstIndex]);
        const auto p = sent(QStringLiteral("GET /ocean/v6/rank/song"));
        QCOMPARE(p.value(QStringLiteral("rankid")), QStringLiteral("8888"));
        QCOMPARE(p.value(QStringLiteral("page")), QString::number(page));
        QCOMPARE(p.value(QStringLiteral("pagesize")), QStringLiteral("100"));
    }

    void rankSongsWithoutTotalCountTheSongs()
    {
        storeLogin(*kugou);
        kugou->script(QStringLiteral("GET /ocean/v6/rank/song"),
                      StandinReply::json(QJsonObject{{"status", 1}, {"data", QJsonObject{{"info", QJsonArray{song(1), song(2)}}}}}));
        const auto result = await(KugouClient::rankSongs(1, 1));
        QCOMPARE(result.value->total, 2);
    }

    void searchSendsTheWordsWholeWithoutSigning()
    {
        KugouSession tokenOnly; // search needs a token but no user id
        tokenOnly.token = kugou->token;
        QVERIFY(!await(KugouSessionStore::save(tokenOnly)).error);
        for (int i = 0; i < 40; ++i)
            kugou->searchResults.append(song(i));
        const QString words = QStringLiteral("晚风 & 海+浪=");
        const auto found = await(KugouClient::search(words));
        QVERIFY2(!found.error, qPrintable(errorOf(found.error)));
        QCOMPARE(found.value->size(), 30);
        const auto p = sent(QStringLiteral("GET /api/v3/search/song"));
        QCOMPARE(p, (QMap<QString, QString>{{"format", "json"}, {"keyword", words}, {"page", "1"},
                                             {"pagesize", "30"}, {"showtype", "1"}}));

        // ranks, by contrast, also need the user id
        QCOMPARE(errorOf(await(KugouClient::ranks()).error), QStringLiteral("请先在软件内登录酷狗"));
        QCOMPARE(kugou->received(QStringLiteral("GET /ocean/v6/rank/list")).size(), 0);

        kugou->script(QStringLiteral("GET /api/v3/search/song"), StandinReply::json(QJsonObject{{"status", 0}}));
        QCOMPARE(errorOf(await(KugouClient::search(words)).error), QStringLiteral("酷狗搜索暂时不可用"));
    }

    void callsWithoutALoginSendNothing()
    {
        QCOMPARE(errorOf(await(KugouClient::search(QStringLiteral("x"))).error), QStringLiteral("请先在软件内登录酷狗"));
        QCOMPARE(errorOf(await(KugouClient::lyrics(QString(32, u'A'), {}, {})).error),
                 QStringLiteral("请先在软件内登录酷狗"));
        QCOMPARE(errorOf(await(KugouClient::rankSongs(1, 1)).error), QStringLiteral("请先在软件内登录酷狗"));
        QVERIFY(kugou->requests().isEmpty());
    }

    void lyricsAreFetchedAndCleaned()
    {
        storeLogin(*kugou);
        const QString hash = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
        kugou->lyricCandidates.insert(hash, QJsonArray{QJsonObject{{"id", 7001}, {"accesskey", "K+y/=&"}}});
        kugou->lyricContents.insert(QStringLiteral("7001|K+y/=&"),
                                    base64("[ti:晚风]\r\n[ar:歌手甲]\r\n[00:01.00]作词：某人\r\n[00:20.00]<0,500,0>第一句\r\n"
                                           "[00:25.00]第一句\r\n[00:30.00]第二句\r\n"));
        const auto text = await(KugouClient::lyrics(hash, QStringLiteral("晚风"), QStringLiteral("歌手甲")));
        QVERIFY2(!text.error, qPrintable(errorOf(text.error)));
        QCOMPARE(*text.value, QStringLiteral("第一句\n第二句"));

        QCOMPARE(sent(QStringLiteral("GET /search")),
                 (QMap<QString, QString>{{"ver", "1"}, {"man", "yes"}, {"client", "pc"}, {"hash", hash}}));
        QCOMPARE(sent(QStringLiteral("GET /download")),
                 (QMap<QString, QString>{{"ver", "1"}, {"client", "pc"}, {"id", "7001"}, {"accesskey", "K+y/=&"},
                                         {"fmt", "lrc"}, {"charset", "utf8"}}));
    }

    void lyricFailures_data()
    {
        QTest::addColumn<QJsonArray>("candidates");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("error");
        const QJsonArray good{QJsonObject{{"id", "9"}, {"accesskey", "k"}}};
        const QString lyric = base64("第一句\n第二句");
        QTest::newRow("no candidates") << QJsonArray{} << lyric << "酷狗没有找到这首歌的歌词";
        QTest::newRow("first lacks the access key")
            << QJsonArray{QJsonObject{{"id", "9"}}, good.first()} << lyric << "酷狗没有找到这首歌的歌词";
        QTest::newRow("first lacks the id") << QJsonArray{QJsonObject{{"accesskey", "k"}}} << lyric
                                            << "酷狗没有找到这首歌的歌词";
        QTest::newRow("base64 with line breaks") << good << lyric.left(4) + "\n" + lyric.mid(4) << "酷狗参考歌词为空";
        QTest::newRow("not UTF-8") << good << base64(QByteArray("\xff\xfe\x00\x01\x89PNG", 8)) << "酷狗参考歌词为空";
        QTest::newRow("no content") << good << "<none>" << "酷狗参考歌词为空";
        QTest::newRow("one line") << good << base64("[00:01.00]只有一句") << "这首参考歌没有可用的完整歌词";
    }
    void lyricFailures()
    {
        QFETCH(QJsonArray, candidates);
        QFETCH(QString, content);
        QFETCH(QString, error);
        storeLogin(*kugou);
        const QString hash = QString(32, u'a');
        kugou->lyricCandidates.insert(hash, candidates);
        if (content != u"<none>")
            kugou->lyricContents.insert(QStringLiteral("9|k"), content);
        QCOMPARE(errorOf(await(KugouClient::lyrics(hash, {}, {})).error), error);
        QCOMPARE(kugou->received(QStringLiteral("GET /search")).size(), 1);
        if (error == u"酷狗没有找到这首歌的歌词")
            QCOMPARE(kugou->received(QStringLiteral("GET /download")).size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestKugouEndpoints)
#include "tst_kugouendpoints.moc"
