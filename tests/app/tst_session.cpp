#include "ModelFixture.h"
#include "app/AppModel.h"
#include "base/Clock.h"
#include "base/Keychain.h"
#include "app/SessionStore.h"

#include <QFile>
#include <QDir>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {
const QString demoEmail = QStringLiteral("demo@halvora.test");
const QString demoPassword = QStringLiteral("demo-password");

// Reads the keychain directly instead of asking the model, so a test sees what was really stored.
// The outer optional is empty when the read gave no result, the inner one when there is no item;
// both come back as an empty string.
QString storedToken()
{
    return await(keychain::read(SessionStore::service, SessionStore::account)).value.value_or(std::nullopt).value_or(QString());
}

// Returns the raw text of the file, so a search finds a value under whatever key it was written. A
// file that can't be opened gives an empty string.
QString settingsFileText()
{
    QFile file(Settings().fileName());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

class TestSession : public QObject
{
    Q_OBJECT
    // The fixture's world (home, keychain, clock, the stand-in as the service); each test makes its
    // own models, since their start and sign-in are what is tested.
    std::unique_ptr<ModelFixture> fx;
    // Borrowed from fx and set again by init(); not to be used after cleanup().
    MakerStandin *maker = nullptr;

    // Waits until the start-up restore has ended, since a test that acted earlier would race with
    // it. qWaitFor keeps the event loop running, which the restore needs in order to finish.
    std::unique_ptr<AppModel> startedModel()
    {
        auto model = std::make_unique<AppModel>();
        // A restore that never ends fails the test here; the model is still handed back, so the
        // caller's lines run on it without crashing.
        if (!QTest::qWaitFor([&] { return !model->checkingSession(); }, 10000))
            QTest::qFail("start-up restore did not finish", __FILE__, __LINE__);
        return model;
    }

    // Signs in through the real login path, so the keychain, settings and prices are filled as
    // they would be for a user. qFail marks the test as failed but does not leave the function, so
    // a model is returned in that case as well.
    std::unique_ptr<AppModel> signedInModel()
    {
        auto model = startedModel();
        model->setLoginEmail(demoEmail);
        model->setLoginPassword(demoPassword);
        await(model->login());
        if (!model->isAuthenticated())
            QTest::qFail(qPrintable(QStringLiteral("sign-in failed: ") + model->balanceText()), __FILE__, __LINE__);
        // Drops the login and pricing requests made above, so callers can make claims about the
        // whole log, such as "empty" or "exactly one".
        maker->clearLog();
        return model;
    }

private slots:
    // The fixture has to exist before the first model, which reads the keychain and settings while
    // it starts.
    void init()
    {
        fx = std::make_unique<ModelFixture>();
        maker = &fx->maker;
    }
    // The models are locals of the tests, so they are gone by the time their home, keychain and
    // server are torn down here.
    void cleanup() { fx.reset(); }

    void signInStoresTheTokenAndARestartRestoresIt()
    {
        // The spaces belong to this password. The address typed below is trimmed before it is sent
        // and stored, but the password must arrive exactly as typed.
        maker->accounts.insert(demoEmail, QStringLiteral("  pass word "));
        auto model = startedModel();
        model->setLoginEmail(QStringLiteral("  ") + demoEmail + QStringLiteral("\n"));
        model->setLoginPassword(QStringLiteral("  pass word "));
        await(model->login());

        QVERIFY(model->isAuthenticated());
        QCOMPARE(model->balanceText(), QStringLiteral("可用积分：120"));
        QVERIFY(model->apiKey().startsWith(QStringLiteral("hvs_")));
        QCOMPARE(storedToken(), model->apiKey());
        QCOMPARE(model->loginEmail(), demoEmail);
        QVERIFY(model->loginPassword().isEmpty());
        // Once signed in there is nothing left to restore, so the flag is off; a refused sign-in
        // leaves it on.
        QVERIFY(!model->shouldRestoreSession());
        QCOMPARE(Settings().string(QStringLiteral("loginEmail"), {}), demoEmail);
        QVERIFY(!settingsFileText().contains(QStringLiteral("pass word")));
        QCOMPARE(model->lyricPrice(), 2);
        QCOMPARE(model->musicPrice(), 10);
        QVERIFY(model->creativePricingLoaded());
        QVERIFY(model->recordPollingStarted());

        const auto sent = maker->received(QStringLiteral("POST /v1/auth/login"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].json(), (QJsonObject{{QStringLiteral("email"), demoEmail},
                                              {QStringLiteral("password"), QStringLiteral("  pass word ")}}));
        QCOMPARE(sent[0].header("content-type"), QByteArray("application/json"));
        // The login carries its proof in the body, so it has no token header.
        QVERIFY(sent[0].header("authorization").isEmpty());
        QCOMPARE(maker->received(QStringLiteral("GET /v1/workflow/pricing")).size(), 1);

        const QString token = model->apiKey();
        // The first model goes away before the second is made, so the token seen below can only
        // have come from the keychain.
        model.reset();
        auto again = startedModel();
        QVERIFY(again->isAuthenticated());
        QCOMPARE(again->apiKey(), token);
        QVERIFY(!again->recordPollingStarted()); // the start-up restore neither verifies nor polls
        QCOMPARE(again->balanceText(), QStringLiteral("尚未验证"));
    }

    void signInRefusals_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("text");
        const QString prefix = QStringLiteral("登录失败：");
        QTest::newRow("blank address") << "   " << "demo-password" << "" << "请输入网站账号和密码";
        QTest::newRow("empty password") << "demo@halvora.test" << "" << "" << "请输入网站账号和密码";
        QTest::newRow("wrong password") << "demo@halvora.test" << "nope" << "" << prefix + "邮箱或密码错误";
        QTest::newRow("401 without detail") << "demo@halvora.test" << "demo-password" << "401 bare"
                                            << prefix + "HTTP 请求失败";
        // In this row and the next two the service answers with success, but without a token
        // string that starts as expected. Such an answer must count as a failed sign-in and leave
        // nothing in the keychain.
        QTest::newRow("token without prefix") << "demo@halvora.test" << "demo-password" << "no prefix"
                                              << prefix + "登录会话无法保存到钥匙串";
        QTest::newRow("token not a string") << "demo@halvora.test" << "demo-password" << "numeric token"
                                            << prefix + "登录会话无法保存到钥匙串";
        QTest::newRow("no token") << "demo@halvora.test" << "demo-password" << "no token"
                                  << prefix + "登录会话无法保存到钥匙串";
        // The address has no field in the settings window: the text says which file and key set it.
        // <file>: the test's own ~/.config/Halvora/HalvoraMusic.ini.
        const QString noAddress = prefix + "未设置可用的服务地址（非本机地址须使用 https）：请在 <file> 中填写 serviceBaseURL";
        // Nothing follows the colon, so this row stores an empty service address.
        QTest::newRow("no service address") << "demo@halvora.test" << "demo-password" << "address:" << noAddress;
        QTest::newRow("plain http to another machine") << "demo@halvora.test" << "demo-password"
                                                       << "address:http://maker.example" << noAddress;
    }
    void signInRefusals()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, scenario);
        QFETCH(QString, text);
        // Filled in here because QtTest runs the data function before init(), when this row's own
        // home does not exist yet.
        text.replace(QStringLiteral("<file>"),
                     QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("Halvora/HalvoraMusic.ini")));
        const QString key = QStringLiteral("POST /v1/auth/login");
        if (scenario == u"401 bare")
            maker->script(key, StandinReply::raw("denied", 401, "text/plain"));
        else if (scenario == u"no prefix")
            maker->issueTokensWithoutPrefix = true;
        else if (scenario == u"numeric token")
            maker->script(key, StandinReply::json(QJsonObject{{QStringLiteral("access_token"), 42}}));
        else if (scenario == u"no token")
            maker->script(key, StandinReply::json(QJsonObject{{QStringLiteral("balance"), 3}}));
        else if (scenario.startsWith(u"address:"))
            Settings().setString(QStringLiteral("serviceBaseURL"), scenario.mid(8));

        auto model = startedModel();
        model->setLoginEmail(email);
        model->setLoginPassword(password);
        await(model->login());
        QCOMPARE(model->balanceText(), text);
        QVERIFY(!model->isAuthenticated());
        QVERIFY(model->apiKey().isEmpty());
        QVERIFY(storedToken().isEmpty());
        QCOMPARE(model->loginPassword(), password); // the form keeps what was typed
        // The refusal leaves the model as it was before the attempt: it may still restore a
        // session, it does not poll, and the address is not remembered in the settings.
        QVERIFY(model->shouldRestoreSession());
        QVERIFY(!model->recordPollingStarted());
        QVERIFY(!Settings().contains(QStringLiteral("loginEmail")));
        if (!password.isEmpty())
            QVERIFY(!model->balanceText().contains(password));
        if (text == u"请输入网站账号和密码" || scenario.startsWith(u"address:"))
            QVERIFY(maker->received(key).isEmpty());
    }

    void signInAnswerWithoutBalanceShowsZero()
    {
        const QString token = maker->issueToken();
        maker->script(QStringLiteral("POST /v1/auth/login"),
                      StandinReply::json(QJsonObject{{QStringLiteral("access_token"), token},
                                                     {QStringLiteral("balance"), QStringLiteral("lots")}}));
        auto model = startedModel();
        model->setLoginEmail(demoEmail);
        model->setLoginPassword(demoPassword);
        await(model->login());
        QVERIFY(model->isAuthenticated());
        // A balance of the wrong type is shown as zero and does not undo a sign-in whose token is
        // good. verifyLogin is stricter and treats such a balance as a failed refresh.
        QCOMPARE(model->balanceText(), QStringLiteral("可用积分：0"));
        QCOMPARE(storedToken(), token);
    }

    void unreachableServiceFailsTheSignIn()
    {
        maker->script(QStringLiteral("POST /v1/auth/login"), StandinReply::dropped());
        auto model = startedModel();
        model->setLoginEmail(demoEmail);
        model->setLoginPassword(demoPassword);
        await(model->login());
        QVERIFY(model->balanceText().startsWith(QStringLiteral("登录失败：")));
        // The prefix is 5 characters long, so a longer text proves that some reason follows it.
        // The wording is left open because it depends on the network layer.
        QVERIFY(model->balanceText().size() > 5);
        QVERIFY(!model->balanceText().contains(demoPassword));
        QVERIFY(!model->isAuthenticated());
    }

    // The password travels in the login's body, and a 307 or 308 re-sends the body: only a redirect
    // that stays on the service's scheme, host and port may be followed.
    void signInFollowsNoRedirectToAnotherHost_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("otherHost");
        QTest::newRow("307 to another host") << 307 << true;
        QTest::newRow("308 to another host") << 308 << true;
        QTest::newRow("307 to the same address") << 307 << false;
    }
    void signInFollowsNoRedirectToAnotherHost()
    {
        QFETCH(int, status);
        QFETCH(bool, otherHost);
        const QString key = QStringLiteral("POST /v1/auth/login");
        // Another loopback address: a different host as far as the URL is concerned, while the
        // traffic stays on this machine.
        StandinServer elsewhere(QHostAddress(QStringLiteral("127.0.0.2")));
        QVERIFY(elsewhere.port() != 0);
        // The route would answer a redirected login, so a followed redirect would show up in the
        // log checked below.
        elsewhere.route(key, [](const StandinRequest &) { return StandinReply::json(QJsonObject{}); });
        // resolved() keeps the scheme, host and port of the chosen base and replaces the path, so
        // the two cases differ only in where they point.
        const QUrl target = (otherHost ? elsewhere.baseUrl() : maker->baseUrl()).resolved(QUrl(QStringLiteral("/v1/auth/login")));
        StandinReply redirect = StandinReply::raw("", status, "text/plain");
        redirect.headers.append(qMakePair(QByteArray("Location"), target.toEncoded()));
        maker->script(key, redirect);

        auto model = startedModel();
        model->setLoginEmail(demoEmail);
        model->setLoginPassword(demoPassword);
        await(model->login());

        QVERIFY(elsewhere.requests().isEmpty());
        if (otherHost) {
            QCOMPARE(model->balanceText(), QStringLiteral("登录失败：HTTP 请求失败"));
            QVERIFY(!model->isAuthenticated());
            // One logged request means the redirect itself became the final answer, and it is
            // reported like any other failed status.
            QCOMPARE(maker->received(key).size(), 1);
        } else {
            QVERIFY(model->isAuthenticated());
            const auto sent = maker->received(key);
            QCOMPARE(sent.size(), 2);
            // The body has to be sent again along with the redirect, or the second request would
            // have no credentials in it.
            QCOMPARE(sent[1].json().value(u"password").toString(), demoPassword);
        }
    }

    void verifyLoginShowsTheBalanceAndStartsPolling()
    {
        // Saved before the model is made, so the start-up restore signs it in without a login
        // request.
        QVERIFY(await(SessionStore::save(maker->issueToken())).value.value_or(false));
        auto model = startedModel();
        QVERIFY(model->isAuthenticated());
        // A negative balance is a valid integer and is shown with its sign, not raised to zero.
        maker->balance = -7;
        await(model->verifyLogin());
        QCOMPARE(model->balanceText(), QStringLiteral("可用积分：-7"));
        QVERIFY(model->recordPollingStarted());
        // every balance read refreshes the prices first
        QCOMPARE(maker->received(QStringLiteral("GET /v1/workflow/pricing")).size(), 1);
        QCOMPARE(maker->received(QStringLiteral("GET /v1/balance")).size(), 1);
    }

    void verifyLoginSignsOutOnlyOn401_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<QString>("text");
        const QString kept = QStringLiteral("积分暂时无法刷新，登录会话已保留");
        QTest::newRow("401") << 401 << QByteArray(R"({"detail":"登录已过期"})") << false
                             << QStringLiteral("登录已失效，请重新登录");
        QTest::newRow("500") << 500 << QByteArray(R"({"detail":"忙"})") << false << kept;
        QTest::newRow("403") << 403 << QByteArray() << false << kept;
        // The text "12" is not converted to a number. The answer counts as unusable although its
        // status is 200, and the session is kept.
        QTest::newRow("balance not an integer") << 200 << QByteArray(R"({"balance":"12"})") << false << kept;
        // The status and body are unused here, because the drop flag picks a closed connection
        // instead.
        QTest::newRow("no answer") << 0 << QByteArray() << true << kept;
    }
    void verifyLoginSignsOutOnlyOn401()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, drop);
        QFETCH(QString, text);
        const QString token = maker->issueToken();
        QVERIFY(await(SessionStore::save(token)).value.value_or(false));
        auto model = startedModel();
        QVERIFY(model->isAuthenticated());
        maker->script(QStringLiteral("GET /v1/balance"), drop ? StandinReply::dropped() : StandinReply::raw(body, status));
        await(model->verifyLogin());
        QCOMPARE(model->balanceText(), text);
        // Polling starts after a balance was read, so none of these rows may start it, including
        // those that keep the session.
        QVERIFY(!model->recordPollingStarted());
        if (status == 401) {
            QVERIFY(!model->isAuthenticated());
            QVERIFY(model->apiKey().isEmpty());
            // Removing the item and sending the notice may finish after verifyLogin has returned,
            // so both are polled for.
            QTRY_VERIFY(storedToken().isEmpty());
            QTRY_COMPARE(maker->received(QStringLiteral("POST /v1/auth/logout")).size(), 1);
        } else {
            QVERIFY(model->isAuthenticated());
            // A passing fault must not cost the user the login: the token stays both in the model
            // and in the keychain.
            QCOMPARE(model->apiKey(), token);
            QCOMPARE(storedToken(), token);
        }
    }

    void verifyLoginWhileSignedOutDoesNothing()
    {
        auto model = startedModel();
        await(model->verifyLogin());
        QCOMPARE(model->balanceText(), QStringLiteral("尚未验证"));
        // The log covers the start of the model as well, so an empty one also shows that starting
        // signed out sends nothing.
        QVERIFY(maker->requests().isEmpty());
    }

    void restoreSavedLogin_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("text");
        QTest::newRow("saved session") << true << QStringLiteral("可用积分：120");
        QTest::newRow("nothing saved") << false << QStringLiteral("没有可读取的已保存登录，请登录或允许系统钥匙串访问");
    }
    void restoreSavedLogin()
    {
        QFETCH(bool, stored);
        QFETCH(QString, text);
        // Started while the keychain is still empty. A token saved earlier would be picked up by
        // the start-up read, and restoreSavedLogin would find the model already signed in.
        auto model = startedModel();
        const QString token = maker->issueToken();
        if (stored)
            QVERIFY(await(SessionStore::save(token)).value.value_or(false));
        auto task = model->restoreSavedLogin();
        // The progress text is there as soon as the call returns, before the task is awaited, so
        // the user sees it while the keychain is being read.
        QCOMPARE(model->balanceText(), QStringLiteral("正在读取系统钥匙串中的已保存登录…"));
        await(std::move(task));
        QCOMPARE(model->balanceText(), text);
        QCOMPARE(model->isAuthenticated(), stored);
        QCOMPARE(model->apiKey(), stored ? token : QString());
        // A failed restore leaves the flag on, so a saved login can still be restored later.
        QCOMPARE(model->shouldRestoreSession(), !stored);
        QCOMPARE(model->recordPollingStarted(), stored);
    }

    void restoreSavedLoginWhileSignedInDoesNothing()
    {
        auto model = signedInModel();
        model->setBalanceText(QStringLiteral("可用积分：99"));
        await(model->restoreSavedLogin());
        QCOMPARE(model->balanceText(), QStringLiteral("可用积分：99"));
        QVERIFY(maker->requests().isEmpty());
    }

    void logoutSendsTheNoticeAndClearsTheItem()
    {
        auto model = signedInModel();
        // These values differ from what a sign-out leaves behind, so each reset can be seen: the
        // total goes from 40 to 0, the page from 3 to 1 and the page count from 4 to 1.
        model->setInspirations({Inspiration{}});
        model->setSelectedInspirationIDs({QStringLiteral("i1")});
        model->setInspirationTotal(40);
        model->setInspirationPage(3);
        model->setInspirationPages(4);
        // a token held with white space is sent as held: the notice does not trim it
        const QString token = model->apiKey();
        // The added space gives two spaces after "Bearer" in the notice. addAuth would trim it, so
        // the notice has to take its header from the held token by another way.
        model->setApiKey(QStringLiteral(" ") + token);

        // Not awaited: the model's own state must be cleared by the time the call returns. Only
        // the keychain item and the notice are allowed to follow later.
        model->logout();
        QVERIFY(!model->isAuthenticated());
        QVERIFY(model->apiKey().isEmpty());
        QCOMPARE(model->balanceText(), QStringLiteral("尚未登录"));
        QVERIFY(!model->shouldRestoreSession());
        QVERIFY(model->inspirations().isEmpty());
        QVERIFY(model->selectedInspirationIDs().isEmpty());
        QCOMPARE(model->inspirationTotal(), 0);
        QCOMPARE(model->inspirationPage(), 1);
        QCOMPARE(model->inspirationPages(), 1);
        // Sign-out keeps what is not tied to the session: the address for the next sign-in and the
        // prices already loaded.
        QCOMPARE(model->loginEmail(), demoEmail);
        QCOMPARE(model->musicPrice(), 10);
        QVERIFY(model->creativePricingLoaded());

        QTRY_VERIFY(storedToken().isEmpty());
        QTRY_COMPARE(maker->received(QStringLiteral("POST /v1/auth/logout")).size(), 1);
        const StandinRequest notice = maker->received(QStringLiteral("POST /v1/auth/logout")).first();
        QCOMPARE(notice.header("authorization"), "Bearer  " + token.toUtf8());
        QVERIFY(notice.body.isEmpty());
        QVERIFY(notice.header("content-type").isEmpty());
        // signedInModel cleared the log, so this one request is all that sign-out sent.
        QCOMPARE(maker->requests().size(), 1);
    }

    void logoutWithoutTokenSendsNothingButClearsTheItem()
    {
        QVERIFY(await(SessionStore::save(QStringLiteral("hvs_left"))).value.value_or(false));
        // Made directly because startedModel would wait for the restore to end, and the flag has
        // to be off before that read takes effect.
        auto model = std::make_unique<AppModel>();
        model->setShouldRestoreSession(false); // so the start-up read leaves the model signed out
        QTRY_VERIFY(!model->checkingSession());
        model->logout();
        // The saved token never reached this model, so the item is removed even when the model
        // holds no token of its own.
        QTRY_VERIFY(storedToken().isEmpty());
        // A notice would hold its real work until the stand-in, which logs it first, had answered.
        QTRY_COMPARE(Clock::realWorkInFlight(), 0);
        QVERIFY(maker->received(QStringLiteral("POST /v1/auth/logout")).isEmpty());
    }

    void pricingUpdatesOnlyWhatTheServiceSends_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("lyric");
        QTest::addColumn<qint64>("music");
        QTest::addColumn<bool>("loaded");
        // The ll suffix is needed: QtTest expects the streamed type to match the column's qint64.
        QTest::newRow("both") << 200 << QByteArray(R"({"price_per_lyric":3,"price_per_generation":12})") << 3ll << 12ll
                              << true;
        // A price missing from the answer keeps its earlier value, here the 1 that a new model
        // starts with.
        QTest::newRow("lyric only") << 200 << QByteArray(R"({"price_per_lyric":4})") << 4ll << 1ll << true;
        // A price sent as text is ignored, yet the prices count as loaded, because the flag
        // records an answered request and not a changed price.
        QTest::newRow("neither usable") << 200 << QByteArray(R"({"price_per_lyric":"5","other":1})") << 1ll << 1ll
                                        << true;
        QTest::newRow("failure") << 503 << QByteArray(R"({"detail":"x"})") << 1ll << 1ll << false;
    }
    void pricingUpdatesOnlyWhatTheServiceSends()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(qint64, lyric);
        QFETCH(qint64, music);
        QFETCH(bool, loaded);
        auto model = startedModel();
        // Setting the key directly avoids a sign-in, which would load the prices itself and add a
        // second pricing request to the log.
        model->setApiKey(maker->issueToken());
        maker->script(QStringLiteral("GET /v1/workflow/pricing"), StandinReply::raw(body, status));
        const auto outcome = await(model->refreshCreativePricing());
        // Holds for the 503 row too: a failed refresh ends normally and can be seen only in the
        // flag and the unchanged prices.
        QVERIFY(outcome.done && !outcome.error);
        QCOMPARE(model->lyricPrice(), lyric);
        QCOMPARE(model->musicPrice(), music);
        QCOMPARE(model->creativePricingLoaded(), loaded);
        const auto sent = maker->received(QStringLiteral("GET /v1/workflow/pricing"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].header("authorization"), "Bearer " + model->apiKey().toUtf8());
        QCOMPARE(sent[0].header("accept"), QByteArray("application/json"));
    }

    void fetchBalanceRefusesAnAnswerWithoutAnInteger()
    {
        auto model = startedModel();
        model->setApiKey(maker->issueToken());
        maker->script(QStringLiteral("GET /v1/balance"), StandinReply::json(QJsonObject{{QStringLiteral("credits"), 5}}));
        const auto outcome = await(model->fetchBalance());
        // Unlike verifyLogin, which turns a failure into text for the user, fetchBalance passes
        // the error to its caller and leaves the balance text alone.
        QCOMPARE(errorOf(outcome.error), QStringLiteral("积分数据异常"));
        QCOMPARE(model->balanceText(), QStringLiteral("尚未验证"));
    }
};

// Runs without a GUI application object, so no display is needed. The moc include that follows is
// required because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
