// The DevTools wire against a scripted peer: endpoints, the port file, socket checks, commands,
// replies in any order, late and missing replies, drops, events.
#include "DevToolsStandin.h"
#include "TestSupport.h"
#include "base/Settings.h"
#include "release/browser/ChromeUploadSession.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace hv;
using namespace hv::test;
using namespace std::chrono_literals;

namespace {
// Already in the lower-case canonical form, so it appears unchanged as the name of the profile
// folder.
const QString account = QStringLiteral("3f2b8c1e-4d5a-4b6c-9e7f-0a1b2c3d4e5f");
const QString sitePage = QStringLiteral("https://www.fanqie.test/creator/music/finished/ugc/uploadProduct");

// The host is given without www; sitePage has it, and both forms have to count as the site.
ReleaseSite testSite()
{
    ReleaseSite site;
    site.host = QStringLiteral("fanqie.test");
    site.esignHost = QStringLiteral("esign.test");
    return site;
}

// Returns an empty string when there is no error. The flag is written only for a
// ChromeSessionFailure, so callers set it to false beforehand; after success or another exception
// it keeps its old value.
QString failureOf(const std::exception_ptr &error, bool *interrupted = nullptr)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ChromeSessionFailure &f) {
        if (interrupted)
            *interrupted = f.isInterrupted();
        return f.message();
    } catch (const std::exception &e) {
        return hv::errorText(e);
    }
    return {};
}
} // namespace

// Runs one session against a peer that plays the browser's HTTP endpoints and page sockets. A test
// queues replies on the peer, calls the session and then compares the result with what the peer
// recorded. Writing the peer's port into the profile makes the session reuse it; without that file
// the session tries to launch.
class TestDevToolsWire : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;
    // Holds the scripted answers and the log of requests, handshakes and frames that the tests
    // read afterwards.
    std::unique_ptr<DevToolsStandin> peer;
    std::unique_ptr<ChromeUploadSession> session;
    // Only a path after init; symlinkedProfileIsRefused relies on nothing existing there yet.
    QString profile;

    // Sets up the reuse case: one tab of the site in the list and a port file leading to the peer,
    // so that connect attaches to P1 without a launch.
    void attachToSitePage()
    {
        peer->addPage(QStringLiteral("P1"), sitePage);
        peer->writePortFile(profile);
    }

