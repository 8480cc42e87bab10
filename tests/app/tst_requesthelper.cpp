#include "ModelFixture.h"
#include "app/AppModel.h"
#include "base/Errors.h"

#include <QJsonArray>
#include <QtTest>

using namespace hv;
using namespace hv::test;

class TestRequestHelper : public QObject
{
    Q_OBJECT
    std::unique_ptr<ModelFixture> fx;
    // Both pointers borrow from fx and are set again by init(). They are good only until cleanup()
    // resets the fixture, so nothing may keep them from one test to the next.
    AppModel *model = nullptr;
    MakerStandin *maker = nullptr;

    // The answer stays on the stand-in until the client gives up: only the request's own end counts.
    StandinReply heldAnswer()
    {
        // Runs while the arguments of script() are being evaluated, so the clock setting is in
        // place before any request leaves. It ends with this test's fixture.
        fx->clock.setIdleAdvance(false);
        StandinReply held = StandinReply::json(QJsonObject{{QStringLiteral("balance"), 1}});
        // Far longer than the 200 ms transfer limit in timeOutIsATransportError, so the client's
        // limit is reached long before this answer is due.
        held.delayMs = 60000;
        return held;
    }

private slots:
    void init()
    {
        fx = std::make_unique<ModelFixture>();
        model = &fx->makeModel(ModelFixture::SignIn::no);
        maker = &fx->maker;
    }
    void cleanup() { fx.reset(); }

    void addAuthTrimsTheToken_data()
    {
        QTest::addColumn<QString>("apiKey");
        QTest::addColumn<QByteArray>("header");
        // White space goes from both ends: two leading spaces and the line feed are dropped from
        // the header, while the model keeps the key as it was set.
        QTest::newRow("padded") << QStringLiteral("  hvs_abc\n") << QByteArray("Bearer hvs_abc");
        // An empty key still produces a header, with the space after the scheme left in place.
        QTest::newRow("empty") << QString() << QByteArray("Bearer ");
    }
    void addAuthTrimsTheToken()
    {
        QFETCH(QString, apiKey);
        QFETCH(QByteArray, header);
        model->setApiKey(apiKey);
        ServiceRequest r = model->serviceRequest(QStringLiteral("/v1/balance"), 60);
        model->addAuth(r);
        QCOMPARE(r.request.rawHeader("Authorization"), header);
        QCOMPARE(r.request.rawHeader("Accept"), QByteArray("application/json"));
        QCOMPARE(model->apiKey(), apiKey); // nothing else changes
    }

