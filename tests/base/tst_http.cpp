/*
 * Checks how http::send treats cookies, redirects, proxies, cancellation, cut-short bodies and
 * streaming sinks, against real local servers. Each test sets up a StandinServer's replies, sends
 * through a manager made afresh in init(), and then looks at the answer and often at what the
 * server received, because a leaked header or an unwanted request shows only there. Failures on
 * the wire come back inside the Answer, while cancellation comes back as an exception in the
 * awaited outcome. fetch() serves the tests that expect an answer; the others await the send
 * themselves to see the whole outcome.
 */
#include "StandinServer.h"
#include "TestSupport.h"
#include "base/Errors.h"
#include "base/Http.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTimer>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {

// Runs one request to its end on the test's event loop. An exception from the send is thrown again
// here, so it fails the test by itself. When there is neither an error nor a value, the caller
// gets a default Answer instead of a read from an empty optional.
http::Answer fetch(QNetworkAccessManager &manager, const QUrl &url, const QList<QPair<QByteArray, QByteArray>> &headers = {})
{
    http::Request request(url, std::chrono::seconds(10));
    for (const auto &[name, value] : headers)
        request.setHeader(name, value);
    const auto outcome = await(http::send(manager, std::move(request)));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return outcome.value.value_or(http::Answer{});
}

// Builds a 302 with an empty body. The target is written as a full URL, so it can lead to another
// server as well as back to the same one.
StandinReply redirectTo(const QUrl &target)
{
    StandinReply reply = StandinReply::raw("", 302, "text/plain");
    reply.headers.append(qMakePair(QByteArray("Location"), target.toEncoded()));
    return reply;
}

} // namespace

class TestHttp : public QObject
{
    Q_OBJECT
    std::unique_ptr<QNetworkAccessManager> manager;

private slots:
    // A new manager for each test, and for each data row, keeps connections and other state of one
    // from reaching the next.
    void init() { manager = http::makeManager(); }
    void cleanup() { manager.reset(); }

