#include "KugouFixture.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "base/Json.h"

using namespace hv;
using namespace hv::test;

class TestKugouSigning : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;
    std::unique_ptr<KugouStandin> kugou;

    // Gives an identity with mid filled in. It is stored on the first call, so later calls within
    // one case return the same identity and parameters built from them agree.
    KugouSession device() { return *await(KugouClient::device()).value; }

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
        // Teardown runs in the reverse order of init(): the server goes before the home it was set
        // up in.
        kugou.reset();
        home.reset();
    }

    void md5IsLowerCaseHexOfUtf8()
    {
        QCOMPARE(KugouClient::md5(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
        // A null string hashes like an empty one; this is the well-known MD5 of zero bytes.
        QCOMPARE(KugouClient::md5(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
        // A character outside ASCII shows which bytes are hashed: UTF-16 or Latin-1 input would
        // give another digest.
        QCOMPARE(KugouClient::md5(QStringLiteral("歌")), QStringLiteral("f45782691b09bf13cde255a98d32e010"));
    }

    void signatureFramesTheSortedUnencodedPairsWithTheSalt()
    {
        // The pairs are passed with b before a, and one value contains "&=", so the case covers
        // both the sorting and the use of raw values.
        const KugouParams out = KugouClient::signedParams({{QStringLiteral("b"), QStringLiteral("2")},
                                                           {QStringLiteral("a"), QStringLiteral("1&=")}},
                                                          QStringLiteral("SALT"));
        QCOMPARE(out.size(), 3);
        // Pairs are joined as key=value with nothing between them, and the salt stands at both
        // ends: a with value "1&=" and b with value "2" give "a=1&=" followed by "b=2", framed by
        // SALT. A separator or an encoded "&" would change the digest.
        QCOMPARE(out.value(QStringLiteral("signature")), KugouClient::md5(QStringLiteral("SALTa=1&=b=2SALT")));
    }

    void loginParamsTakeTheSessionAndLetExtrasWin()
    {
        const KugouSession session = device();
        const KugouParams p =
            KugouClient::loginParams(session, {{QStringLiteral("appid"), QStringLiteral("1001")}}, testLoginSalt);
        // appid is one of the parameters the client fills in by itself, so this shows that a
        // caller's extra replaces the default instead of being dropped.
        QCOMPARE(p.value(QStringLiteral("appid")), QStringLiteral("1001"));
        QCOMPARE(p.value(QStringLiteral("clientver")), QStringLiteral("20489"));
        QCOMPARE(p.value(QStringLiteral("mid")), session.mid);
        QCOMPARE(p.value(QStringLiteral("dfid")), QStringLiteral("-"));
        QCOMPARE(p.value(QStringLiteral("uuid")), QStringLiteral("-"));
        const qint64 sent = p.value(QStringLiteral("clienttime")).toLongLong();
        // The second may tick over between building the parameters and reading the clock here, so
        // a difference of one is allowed.
        QVERIFY(qAbs(sent - hv::clock().now().toSecsSinceEpoch()) <= 1);
        KugouParams unsignedPart = p;
        unsignedPart.remove(QStringLiteral("signature"));
        // Signing the same parameters again without the old signature must give the identical map.
        // That proves the signature was made last, over the final set including the overridden
        // appid.
        QCOMPARE(KugouClient::signedParams(unsignedPart, testLoginSalt), p);
    }

    // Values with form delimiters and non-ASCII text arrive whole, and the signature over the
    // unencoded values still checks out on the other side.
    void valuesReachThePeerExactly_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plus and ampersand") << "a+b&c";
        QTest::newRow("page address") << "https://web.kugou.test/apps/loginQRCode/html/index.html?appid=1005&";
        QTest::newRow("equals, hash, percent") << "x=y#z 100%";
        QTest::newRow("chinese with spaces") << "晚风 吹过 + 海";
    }
    void valuesReachThePeerExactly()
    {
        QFETCH(QString, value);
        const KugouParams params =
            KugouClient::loginParams(device(), {{QStringLiteral("qrcode_txt"), value}}, testLoginSalt);
        const auto answer = await(KugouClient::get(kugou->baseUrl(), QStringLiteral("/v2/qrcode"), params,
                                                   KugouClient::loginUserAgent));
        QVERIFY2(!answer.error, qPrintable(errorOf(answer.error)));
        QCOMPARE(kugou->rejectedSignatures, 0);
        bool wellFormed = false;
        const auto received = KugouStandin::paramsOf(kugou->received(QStringLiteral("GET /v2/qrcode")).value(0), &wellFormed);
        QVERIFY(wellFormed);
        QCOMPARE(received.value(QStringLiteral("qrcode_txt")), value);
        // Comparing the whole map also catches a parameter that was added, lost or changed beside
        // the one under test.
        QCOMPARE(received, params);
    }

    void tamperedOrWronglySaltedRequestsAreRejected()
    {
        KugouParams tampered = KugouClient::loginParams(device(), {{QStringLiteral("qrcode_txt"), QStringLiteral("a+b&c")}},
                                                        testLoginSalt);
        // The value is changed after signing, so the signature still belongs to "a+b&c" while
        // "a+b&d" is sent.
        tampered[QStringLiteral("qrcode_txt")] = QStringLiteral("a+b&d");
        await(KugouClient::get(kugou->baseUrl(), QStringLiteral("/v2/qrcode"), tampered, KugouClient::loginUserAgent));
        QCOMPARE(kugou->rejectedSignatures, 1);

        Settings().setString(KugouConfig::loginSaltKey, QStringLiteral("Another0Salt0Of0The0Same0Length0"));
        const auto qr = await(KugouClient::createQR());
        QCOMPARE(errorOf(qr.error), QStringLiteral("酷狗没有返回可用的登录二维码"));
        // The counter runs on through the case: one for the tampered request, one for the wrongly
        // salted one.
        QCOMPARE(kugou->rejectedSignatures, 2);
    }

    void answersThatAreNotUsable_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        // Well-formed JSON that is not an object is reported as an unavailable service, not as a
        // decoding failure.
        QTest::newRow("array") << 200 << QByteArray("[1,2]") << "酷狗服务暂时不可用";
        QTest::newRow("bare string") << 200 << QByteArray("\"ok\"") << "json"; // no fragments, as the reader is strict
        // The status decides before the body does: an error status makes the answer unusable even
        // when the body would have been acceptable.
        QTest::newRow("500 with JSON") << 500 << QByteArray(R"({"status":1,"data":{}})") << "酷狗服务暂时不可用";
        QTest::newRow("404") << 404 << QByteArray("{}") << "酷狗服务暂时不可用";
        // 204 is a success status, so its empty body reaches the parser and fails there.
        QTest::newRow("204 empty") << 204 << QByteArray() << "json";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << "json";
    }
    void answersThatAreNotUsable()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        kugou->script(QStringLiteral("GET /probe"), StandinReply::raw(body, status));
        const auto answer = await(KugouClient::get(kugou->baseUrl(), QStringLiteral("/probe"), {}, {}));
        QVERIFY(answer.error);
        // "json" is a marker in the table, not a message. Rows with it check the type of the
        // exception as well as its text; the others compare the text alone.
        if (error == u"json") {
            // a decoding failure, told in the status lines' language, never the parser's English
            try {
                std::rethrow_exception(answer.error);
            } catch (const json::DecodeError &) {
            } catch (...) {
                QFAIL("expected a decoding failure");
            }
            QCOMPARE(errorOf(answer.error), QStringLiteral("酷狗返回的数据无法解析"));
        } else {
            QCOMPARE(errorOf(answer.error), error);
        }
    }

    void transportFailuresNeverShowTheAddress()
    {
        kugou->script(QStringLiteral("GET /probe"), StandinReply::dropped());
        const auto answer = await(KugouClient::get(kugou->baseUrl(), QStringLiteral("/probe"),
                                                   {{QStringLiteral("token"), QStringLiteral("secret-token")}}, {}));
        QVERIFY(answer.error);
        try {
            // The outcome holds the failure as an exception pointer, so it has to be rethrown to
            // look at its type and message.
            std::rethrow_exception(answer.error);
        } catch (const TransportError &e) {
            // The token travels in the query, so a message that quoted the request URL would put
            // it on screen along with the host.
            QVERIFY(!e.message().contains(QStringLiteral("secret-token")));
            QVERIFY(!e.message().contains(QStringLiteral("127.0.0.1")));
        } catch (...) {
            QFAIL("expected a transport error");
        }
    }

    void cancellingAbortsTheRequest()
    {
        // The answer would come long after the wait gives up: only the cancel can end the request.
        StandinReply never = StandinReply::json(QJsonObject{{QStringLiteral("status"), 1}});
        // The delay is given in milliseconds: 10 * 60 * 1000 makes ten minutes.
        never.delayMs = 10 * 60 * 1000;
        kugou->script(QStringLiteral("GET /probe"), never);
        const CancelToken token = CancelToken::create();
        // Cancelling from the server's signal guarantees that the request is already under way, so
        // this covers aborting a running request and not merely refusing to start one.
        connect(kugou.get(), &StandinServer::requestReceived, this, [token] { token.cancel(); });
        const auto answer = await(KugouClient::get(kugou->baseUrl(), QStringLiteral("/probe"), {}, {}, token));
        QCOMPARE(errorOf(answer.error), CancelledError().message());
    }

    void userAgentsPerEndpoint()
    {
        // ranks() needs a logged-in session; without one it would stop before sending anything.
        storeLogin(*kugou);
        await(KugouClient::createQR());
        await(KugouClient::ranks());
        await(KugouClient::search(QStringLiteral("晚风")));
        QCOMPARE(kugou->received(QStringLiteral("GET /v2/qrcode")).value(0).header("User-Agent"),
                 KugouClient::loginUserAgent);
        QCOMPARE(kugou->received(QStringLiteral("GET /ocean/v6/rank/list")).value(0).header("User-Agent"),
                 KugouClient::gatewayUserAgent);
        const QByteArray searchAgent =
            kugou->received(QStringLiteral("GET /api/v3/search/song")).value(0).header("User-Agent");
        QVERIFY(searchAgent != KugouClient::loginUserAgent && searchAgent != KugouClient::gatewayUserAgent);
        const auto search = KugouStandin::paramsOf(kugou->received(QStringLiteral("GET /api/v3/search/song")).value(0));
        // Search goes out unsigned and without the token, even though a login is stored at this
        // point.
        QVERIFY(!search.contains(QStringLiteral("signature")) && !search.contains(QStringLiteral("token")));
    }

    void rankParamsNeedALoginButStoreTheIdentityFirst()
    {
        KugouSession tokenOnly;
        // A token without a user id does not count as a login, which is what makes rankParams()
        // refuse below.
        tokenOnly.token = QStringLiteral("t");
        QVERIFY(!await(KugouSessionStore::save(tokenOnly)).error);
        const auto params = await(KugouClient::rankParams({}, testRankSalt));
        QCOMPARE(errorOf(params.error), QStringLiteral("请先在软件内登录酷狗"));
        // The device step runs before the login check, so mid is already worked out from guid and
        // saved although the call as a whole fails.
        QCOMPARE(storedSession().session.mid, KugouSession::machineID(tokenOnly.guid));
        QVERIFY(kugou->requests().isEmpty());
    }

    // Without its salts and hosts the client says so and sends nothing, and stores nothing.
    void missingConfigurationSendsNothing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error");
        // The settings window has no field for the hosts: the message names the file (<file>, in the
        // test's own home) and the keys.
        const auto noHost = [](const char *keys) {
            return QStringLiteral("未设置可用的酷狗服务地址：请在 <file> 中填写 ") + QString::fromUtf8(keys)
                 + QStringLiteral("（非本机地址须使用 https）");
        };
        const QString noSalt = QStringLiteral("未设置酷狗登录签名参数：请在 <file> 中填写 kugouLoginSalt（32 位字母或数字）");
        QTest::newRow("no login salt") << KugouConfig::loginSaltKey << "" << noSalt;
        // This salt has 31 characters, one short of the 32 required.
        QTest::newRow("short login salt") << KugouConfig::loginSaltKey << "TestLoginSalt0123456789abcdefXY"
                                          << noSalt;
        // Here the length is right at 32, but the closing dash is neither a letter nor a digit.
        QTest::newRow("salt outside the alphabet") << KugouConfig::loginSaltKey << "TestLoginSalt0123456789abcdefXY-"
                                                   << noSalt;
        QTest::newRow("no login host") << KugouConfig::hostKey(KugouConfig::Host::Login) << "" << noHost("kugouLoginHost");
        QTest::newRow("plain http login host") << KugouConfig::hostKey(KugouConfig::Host::Login)
                                               << "http://login.kugou.example" << noHost("kugouLoginHost");
        QTest::newRow("host with a path") << KugouConfig::hostKey(KugouConfig::Host::Login)
                                          << "STANDIN/v2" << noHost("kugouLoginHost");
        // The web host is checked before the first request too: with a usable login host, creating
        // the QR code still stops without sending anything.
        QTest::newRow("plain http web host") << KugouConfig::hostKey(KugouConfig::Host::MobileWeb)
                                             << "http://web.kugou.example" << noHost("kugouMobileWebHost");
    }
    void missingConfigurationSendsNothing()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, error);
        Settings().setString(key, QString(value).replace(QStringLiteral("STANDIN"), kugou->baseUrl().toString()));
        const auto qr = await(KugouClient::createQR());
        // The settings file lies in this case's own home, so its path is put into the expected
        // text here.
        QCOMPARE(errorOf(qr.error), error.replace(QStringLiteral("<file>"), home->configHome() + QStringLiteral("/Halvora/HalvoraMusic.ini")));
        QVERIFY(kugou->requests().isEmpty());
        // The configuration is checked ahead of the device step; otherwise an identity would have
        // been stored by now.
        QCOMPARE(storedSession().state, KugouSessionStore::ReadState::Missing);
    }

    // The rules differ by host: https is accepted for the gateway and lyrics hosts, plain http for
    // the gateway only on loopback, and for search elsewhere too. User info and a query are
    // refused even with https.
    void hostForms_data()
    {
        QTest::addColumn<int>("host");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        using H = KugouConfig::Host;
        QTest::newRow("https gateway") << int(H::Gateway) << "https://gw.kugou.example" << true;
        // A port and a bare trailing slash still count as a plain base address, unlike the path
        // "/v2" refused in the configuration cases.
        QTest::newRow("https with port and slash") << int(H::Lyrics) << "https://lrc.kugou.example:8443/" << true;
        QTest::newRow("http gateway") << int(H::Gateway) << "http://gw.kugou.example" << false;
        QTest::newRow("loopback http") << int(H::Gateway) << "http://127.0.0.1:8080" << true;
        QTest::newRow("http search host") << int(H::Search) << "http://cdn.kugou.example" << true;
        QTest::newRow("user info") << int(H::Lyrics) << "https://u:p@lrc.kugou.example" << false;
        QTest::newRow("query") << int(H::Lyrics) << "https://lrc.kugou.example?x=1" << false;
        QTest::newRow("other scheme") << int(H::Search) << "ftp://cdn.kugou.example" << false;
        // The loopback exception that holds for the gateway does not extend to the web host.
        QTest::newRow("loopback web host") << int(H::MobileWeb) << "http://127.0.0.1:8080" << false;
    }
    void hostForms()
    {
        QFETCH(int, host);
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        // The host kind travels through the data table as an int and is cast back to the enum
        // here.
        QCOMPARE(KugouConfig::isAcceptableBase(QUrl(url), KugouConfig::Host(host)), accepted);
    }
};

QTEST_GUILESS_MAIN(TestKugouSigning)
#include "tst_kugousigning.moc"
