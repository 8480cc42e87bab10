// The demo programs of both stand-ins keep what they issued across a restart: a maker token signed in
// before it still reads the balance, and a creator-site login still opens the site's pages.
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace hv::test;

namespace {

// Holds plain copies, so a result stays usable after the network reply and its manager are gone. A
// status of 0 means that no HTTP status arrived.
struct Reply
{
    int status = 0;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;
};

// Sends one request and blocks until it finishes. Each call has its own manager, hence its own
// cookie jar: a session set by one response reaches a later request only if the caller passes it
// in headers.
Reply send(const QString &method, const QUrl &url, const QByteArray &body = {},
           const QList<QPair<QByteArray, QByteArray>> &headers = {})
{
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply *reply = nam.sendCustomRequest(request, method.toLatin1(), body);
    QSignalSpy done(reply, &QNetworkReply::finished);
    // Runs an event loop for up to 20 s. If time runs out with no response, the status attribute
    // is unset and converts to 0, which fails the callers' status checks.
    done.wait(20000);
    // Copied before returning, because the reply belongs to the local manager and dies with it.
    Reply out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(), reply->rawHeaderPairs()};
    reply->deleteLater();
    return out;
}

} // namespace

class TestDemoState : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch;

    // Starts a demo program and answers what it wrote into its address or port file.
    QString start(QProcess &program, const QString &name, const QString &fileFlag, const QString &state)
    {
        const QString out = scratch.filePath(name + QStringLiteral(".addr"));
        // Both runs of a program use the same path here. A file left by the first run would end
        // the wait below at once and hand back the old run's address.
        QFile::remove(out);
        program.start(qEnvironmentVariable("HV_BUILD_DIR") + QStringLiteral("/tests/") + name,
                      {fileFlag, out, QStringLiteral("--state-file"), state});
        (void)QTest::qWaitFor([&] { return QFileInfo(out).size() > 0; }, 20000);
        return QString::fromUtf8(readFile(out)).trimmed(); // empty: the checks that follow fail
    }
    // Asks the program to end and kills it after 10 s. The last wait collects a killed process and
    // returns at once if it has already ended.
    static void stop(QProcess &program)
    {
        program.terminate();
        if (!program.waitForFinished(10000))
            program.kill();
        program.waitForFinished(5000);
    }

private slots:
    void makerTokenSurvivesARestart()
    {
        // The test does not create the demo folder, so the permission checks below see the mode
        // the program gave it.
        const QString state = scratch.filePath(QStringLiteral("demo/maker-state.json"));
        QByteArray token;
        {
            // The block destroys the first process object before the second run starts, also
            // ending the program if a check returns early.
            QProcess maker;
            const QString base = start(maker, QStringLiteral("halvora-maker-standin"), QStringLiteral("--address-file"), state);
            const Reply login = send(QStringLiteral("POST"), QUrl(base + QStringLiteral("/v1/auth/login")),
                                     R"({"email":"demo@halvora.test","password":"demo-password"})");
            QCOMPARE(login.status, 200);
            // Bad JSON or a missing key turns into an empty string along this chain, so the one
            // check below covers them all.
            token = QJsonDocument::fromJson(login.body).object().value(QStringLiteral("access_token")).toString().toUtf8();
            QVERIFY(!token.isEmpty());
            // Polls until the token is in the file while the program still runs, so the save does
            // not depend on a clean exit.
            QTRY_VERIFY_WITH_TIMEOUT(readFile(state).contains(token), 10000);
            stop(maker);
        }
        // Closed to others: the file 0600 in a folder 0700.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                              | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        // Masks out the owner's bits: 0600 leaves nothing, while 0640 would leave ReadGroup and
        // fail.
        QCOMPARE(QFileInfo(state).permissions() & others, QFileDevice::Permissions());
        QCOMPARE(QFileInfo(QFileInfo(state).absolutePath()).permissions() & others, QFileDevice::Permissions());

        QProcess again;
        const QString base = start(again, QStringLiteral("halvora-maker-standin"), QStringLiteral("--address-file"), state);
        const Reply balance = send(QStringLiteral("GET"), QUrl(base + QStringLiteral("/v1/balance")), {},
                                   {{"Authorization", "Bearer " + token}});
        QCOMPARE(balance.status, 200);
        // Shows that the 200 above was earned by the token, not given to any bearer.
        const Reply stranger = send(QStringLiteral("GET"), QUrl(base + QStringLiteral("/v1/balance")), {},
                                    {{"Authorization", "Bearer hvs_never-issued"}});
        QCOMPARE(stranger.status, 401);
        stop(again);
    }

    void creatorSiteLoginSurvivesARestart()
    {
        const QString state = scratch.filePath(QStringLiteral("demo/creator-site-state.json"));
        QByteArray cookie;
        const auto artistPage = [](const QString &port, const QByteArray &cookie) {
            return send(QStringLiteral("GET"), QUrl(QStringLiteral("http://127.0.0.1:%1/creator/music/account/artist").arg(port)), {},
                        {{"Host", "www.fanqie.test:" + port.toLatin1()}, {"Cookie", cookie}});
        };
        {
            QProcess site;
            const QString port = start(site, QStringLiteral("halvora-creator-standin"), QStringLiteral("--port-file"), state);
            const Reply login = send(QStringLiteral("POST"), QUrl(QStringLiteral("http://127.0.0.1:%1/__standin/login").arg(port)),
                                     R"({"account":"13800000000","password":"demo-password"})");
            // Keeps only the name and value: "hv_site_session=abc; Path=/" becomes
            // "hv_site_session=abc", ready to send back as a Cookie header.
            for (const auto &[name, value] : login.headers)
                if (name.compare("Set-Cookie", Qt::CaseInsensitive) == 0)
                    cookie = value.left(value.indexOf(';'));
            QVERIFY(cookie.startsWith("hv_site_session="));
            // Proves that the marker appears without a login, which gives its absence after the
            // restart a meaning.
            QVERIFY(artistPage(port, {}).body.contains("__standinLoginRequired"));
            // The prefix "hv_site_session=" is 16 characters long, so this searches the file for
            // the bare session value.
            QTRY_VERIFY_WITH_TIMEOUT(readFile(state).contains(cookie.mid(16)), 10000);
            stop(site);
        }
        QProcess again;
        const QString port = start(again, QStringLiteral("halvora-creator-standin"), QStringLiteral("--port-file"), state);
        const Reply page = artistPage(port, cookie);
        QCOMPARE(page.status, 200);
        // A failed, empty reply would lack the marker too, so this check counts only together with
        // the status check before it.
        QVERIFY(!page.body.contains("__standinLoginRequired"));
        stop(again);
    }
};

QTEST_GUILESS_MAIN(TestDemoState)
#include "tst_demostate.moc"