    void answersBecomeObjectsOrErrors_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // An empty type means success. The errorStatus column is compared in "api" rows alone;
        // "app" errors are checked by text.
        QTest::addColumn<QString>("errorType"); // "", "api", "app"
        QTest::addColumn<int>("errorStatus");
        QTest::addColumn<QString>("text");
        QTest::newRow("object") << 200 << QByteArray(R"({"balance":5})") << "" << 0 << "";
        // One key is enough, even with a null value. The next row, with no key at all, is refused
        // as malformed.
        QTest::newRow("nulls still count") << 200 << QByteArray(R"({"a":null})") << "" << 0 << "";
        QTest::newRow("empty object") << 200 << QByteArray("{}") << "app" << 0 << "接口返回格式异常";
        QTest::newRow("array") << 200 << QByteArray("[]") << "app" << 0 << "接口返回格式异常";
        QTest::newRow("scalar") << 200 << QByteArray("42") << "app" << 0 << "接口返回格式异常";
        QTest::newRow("not json") << 200 << QByteArray("<html>") << "app" << 0 << "接口返回格式异常";
        QTest::newRow("204 empty") << 204 << QByteArray() << "app" << 0 << "接口返回格式异常";
        // The service's own detail is shown when it is a string. The rows below give a list, an
        // object or no JSON, and fall back to the general text with the status kept.
        QTest::newRow("500 detail") << 500 << QByteArray(R"({"detail":"服务繁忙"})") << "api" << 500 << "服务繁忙";
        QTest::newRow("422 detail list") << 422 << QByteArray(R"({"detail":[{"loc":"x"}]})") << "api" << 422
                                         << "HTTP 请求失败";
        QTest::newRow("401 not json") << 401 << QByteArray("denied") << "api" << 401 << "HTTP 请求失败";
        QTest::newRow("404 detail object") << 404 << QByteArray(R"({"detail":{"a":1}})") << "api" << 404
                                           << "HTTP 请求失败";
    }
    void answersBecomeObjectsOrErrors()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, errorType);
        QFETCH(int, errorStatus);
        QFETCH(QString, text);
        maker->script(QStringLiteral("GET /v1/balance"), StandinReply::raw(body, status));
        const QString before = model->balanceText();
        ServiceRequest r = model->serviceRequest(QStringLiteral("/v1/balance"), 10);
        model->addAuth(r);
        const auto outcome = await(model->sendRequest(r));
        QVERIFY(outcome.done);
        // sendRequest reports through its outcome alone; turning a failure into visible text is
        // left to the caller.
        QCOMPARE(model->balanceText(), before);
        if (errorType.isEmpty()) {
            QVERIFY(!outcome.error);
            // The parsed object is written out again and compared byte for byte, so a success row
            // must spell its body in compact form, without spaces.
            QCOMPARE(QJsonDocument(*outcome.value).toJson(QJsonDocument::Compact), body);
            return;
        }
        QVERIFY(outcome.error);
        // The handlers double as the type check: an error caught by the wrong one fails on
        // errorType. Handlers are tried in order, so the one for status errors stands first.
        try {
            std::rethrow_exception(outcome.error);
        } catch (const APIRequestError &e) {
            QCOMPARE(errorType, QStringLiteral("api"));
            QCOMPARE(e.status(), errorStatus);
            QCOMPARE(e.message(), text);
        } catch (const PelloAppError &e) {
            QCOMPARE(errorType, QStringLiteral("app"));
            QCOMPARE(e.message(), text);
        }
    }

    void requestIsSentAsTheCallerBuiltIt()
    {
        ServiceRequest r = model->serviceRequest(QStringLiteral("/v1/generations"), 60);
        // The key is set after the request was built but before addAuth, which shows that the
        // token is read when addAuth runs.
        model->setApiKey(QStringLiteral("hvs_token"));
        model->addAuth(r);
        r.setJsonBody(QJsonObject{{QStringLiteral("title"), QStringLiteral("夜色")}});
        await(model->sendRequest(r));
        const auto sent = maker->received(QStringLiteral("POST /v1/generations"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].header("content-type"), QByteArray("application/json"));
        QCOMPARE(sent[0].header("authorization"), QByteArray("Bearer hvs_token"));
        QCOMPARE(sent[0].json().value(u"title").toString(), QStringLiteral("夜色"));
    }

    void noAnswerIsATransportError()
    {
        maker->script(QStringLiteral("GET /v1/balance"), StandinReply::dropped());
        ServiceRequest r = model->serviceRequest(QStringLiteral("/v1/balance"), 10);
        const auto outcome = await(model->sendRequest(r));
        // With no status line there is nothing to build an APIRequestError from, so callers can
        // tell a lost connection from a refusal.
        QVERIFY(outcome.error);
        QVERIFY_THROWS_EXCEPTION(TransportError, std::rethrow_exception(outcome.error));
    }

    // Headers arrive, then the connection ends before the announced body: a transport failure,
    // whatever the status line said, not a malformed answer.
    void answerCutShortIsATransportError_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("200") << 200;
        QTest::newRow("500") << 500;
    }
    void answerCutShortIsATransportError()
    {
        QFETCH(int, status);
        // The body is 11 bytes of an announced 200, so the client is still waiting for 189 when
        // the connection ends.
        StandinReply cut = StandinReply::raw(R"({"balance":)", status);
        cut.announcedLength = 200;
        maker->script(QStringLiteral("GET /v1/balance"), cut);
        const auto outcome = await(model->sendRequest(model->serviceRequest(QStringLiteral("/v1/balance"), 10)));
        QVERIFY(outcome.error);
        QVERIFY_THROWS_EXCEPTION(TransportError, std::rethrow_exception(outcome.error));
    }

    void timeOutIsATransportError()
    {
        maker->script(QStringLiteral("GET /v1/balance"), heldAnswer());
        ServiceRequest r = model->serviceRequest(QStringLiteral("/v1/balance"), 10);
        // Set on the finished request so that it replaces any limit serviceRequest chose, and
        // keeps the test short.
        r.request.setTransferTimeout(200);
        const auto outcome = await(model->sendRequest(r));
        QVERIFY(outcome.error);
        QVERIFY_THROWS_EXCEPTION(TransportError, std::rethrow_exception(outcome.error));
    }

    void cancelledCallerGetsACancellation()
    {
        maker->script(QStringLiteral("GET /v1/balance"), heldAnswer());
        const CancelToken token = CancelToken::create();
        // Cancelling on arrival makes sure the request is already under way. The lambda holds a
        // copy of the token, and cancelling that copy must reach the one given to sendRequest.
        connect(maker, &StandinServer::requestReceived, this, [token] { token.cancel(); });
        const auto outcome = await(model->sendRequest(model->serviceRequest(QStringLiteral("/v1/balance"), 10), token));
        // A cancellation has its own type, so a caller who gave up is not shown a network failure.
        QVERIFY_THROWS_EXCEPTION(CancelledError, std::rethrow_exception(outcome.error));
    }

    void onlyLoopbackMayUsePlainHttp_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://api.example.test" << true;
        QTest::newRow("loopback http") << "http://127.0.0.1:8080" << true;
        QTest::newRow("localhost http") << "http://localhost:8080" << true;
        QTest::newRow("remote http") << "http://api.example.test" << false;
        // Being loopback is not enough: the scheme must be http or https. The last row shows that
        // https does not excuse a user name and password in the address.
        QTest::newRow("ftp") << "ftp://127.0.0.1" << false;
        QTest::newRow("credentials") << "https://user:pw@api.example.test" << false;
    }
    void onlyLoopbackMayUsePlainHttp()
    {
        QFETCH(QString, base);
        QFETCH(bool, accepted);
        // The model already exists here, so the address is taken from the settings when needed,
        // not fixed at construction.
        model->settings().setString(QStringLiteral("serviceBaseURL"), base);
        QCOMPARE(model->serviceBaseURL().isValid(), accepted);
        if (!accepted) {
            // A refused address shows up as an invalid URL, and sending to it ends in an error
            // instead of a request. Accepted rows stop at the validity check, so no outside host
            // is contacted.
            const auto outcome = await(model->sendRequest(model->serviceRequest(QStringLiteral("/v1/balance"), 10)));
            QVERIFY_THROWS_EXCEPTION(PelloAppError, std::rethrow_exception(outcome.error));
        }
    }
};

QTEST_GUILESS_MAIN(TestRequestHelper)
#include "tst_requesthelper.moc"