    // A cookie one answer sets is offered to no one, not even the host that set it.
    void cookiesAreNeverReplayed()
    {
        StandinServer kugou;
        StandinReply setsCookie = StandinReply::json(QJsonObject{});
        // Path=/ makes the cookie valid for /search too, so an ordinary cookie jar would send it
        // back there.
        setsCookie.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("kg_mid=secret; Path=/")));
        kugou.script(QStringLiteral("GET /login"), setsCookie);
        kugou.route(QStringLiteral("GET /search"), [](const StandinRequest &) { return StandinReply::json(QJsonObject{}); });

        QCOMPARE(fetch(*manager, kugou.baseUrl().resolved(QUrl(QStringLiteral("/login")))).status, 200);
        QCOMPARE(fetch(*manager, kugou.baseUrl().resolved(QUrl(QStringLiteral("/search")))).status, 200);
        // The same server is now asked under another host name and through the shared manager, so
        // both managers are covered.
        QUrl otherHost = kugou.baseUrl().resolved(QUrl(QStringLiteral("/search")));
        otherHost.setHost(QStringLiteral("localhost"));
        QCOMPARE(fetch(http::shared(), otherHost).status, 200);

        const auto searches = kugou.received(QStringLiteral("GET /search"));
        // Without this count the loop below would pass on an empty list and prove nothing.
        QCOMPARE(searches.size(), 2);
        for (const StandinRequest &r : searches)
            QVERIFY(r.header("Cookie").isEmpty());
    }

    // The two servers differ in their port, and that alone makes the second one foreign. A request
    // carrying a credential header must stop there, while one without may go on.
    void redirectsKeepCredentialsAtHome_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<bool>("otherPort");
        QTest::addColumn<bool>("followed");
        QTest::newRow("bearer, other server") << QByteArray("Authorization") << true << false;
        QTest::newRow("cookie, other server") << QByteArray("Cookie") << true << false;
        QTest::newRow("bearer, same server") << QByteArray("Authorization") << false << true;
        QTest::newRow("no credentials, other server") << QByteArray() << true << true;
    }
    void redirectsKeepCredentialsAtHome()
    {
        QFETCH(QByteArray, header);
        QFETCH(bool, otherPort);
        QFETCH(bool, followed);
        StandinServer maker;
        StandinServer elsewhere;
        const auto ok = [](const StandinRequest &) { return StandinReply::json(QJsonObject{{QStringLiteral("ok"), true}}); };
        maker.route(QStringLiteral("GET /target"), ok);
        elsewhere.route(QStringLiteral("GET /target"), ok);
        const QUrl target = (otherPort ? elsewhere : maker).baseUrl().resolved(QUrl(QStringLiteral("/target")));
        maker.script(QStringLiteral("GET /v1/balance"), redirectTo(target));

        QList<QPair<QByteArray, QByteArray>> headers;
        if (!header.isEmpty())
            headers.append({header, "Bearer sk-token"});
        const http::Answer answer = fetch(*manager, maker.baseUrl().resolved(QUrl(QStringLiteral("/v1/balance"))), headers);

        QVERIFY(!answer.transportFailed());
        // The server that holds the target, so the checks below look where the redirected request
        // would arrive.
        const StandinServer &server = otherPort ? elsewhere : maker;
        if (followed) {
            QCOMPARE(answer.status, 200);
            QCOMPARE(server.received(QStringLiteral("GET /target")).size(), 1);
            QVERIFY(answer.refusedRedirect.isEmpty());
        } else {
            // A refused redirect is a normal answer: the caller gets the 302 itself, with the
            // address it pointed to in refusedRedirect. The other server must have seen no request
            // at all, not merely none with the header.
            QCOMPARE(answer.status, 302);
            QCOMPARE(answer.refusedRedirect, target);
            QVERIFY(answer.body.isEmpty());
            QVERIFY(server.requests().isEmpty());
        }
        // Following a redirect within one server must not drop the header, or the second request
        // would arrive without its credentials.
        if (!header.isEmpty() && followed && !otherPort)
            QCOMPARE(maker.received(QStringLiteral("GET /target")).first().header(header), QByteArray("Bearer sk-token"));
    }

    // A proxy configured for the world never sees requests to this machine.
    void loopbackBypassesTheProxy()
    {
        StandinServer local;
        local.route(QStringLiteral("GET /ping"), [](const StandinRequest &) { return StandinReply::json(QJsonObject{}); });
        // The proxy's address comes from a block reserved for documentation, so a request sent
        // through it could not come back with 200.
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("192.0.2.1"), 9));
        // The application proxy is process-wide. A guard resets it because a failing QCOMPARE
        // leaves the function early, and later tests would then inherit the proxy.
        const auto restore = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy)); });
        QCOMPARE(fetch(*manager, local.baseUrl().resolved(QUrl(QStringLiteral("/ping")))).status, 200);
    }

    // Cancelling aborts the reply at once: the slow answer is never waited for.
    void cancelAbortsTheReply()
    {
        StandinServer slowPeer;
        StandinReply slow = StandinReply::json(QJsonObject{});
        slow.delayMs = 60000;
        slowPeer.script(QStringLiteral("GET /slow"), slow);
        const CancelToken token = CancelToken::create();
        // Cancelled once the peer holds the request, whatever time that takes.
        QTimer asked;
        // The timer fires on the event loop that await() runs. It stops itself first, so the token
        // is cancelled once only.
        connect(&asked, &QTimer::timeout, this, [&] {
            if (!slowPeer.received(QStringLiteral("GET /slow")).isEmpty()) {
                asked.stop();
                token.cancel();
            }
        });
        asked.start(5);
        // The reply is due after 60 s and the request may take 120 s, but await() gives up after
        // 30 s. Only the cancel can therefore finish the send in time.
        const auto outcome =
            await(http::send(*manager, http::Request(slowPeer.baseUrl().resolved(QUrl(QStringLiteral("/slow"))), std::chrono::seconds(120)), token), 30000);
        QVERIFY(outcome.done);
        QVERIFY_THROWS_EXCEPTION(CancelledError, std::rethrow_exception(outcome.error));
    }

    // The announced length decides whether an answer is whole, whatever error Qt gives it: a body cut
    // short is a transport failure at any status, buffered or streamed; a whole one never is, even
    // when Qt unpacks a compressed body shorter than the length on the wire.
    void announcedLengthDecidesACutShortAnswer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<qint64>("announced"); // -1: the length of what is sent
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("body");  // what the caller gets of a whole answer
        QTest::addColumn<bool>("cutShort");
        // 11 bytes are sent where 200 are announced, so 189 never arrive.
        const QByteArray part = R"({"balance":)";
        for (int status : {200, 404, 500})
            QTest::addRow("%d cut short", status) << status << part << qint64(200) << QByteArray() << QByteArray() << true;
        QTest::newRow("200 whole") << 200 << QByteArray(R"({"balance":5})") << qint64(-1) << QByteArray()
                                   << QByteArray(R"({"balance":5})") << false;
        QTest::newRow("500 whole") << 500 << QByteArray(R"({"detail":"坏"})") << qint64(-1) << QByteArray()
                                   << QByteArray(R"({"detail":"坏"})") << false;
        // Nothing is sent and a length of 0 is announced, so an empty body is whole and no
        // failure.
        QTest::newRow("empty") << 200 << QByteArray() << qint64(-1) << QByteArray() << QByteArray() << false;
        // gzip of "{}": 22 bytes on the wire, 2 once unpacked.
        const QByteArray packed("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xab\xae\x05\x00\x43\xbf\xa6\xa3\x02\x00\x00\x00", 22);
        QTest::newRow("gzip unpacked shorter") << 200 << packed << qint64(-1) << QByteArray("gzip") << QByteArray("{}") << false;
    }
    void announcedLengthDecidesACutShortAnswer()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, sent);
        QFETCH(qint64, announced);
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, body);
        QFETCH(bool, cutShort);
        StandinServer peer;
        // Each row runs twice, first with the body gathered in the answer and then through a sink,
        // since both ways must judge the length alike.
        for (bool streamed : {false, true}) {
            StandinReply reply = StandinReply::raw(sent, status);
            reply.announcedLength = announced;
            if (!encoding.isEmpty())
                reply.headers.append(qMakePair(QByteArray("Content-Encoding"), encoding));
            peer.script(QStringLiteral("GET /answer"), reply);
            http::Request request(peer.baseUrl().resolved(QUrl(QStringLiteral("/answer"))), std::chrono::seconds(10));
            QByteArray got;
            if (streamed)
                request.sink = [&got](const QByteArray &chunk) {
                    // Returning true asks for the next chunk, so the sink takes the whole body.
                    got += chunk;
                    return true;
                };
            const auto outcome = await(http::send(*manager, std::move(request)));
            // A cut-short transfer still yields an Answer and does not throw; the failure is read
            // from transportFailed().
            QVERIFY(outcome.value);
            const http::Answer &answer = *outcome.value;
            QVERIFY2(answer.transportFailed() == cutShort, qPrintable(QStringLiteral("streamed %1, error %2 %3")
                                                                          .arg(streamed).arg(answer.error).arg(answer.errorText)));
            // The body of a cut answer is left unchecked, as the row names none for it.
            if (cutShort)
                continue;
            QCOMPARE(answer.status, status);
            QCOMPARE(streamed ? got : answer.body, body);
        }
    }

    // A sink that refuses more ends the transfer without calling it a transport failure.
    void sinkCanStopTheTransfer()
    {
        StandinServer peer;
        // 4 MiB is far more than the sink accepts, so its refusal comes well before the natural
        // end.
        peer.script(QStringLiteral("GET /big"), StandinReply::raw(QByteArray(4 << 20, 'a'), 200, "audio/mpeg"));
        http::Request request(peer.baseUrl().resolved(QUrl(QStringLiteral("/big"))), std::chrono::seconds(10));
        qint64 seen = 0;
        // The chunk that reaches 1000 bytes is counted and then refused: after 600 bytes the sink
        // goes on, after 1200 it answers false.
        request.sink = [&seen](const QByteArray &chunk) {
            seen += chunk.size();
            return seen < 1000;
        };
        const auto outcome = await(http::send(*manager, std::move(request)));
        QVERIFY(outcome.value);
        QVERIFY(outcome.value->stopped);
        QVERIFY(!outcome.value->transportFailed());
        // The headers came before the body, so the media type can still be read after the stop.
        QCOMPARE(outcome.value->mediaType(), QStringLiteral("audio/mpeg"));
    }
};

QTEST_GUILESS_MAIN(TestHttp)
#include "tst_http.moc"