private slots:
    void init()
    {
        // First, because both the program path below and the profile path are derived from this
        // home.
        home = std::make_unique<IsolatedHome>();
        // A launch must never start a real browser here: an absent program stands for "not installed".
        Settings().setString(QStringLiteral("chromiumPath"), home->path() + QStringLiteral("/no-chromium"));
        peer = std::make_unique<DevToolsStandin>();
        session = std::make_unique<ChromeUploadSession>(account, testSite());
        profile = ChromeUploadSession::profileDirectory(account);
    }
    void cleanup()
    {
        // The session goes first, while the peer at the other end of its socket still exists.
        session.reset();
        peer.reset();
        home.reset();
    }

    void profileFolderIsPrivateAndNamedByCanonicalID()
    {
        QCOMPARE(profile, home->dataHome() + QStringLiteral("/澜禾音乐/Chrome发行账号/") + account);
        // Rights are checked after a connect, since that is when the session has dealt with the
        // folder itself.
        attachToSitePage();
        QVERIFY(!await(session->connect()).error);
        // The mask keeps the read, write and execute bits of owner, user, group and others; the
        // result must be exactly 0700.
        QCOMPARE(QFileInfo(profile).permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        // Near misses: braces are a common way to write a UUID, and the path variant replaces
        // three characters by "../", so its length is still 36 and a check of length alone would
        // accept it. The last one is valid except for a trailing space.
        for (const QString &bad : {QStringLiteral("not-a-uuid"), QStringLiteral("{") + account + u'}', QString(),
                                   QStringLiteral("../") + account.mid(3), account.toUpper() + u' '}) {
            bool threw = false;
            try {
                ChromeUploadSession::profileDirectory(bad);
            } catch (const ChromeSessionFailure &f) {
                // Stays false for a different message as well, so the test accepts only the
                // refusal of the id.
                threw = f.message() == u"发行账号编号无效";
            }
            QVERIFY2(threw, qPrintable(bad));
        }
        ChromeUploadSession::profileDirectory(account.toUpper()); // case-insensitive canonical form
    }

    void symlinkedProfileIsRefused()
    {
        // Creates just the parent, leaving the profile's own place free for the link.
        QDir().mkpath(QFileInfo(profile).absolutePath());
        QDir().mkpath(home->path() + QStringLiteral("/elsewhere"));
        QVERIFY(QFile::link(home->path() + QStringLiteral("/elsewhere"), profile));
        // The link's target holds a working port file, so a session that followed the link would
        // succeed. The empty request log then shows that the refusal came before the peer was
        // asked.
        peer->writePortFile(home->path() + QStringLiteral("/elsewhere"));
        peer->addPage(QStringLiteral("P1"), sitePage);
        const auto outcome = await(session->connect());
        QVERIFY(failureOf(outcome.error).contains(u"已拒绝使用"));
        QVERIFY(peer->http().requests().isEmpty());
    }

    // Whoever can change a folder above the profile can swap the profile: every existing folder from
    // the app's data folder down must be this user's and closed to the writes of others, links followed.
    void profileUnderAnOpenFolderIsRefused_data()
    {
        QTest::addColumn<QString>("folder"); // "app": the app's data folder; "profiles": the folder of the profiles
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("refused");
        // Write permission for the group is enough to refuse, even with nothing granted to others.
        QTest::newRow("profiles folder open to its group") << "profiles" << "mode 0770" << true;
        QTest::newRow("app folder open to all") << "app" << "mode 0777" << true;
        // Reading by others does no harm to this rule; only writing does.
        QTest::newRow("app folder readable by all") << "app" << "mode 0755" << false;
        // The mode of the folder the link leads to decides, here and in the next row.
        QTest::newRow("a link to an open folder") << "profiles" << "link to 0777" << true;
        QTest::newRow("a link to a private folder") << "app" << "link to 0700" << false;
        QTest::newRow("another user's folder") << "profiles" << "other owner" << true;
    }
    void profileUnderAnOpenFolderIsRefused()
    {
        QFETCH(QString, folder);
        QFETCH(QString, change);
        QFETCH(bool, refused);
        const QString app = home->dataHome() + QStringLiteral("/澜禾音乐");
        // Picks the level to spoil: the app folder or the profiles folder inside it.
        const QString target = folder == u"app" ? app : app + QStringLiteral("/Chrome发行账号");
        // Creates only what lies above the target, since the target itself becomes either a folder
        // or a link below.
        QDir().mkpath(QFileInfo(target).absolutePath());
        const QByteArray native = QFile::encodeName(target);
        if (change.startsWith(u"link to ")) {
            const QString real = home->path() + QStringLiteral("/real");
            QDir().mkpath(real);
            // The prefix "link to " has eight characters, so "link to 0777" leaves 0777, read as
            // octal. An explicit chmod is needed because mkpath gives modes that depend on the
            // umask.
            QVERIFY(::chmod(QFile::encodeName(real).constData(), change.mid(8).toUInt(nullptr, 8)) == 0);
            QVERIFY(QFile::link(real, target));
        } else if (change.startsWith(u"mode ")) {
            QDir().mkpath(target);
            // Here the prefix has five characters: "mode 0770" leaves 0770.
            QVERIFY(::chmod(native.constData(), change.mid(5).toUInt(nullptr, 8)) == 0);
        } else {
            if (::geteuid() != 0)
                QSKIP("only root can give a folder to another user");
            QDir().mkpath(target);
            // Any owner other than the running user would serve.
            QVERIFY(::chown(native.constData(), 65534, 65534) == 0);
        }
        // Everything else is made ready for a normal attach, so a failure can come only from the
        // folder check.
        attachToSitePage();
        const auto outcome = await(session->connect());
        if (refused) {
            QVERIFY2(failureOf(outcome.error).contains(u"已拒绝使用"), qPrintable(failureOf(outcome.error)));
            // Refused before the first request, not after a connection was made.
            QVERIFY(peer->http().requests().isEmpty());
        } else {
            QVERIFY2(!outcome.error, qPrintable(failureOf(outcome.error)));
        }
    }

    void framesCarryIdMethodParamsOnlyAndNoOrigin()
    {
        attachToSitePage();
        // No connect beforehand: evaluate attaches by itself, which is why Runtime.enable takes id
        // 1 and the evaluation id 2.
        const auto value = await(session->evaluate(QStringLiteral("1+1")));
        QVERIFY(!value.error);
        QCOMPARE(peer->frames().size(), 2);
        QCOMPARE(peer->frames()[0].method(), u"Runtime.enable");
        QCOMPARE(peer->frames()[0].id(), 1);
        QCOMPARE(peer->frames()[1].id(), 2);
        // QJsonObject returns its keys sorted, so the expected list is alphabetical whatever the
        // order on the wire. An additional key would fail, and params must be present for
        // Runtime.enable too.
        for (const DevToolsFrame &frame : peer->frames())
            QCOMPARE(frame.raw.keys(), (QStringList{u"id"_qs, u"method"_qs, u"params"_qs}));
        const QJsonObject params = peer->frames()[1].params();
        // returnByValue brings objects back as JSON instead of remote references, and awaitPromise
        // holds the reply until a promise settles.
        QCOMPARE(params, (QJsonObject{{u"expression"_qs, u"1+1"_qs}, {u"returnByValue"_qs, true},
                                      {u"awaitPromise"_qs, true}, {u"userGesture"_qs, true}}));
        QCOMPARE(peer->handshakes().size(), 1);
        // Chromium turns away DevTools sockets that name an origin it was not told to allow, and
        // the launch passes no such permission; the handshake therefore has to leave the header
        // out.
        QVERIFY(!peer->handshakes()[0].headers.contains("origin"));
        QCOMPARE(peer->handshakes()[0].path, u"/devtools/page/P1");
        QCOMPARE(session->targetID(), std::optional(u"P1"_qs));
    }

    // The script text doubles as the key by which the test picks the scripted reply. The value
    // column matters only for kind 0 and the text column only for kind 2.
    void evaluationResults_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("kind"); // 0 value, 1 undefined, 2 failure message, 3 interrupted
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text");
        auto reply = [](const DevToolsReply &r) { return QVariant::fromValue(r); };
        Q_UNUSED(reply);
        QTest::newRow("number") << u"1+1"_qs << 0 << QJsonValue(2) << QString();
        QTest::newRow("null is a value") << u"null"_qs << 0 << QJsonValue(QJsonValue::Null) << QString();
        QTest::newRow("undefined") << u"undefined"_qs << 1 << QJsonValue() << QString();
        QTest::newRow("throw") << u"throw"_qs << 2 << QJsonValue() << u"Error: 表单未就绪"_qs;
        // An exception without a description still has to give the user a message, so a fixed text
        // takes its place.
        QTest::newRow("throw without description") << u"throw-bare"_qs << 2 << QJsonValue() << u"官网脚本执行失败"_qs;
        // The leading line break and spaces check that the uploader call is recognised behind
        // whitespace.
        QTest::newRow("uploader gone") << u"\n  window.hvUploader.fill()"_qs << 3 << QJsonValue() << QString();
        QTest::newRow("error reply") << u"error"_qs << 2 << QJsonValue() << u"Cannot find context"_qs;
        QTest::newRow("error reply without message") << u"error-bare"_qs << 2 << QJsonValue() << u"Chrome 操作失败"_qs;
        // A reply with neither result nor error ends the call as undefined instead of leaving it
        // waiting.
        QTest::newRow("reply without result") << u"bare"_qs << 1 << QJsonValue() << QString();
    }
    void evaluationResults()
    {
        QFETCH(QString, script);
        QFETCH(int, kind);
        QFETCH(QJsonValue, value);
        QFETCH(QString, text);
        attachToSitePage();
        // The starting reply reports type undefined. The "undefined" row has no branch of its own
        // and uses it as it is.
        DevToolsReply reply = DevToolsReply::ok(QJsonObject{{u"result"_qs, QJsonObject{{u"type"_qs, u"undefined"_qs}}}});
        if (script == u"1+1")
            reply = DevToolsReply::value(2);
        else if (script == u"null")
            reply = DevToolsReply::value(QJsonValue::Null);
        else if (script == u"throw")
            reply = DevToolsReply::thrown(u"Error: 表单未就绪"_qs);
        else if (script == u"throw-bare")
            reply = DevToolsReply::thrown(std::nullopt);
        else if (script.contains(u"hvUploader"))
            reply = DevToolsReply::thrown(u"Error: HV_UPLOAD_PAGE_INTERRUPTED\n    at <anonymous>:1:40"_qs);
        else if (script == u"error")
            reply = DevToolsReply::failed(u"Cannot find context"_qs);
        else if (script == u"error-bare")
            reply = DevToolsReply::failed(std::nullopt);
        else if (script == u"bare")
            reply.bare = true;
        // Queued for Runtime.evaluate only, so the Runtime.enable sent while attaching is answered
        // normally.
        peer->answer(u"Runtime.evaluate"_qs, reply);
        const auto outcome = await(session->evaluate(script));
        bool interrupted = false;
        const QString failure = failureOf(outcome.error, &interrupted);
        switch (kind) {
        case 0:
            QVERIFY(!outcome.error);
            // Checked before the double dereference, which would be undefined behaviour on an
            // empty inner optional.
            QVERIFY(outcome.value->has_value());
            QCOMPARE(**outcome.value, value);
            break;
        case 1:
            QVERIFY(!outcome.error);
            QVERIFY(!outcome.value->has_value());
            break;
        case 2:
            QCOMPARE(failure, text);
            QVERIFY(!interrupted);
            break;
        case 3:
            QVERIFY(interrupted);
            // The marker and the stack from the page do not reach the user; a fixed text replaces
            // them.
            QCOMPARE(failure, ChromeSessionFailure::interruptedText());
            break;
        }
    }

    void uploaderCallsAreGuardedWithTheScriptAsGiven()
    {
        attachToSitePage();
        // The script keeps its two leading spaces, so with the one after return the expected text
        // has three.
        QVERIFY(!await(session->evaluate(u"  window.hvUploader.version"_qs)).error);
        QVERIFY(!await(session->evaluate(u"return await window.hvUploader.prepare(metadata)"_qs)).error);
        const auto evaluations = peer->frames(u"Runtime.evaluate"_qs);
        QCOMPARE(evaluations[0].params().value(u"expression").toString(),
                 u"(()=>{if(!window.hvUploader)throw new Error('HV_UPLOAD_PAGE_INTERRUPTED');return   window.hvUploader.version;})()"_qs);
        // This one begins with return, not with the uploader, and must arrive unwrapped and
        // unchanged.
        QCOMPARE(evaluations[1].params().value(u"expression").toString(), u"return await window.hvUploader.prepare(metadata)"_qs);
    }

    // Every row but the last must lead to a launch attempt, whether the file is absent, unreadable
    // as a port and path, or points at something that is not this browser.
    void portFileIsTrustedOnlyWhenItsBrowserAnswers_data()
    {
        QTest::addColumn<QByteArray>("content"); // %PORT% and %PATH% are filled in; empty: no file
        QTest::addColumn<bool>("reused");
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("one line") << QByteArray("%PORT%\n") << false;
        QTest::newRow("port 0") << QByteArray("0\n%PATH%") << false;
        // One above the highest valid port, 65535.
        QTest::newRow("port 65536") << QByteArray("65536\n%PATH%") << false;
        QTest::newRow("not a number") << QByteArray("80a\n%PATH%") << false;
        // The port answers, but its browser path differs from the one in the file. This is what a
        // stale file looks like once another browser has been given the same port.
        QTest::newRow("another browser on the port") << QByteArray("%PORT%\n/devtools/browser/other") << false;
        QTest::newRow("nobody on the port") << QByteArray("%DEAD%\n%PATH%") << false;
        QTest::newRow("blank lines skipped") << QByteArray("\n%PORT%\n\n%PATH%\n") << true;
    }
    void portFileIsTrustedOnlyWhenItsBrowserAnswers()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, reused);
        peer->addPage(u"P1"_qs, sitePage);
        // Listening on port 0 obtains a free port, and closing it again leaves a number where
        // nobody answers.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        const QByteArray dead = QByteArray::number(closed.serverPort());
        closed.close();
        // The row with empty content writes no file at all, which stands for a profile never used.
        if (!content.isEmpty())
            peer->writePortFile(profile, QByteArray(content)
                                             .replace("%PORT%", QByteArray::number(peer->port()))
                                             .replace("%DEAD%", dead)
                                             .replace("%PATH%", peer->browserPath().toUtf8()));
        const auto outcome = await(session->connect());
        if (reused) {
            QVERIFY(!outcome.error);
            QCOMPARE(session->port(), std::optional<int>(peer->port()));
        } else {
            // not reusable, so a launch is tried: the program configured here does not exist
            QCOMPARE(failureOf(outcome.error), u"请先安装 Google Chrome，再打开番茄发行账号"_qs);
            QVERIFY(!session->port());
            // The peer may have been asked who it is, but no command was sent to it.
            QVERIFY(peer->frames().isEmpty());
        }
    }

    void pageSocketsOnlyOnTheVerifiedLoopbackPort_data()
    {
        QTest::addColumn<QString>("socketUrl");
        // Only the literal address is accepted. A name is refused even if it resolves to the same
        // machine.
        QTest::newRow("localhost") << u"ws://localhost:%1/devtools/page/P1"_qs;
        QTest::newRow("other port") << u"ws://127.0.0.1:1/devtools/page/P1"_qs;
        QTest::newRow("other host") << u"ws://192.0.2.7:%1/devtools/page/P1"_qs;
        // Host and port are right here, but the path leads to the browser as a whole and not to a
        // page.
        QTest::newRow("browser socket") << u"ws://127.0.0.1:%1/devtools/browser/x"_qs;
        QTest::newRow("secure scheme") << u"wss://127.0.0.1:%1/devtools/page/P1"_qs;
        QTest::newRow("user info") << u"ws://a@127.0.0.1:%1/devtools/page/P1"_qs;
        QTest::newRow("empty") << QString();
    }
    void pageSocketsOnlyOnTheVerifiedLoopbackPort()
    {
        QFETCH(QString, socketUrl);
        // The empty row has no placeholder, and QString::arg warns when there is none to fill.
        peer->addPage(u"P1"_qs, sitePage, u"page"_qs, socketUrl.contains(u"%1") ? socketUrl.arg(peer->port()) : socketUrl);
        peer->writePortFile(profile);
        const auto outcome = await(session->connect());
        QCOMPARE(failureOf(outcome.error), u"Chrome 页面连接无效"_qs);
        // The address is checked before the socket is opened, so the peer must not see even a
        // handshake.
        QVERIFY(peer->handshakes().isEmpty());
        QVERIFY(!session->isAttached());
    }

    void endpointFailures_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("list 500") << u"GET /json/list"_qs << QByteArray("{}") << 500 << u"Chrome 控制连接不可用，请重新打开当前账号"_qs;
        // The redirect is not followed; it counts as a failed endpoint just like status 500.
        QTest::newRow("list redirect") << u"GET /json/list"_qs << QByteArray() << 302 << u"Chrome 控制连接不可用，请重新打开当前账号"_qs;
        QTest::newRow("list malformed") << u"GET /json/list"_qs << QByteArray("[{") << 200 << u"Chrome 控制连接返回的内容无法解析"_qs;
        QTest::newRow("new 404") << u"PUT /json/new"_qs << QByteArray("x") << 404 << u"Chrome 控制连接不可用，请重新打开当前账号"_qs;
        // Valid JSON of the wrong shape gets another message than JSON that cannot be parsed.
        QTest::newRow("new not an object") << u"PUT /json/new"_qs << QByteArray("[]") << 200 << u"Chrome 页面连接无效"_qs;
    }
    void endpointFailures()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, text);
        // The only tab belongs to another site. Thus the rows for the new page get past the list
        // and reach PUT /json/new, while the others fail at the list itself.
        peer->addPage(u"X"_qs, u"https://www.other.test/creator/music/finished/ugc/uploadProduct"_qs);
        peer->writePortFile(profile);
        peer->http().script(key, StandinReply::raw(body, status));
        QCOMPARE(failureOf(await(session->connect()).error), text);
        QVERIFY(!session->isAttached());
    }

    void firstSiteTabIsAttachedElseOneIsOpened()
    {
        // Ordered so that each wrong choice shows: W has the right host but is not a page, O has
        // the right path on another host, and A and B both fit. A must win because it is listed
        // first, although B is the upload page itself.
        peer->addPage(u"W"_qs, u"https://www.fanqie.test/"_qs, u"service_worker"_qs);
        peer->addPage(u"O"_qs, u"https://www.other.test/creator/music/finished/ugc/uploadProduct"_qs);
        peer->addPage(u"A"_qs, u"https://fanqie.test/creator/music/finished/ugc"_qs);
        peer->addPage(u"B"_qs, sitePage);
        peer->writePortFile(profile);
        QVERIFY(!await(session->connect()).error);
        QCOMPARE(session->targetID(), std::optional(u"A"_qs));
        QVERIFY(!session->startupTargetID()); // a reused browser leaves it alone

        // Another account has another profile folder, so it needs its own port file to find the
        // same peer.
        auto other = std::make_unique<ChromeUploadSession>(QStringLiteral("0b9d6a3c-1111-4222-8333-944455556666"), testSite());
        // With A and B gone, nothing in the list fits and a page has to be opened.
        peer->removePage(u"A"_qs);
        peer->removePage(u"B"_qs);
        peer->writePortFile(ChromeUploadSession::profileDirectory(other->accountID()));
        QVERIFY(!await(other->connect()).error);
        const auto opened = peer->http().received(u"PUT /json/new"_qs);
        QCOMPARE(opened.size(), 1);
        // the whole URL is one encoded query (Qt writes the unreserved "." plainly)
        QCOMPARE(opened[0].rawTarget, QByteArray("/json/new?https%3A%2F%2Fwww.fanqie.test%2Fcreator%2Fmusic%2Ffinished%2Fugc%2FuploadProduct"));
        QCOMPARE(other->targetID(), std::optional(u"NEW1"_qs));
    }

    void repliesAreMatchedByIdInAnyOrder()
    {
        attachToSitePage();
        // Attached beforehand, so that the two evaluations meet on one open socket.
        QVERIFY(!await(session->connect()).error);
        DevToolsReply slow = DevToolsReply::value(u"first"_qs);
        // The reply to the first command is held back 300 ms, so the second one is answered
        // earlier.
        slow.delayMs = 300;
        peer->answer(u"Runtime.evaluate"_qs, slow);
        peer->answer(u"Runtime.evaluate"_qs, DevToolsReply::value(u"second"_qs));
        auto first = std::make_shared<Outcome<std::optional<QJsonValue>>>();
        auto second = std::make_shared<Outcome<std::optional<QJsonValue>>>();
        // Started without waiting. With await the second command would not be sent until the first
        // had finished, and the replies could not cross.
        detail::capture(session->evaluate(u"a"_qs), first);
        detail::capture(session->evaluate(u"b"_qs), second);
        QTRY_VERIFY_WITH_TIMEOUT(first->done && second->done, 10000);
        QCOMPARE(**first->value, QJsonValue(u"first"_qs));
        QCOMPARE(**second->value, QJsonValue(u"second"_qs));
    }

    void lateAndMissingRepliesTimeOut()
    {
        attachToSitePage();
        QVERIFY(!await(session->connect()).error);
        DevToolsReply late = DevToolsReply::value(u"late"_qs);
        // Much longer than the 200 ms allowed below, so the session gives up before this reply is
        // sent.
        late.delayMs = 1500;
        peer->answer(u"Runtime.evaluate"_qs, late);
        peer->answer(u"Runtime.evaluate"_qs, DevToolsReply::silence());
        const QString timedOut = u"Chrome 操作超时，当前草稿需要核对后继续"_qs;
        QCOMPARE(failureOf(await(session->evaluate(u"late"_qs, 200ms)).error), timedOut);
        QCOMPARE(failureOf(await(session->evaluate(u"silent"_qs, 200ms)).error), timedOut);
        // A command that timed out must leave the table of waiting ones, or entries would pile up
        // for replies that may never come.
        QCOMPARE(session->pendingCount(), 0);
        peer->answer(u"Runtime.evaluate"_qs, DevToolsReply::value(u"now"_qs));
        const auto next = await(session->evaluate(u"next"_qs));
        QVERIFY(!next.error);
        QCOMPARE(**next.value, QJsonValue(u"now"_qs)); // the late reply for the first id was ignored
        // A timeout ends one command only; the socket stays in use.
        QVERIFY(session->isAttached());
    }

    void droppedSocketInterruptsWaitersAndReattachesToTheSamePage()
    {
        attachToSitePage();
        QVERIFY(!await(session->evaluate(u"1"_qs)).error);
        peer->answer(u"Runtime.evaluate"_qs, DevToolsReply::dropped());
        bool interrupted = false;
        // The message is of no interest here, only the flag.
        failureOf(await(session->evaluate(u"2"_qs)).error, &interrupted);
        QVERIFY(interrupted);
        // The id outlives the socket; the next call uses it to attach to the same page again.
        QCOMPARE(session->targetID(), std::optional(u"P1"_qs));
        // Ids so far: 1 for Runtime.enable, 2 and 3 for the evaluations. The new connection must
        // therefore start with Runtime.enable as 4. Had the numbering begun again, an old reply
        // could match a new command.
        const int lastID = peer->frames().last().id();
        QVERIFY(!await(session->evaluate(u"3"_qs)).error);
        QCOMPARE(peer->handshakes().size(), 2);
        QCOMPARE(peer->frames(u"Runtime.enable"_qs).last().id(), lastID + 1); // ids go on across connections

        // the page is gone: the next call is interrupted and opens nothing
        peer->removePage(u"P1"_qs);
        // The session learns of the closed socket through its event loop, so the test waits for it
        // before the next call.
        QTRY_VERIFY(!session->isAttached());
        interrupted = false;
        failureOf(await(session->evaluate(u"4"_qs)).error, &interrupted);
        QVERIFY(interrupted);
        // Opening a fresh page here would lose the half-filled one without anyone noticing.
        QVERIFY(peer->http().received(u"PUT /json/new"_qs).isEmpty());
    }

    void malformedFrameDropsTheConnection()
    {
        attachToSitePage();
        QVERIFY(!await(session->connect()).error);
        DevToolsReply garbage;
        garbage.malformed = true;
        peer->answer(u"Runtime.evaluate"_qs, garbage);
        bool interrupted = false;
        failureOf(await(session->evaluate(u"x"_qs)).error, &interrupted);
        // The waiting command fails at once as interrupted instead of running into its timeout.
        QVERIFY(interrupted);
        QVERIFY(!session->isAttached());
    }

    void failingRuntimeEnableKeepsTheSocket()
    {
        attachToSitePage();
        // Queued once: it answers the enable command of the connect below, and the evaluation
        // afterwards gets a normal reply.
        peer->answer(u"Runtime.enable"_qs, DevToolsReply::failed(u"Runtime.enable failed"_qs));
        QCOMPARE(failureOf(await(session->connect()).error), u"Runtime.enable failed"_qs);
        // The error is reported to the caller, but the connection itself works and is kept.
        QVERIFY(session->isAttached());
        QVERIFY(!await(session->evaluate(u"1"_qs)).error); // attached: no second handshake
        QCOMPARE(peer->handshakes().size(), 1);
    }

    void chooserEventsCountOnlyWhileArmed()
    {
        attachToSitePage();
        QVERIFY(!await(session->connect()).error);
        peer->sendEvent(u"Page.fileChooserOpened"_qs, QJsonObject{{u"backendNodeId"_qs, 41}});
        // Messages on one socket arrive in order, so once this reply is back the event before it
        // has been handled. Without this step the next check could pass merely because the event
        // was still on its way.
        QVERIFY(!await(session->evaluate(u"1"_qs)).error);
        QVERIFY(!session->chooserNodeID());
        session->setChooserArmed(true);
        peer->sendEvent(u"Page.fileChooserOpened"_qs, QJsonObject{{u"backendNodeId"_qs, 42}});
        // The event arrives on its own, with no reply to wait for, hence the polling.
        QTRY_COMPARE(session->chooserNodeID(), std::optional<qint64>(42));
        // A chooser event without a node id clears the earlier 42, so a stale node cannot be used
        // for the new chooser.
        peer->sendEvent(u"Page.fileChooserOpened"_qs, QJsonObject{{u"mode"_qs, u"selectSingle"_qs}});
        QTRY_VERIFY(!session->chooserNodeID());
    }

    void neverReadyBrowserTimesOutAndIsLeftRunning()
    {
        const QString fake = home->path() + QStringLiteral("/sleepy-chromium");
        // A program that runs but writes no port file. With exec the shell becomes sleep, so the
        // recorded process id is that of sleep and the kill at the end leaves nothing behind.
        writeFile(fake, "#!/bin/sh\nexec sleep 60\n");
        QFile::setPermissions(fake, QFile::permissions(fake) | QFileDevice::ExeOwner);
        Settings().setString(QStringLiteral("chromiumPath"), fake);
        // Five polls 20 ms apart, about 100 ms in all, instead of the normal waiting time.
        session->setLaunchPolling(5, 20ms);
        QCOMPARE(failureOf(await(session->connect()).error), u"专属 Chrome 启动超时，请关闭该账号的异常窗口后重试"_qs);
        QVERIFY(session->processID());
        const qint64 pid = *session->processID();
        // The timeout is reported while the process goes on; the session does not end a browser
        // that may just be slow. The test has to kill it itself.
        QVERIFY(QFile::exists(QStringLiteral("/proc/%1").arg(pid)));
        ::kill(pid_t(pid), SIGKILL);
    }

    void closingSendsPercentEncodedIdsAndSigningWithoutBaselineAsksNothing()
    {
        attachToSitePage();
        // A slash, a space and a question mark would each change the meaning of a request line if
        // sent as they are.
        const QString odd = QStringLiteral("W/1 x?");
        // The socket address uses a plain id, so that only the closing request has to deal with
        // the odd one.
        peer->addPage(odd, sitePage, u"page"_qs, peer->pageSocketUrl(u"W1"_qs));
        // The page created next gets the odd id, which matches the tab just added to the list.
        peer->answer(u"Target.createTarget"_qs, DevToolsReply::ok(QJsonObject{{u"targetId"_qs, odd}}));
        peer->http().route(u"GET /json/close/*"_qs, [](const StandinRequest &) { return StandinReply::raw("ok", 200, "text/plain"); });
        QVERIFY(!await(session->newUploadPage(QUrl(sitePage))).error);
        QCOMPARE(session->ownedUploadTargetID(), std::optional(odd));
        QVERIFY(!await(session->closeCurrentUploadPage()).error);
        // The log is searched by the decoded path, while rawTarget below holds the bytes as sent:
        // the slash as %2F, the space as %20 and the question mark as %3F.
        const auto closed = peer->http().received(u"GET /json/close/W/1 x?"_qs);
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed[0].rawTarget, QByteArray("/json/close/W%2F1%20x%3F"));
        // Both ids are cleared, so a later call cannot close or use the same page again.
        QVERIFY(!session->targetID() && !session->ownedUploadTargetID());

        // Empties the log, so that the check below sees only requests made by the signing cleanup.
        peer->http().clearLog();
        // No baseline of open pages was taken, so the session cannot tell which ones are new and
        // must close nothing.
        QVERIFY(!await(session->closeNewElectronicSignPages()).error);
        QVERIFY(peer->http().requests().isEmpty());
    }

    void navigationStaysOnTheSite_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("www") << sitePage << true;
        QTest::newRow("bare host") << u"https://fanqie.test/creator/music/account/artist"_qs << true;
        QTest::newRow("look-alike") << u"https://www.other.test/creator/music/account/artist"_qs << false;
        // Ends in the site's name without a dot before it; a bare comparison of endings would let
        // it through.
        QTest::newRow("suffix") << u"https://evilfanqie.test/"_qs << false;
        // Of the names below the site's host, this rule accepts www but not others.
        QTest::newRow("sub-domain") << u"https://a.fanqie.test/"_qs << false;
        QTest::newRow("plain http") << u"http://www.fanqie.test/"_qs << false;
        QTest::newRow("other port") << u"https://www.fanqie.test:8443/"_qs << false;
        QTest::newRow("host in the path") << u"https://other.test/www.fanqie.test/"_qs << false;
    }
    void navigationStaysOnTheSite()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        attachToSitePage();
        // The peer is ready to attach, so an empty frame log for a refused address means it was
        // turned down before connecting.
        const auto outcome = await(session->navigate(QUrl(url)));
        if (allowed) {
            QVERIFY(!outcome.error);
            QCOMPARE(peer->frames(u"Page.navigate"_qs).size(), 1);
            QCOMPARE(peer->frames(u"Page.navigate"_qs)[0].params().value(u"url").toString(), QUrl(url).toString());
        } else {
            QCOMPARE(failureOf(outcome.error), u"上传页必须是番茄官方网站"_qs);
            QVERIFY(peer->frames().isEmpty());
        }
    }

    void withoutASiteNothingStarts()
    {
        // A default-made site has no host configured.
        ChromeUploadSession bare(account, ReleaseSite{});
        // A browser that could be reused is on offer, so the empty request log shows that the
        // missing site stops the call before the port file's peer is asked.
        peer->writePortFile(profile);
        QCOMPARE(failureOf(await(bare.evaluate(u"1"_qs)).error), ReleaseSite::notConfiguredMessage());
        QVERIFY(peer->http().requests().isEmpty());
        QVERIFY(!bare.processID());
    }
};

QTEST_GUILESS_MAIN(TestDevToolsWire)
#include "tst_devtoolswire.moc"
