// The session against a real headless Chromium: launch, reuse and relaunch per account, page
// evaluation, interruptions, the batch window, the scans and the e-signature pages.
#include "ChromiumFixture.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QProcessEnvironment>

using namespace hv;
using namespace hv::test;
using namespace std::chrono_literals;

namespace {
const QString accountA = QStringLiteral("6a1f0c2e-8b3d-4e5f-a617-28394a5b6c7d");
const QString accountB = QStringLiteral("9e8d7c6b-5a49-4382-9170-6f5e4d3c2b1a");

// An exception_ptr can only be inspected by rethrowing it. A null pointer and an exception of
// another type both give false, so false alone does not prove that the call succeeded; the tests
// check the error itself for that.
bool isInterrupted(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ChromeSessionFailure &f) {
        return f.isInterrupted();
    } catch (...) {
    }
    // Reached for a null error and after the catch-all branch.
    return false;
}

// The kernel separates the arguments with NUL bytes and ends the last one with another, so the
// split leaves an empty tail. Dropping empty parts removes it, and would also drop an argument
// that is itself empty.
QStringList cmdline(qint64 pid)
{
    QStringList out;
    for (const QByteArray &part : readFile(QStringLiteral("/proc/%1/cmdline").arg(pid)).split('\0'))
        if (!part.isEmpty())
            out << QString::fromUtf8(part);
    return out;
}
} // namespace

// Each test gets its own home folder and fixture, so profiles, port files and launch counts cannot
// pass from one test to the next. Sessions come from the fixture, and the first call on one is
// enough to find or launch the browser, without a separate connect.
class TestChromiumSession : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;
    // Declared after home, so that implicit destruction also takes the fixture down before the
    // folders its browsers use.
    std::unique_ptr<ChromiumFixture> chromium;

private slots:
    void init()
    {
        // Profile paths resolve below this home, so it has to be in place before a session is
        // made.
        home = std::make_unique<IsolatedHome>();
        chromium = std::make_unique<ChromiumFixture>();
    }
    void cleanup()
    {
        // The reverse of init: the fixture goes while the profile folders still exist.
        chromium.reset();
        home.reset();
    }

    // Each row lists NAME=value entries for the starting environment and what must come out. The
    // rows that keep zh_CN.UTF-8 need that locale installed on the test machine, since a missing
    // one is replaced.
    void theBrowserGetsAWorkingUtf8Locale_data()
    {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QString>("all");     // LC_ALL afterwards, "" for none
        QTest::addColumn<QString>("lang");    // LANG afterwards, "" for none
        QTest::addColumn<QStringList>("gone");
        QTest::newRow("nothing set") << QStringList{} << "C.UTF-8" << "C.UTF-8" << QStringList{};
        QTest::newRow("C") << QStringList{"LANG=C"} << "C.UTF-8" << "C.UTF-8" << QStringList{};
        // LC_ALL outranks LANG, so POSIX there makes the good LANG ineffective; both are then set
        // to C.UTF-8.
        QTest::newRow("POSIX over a working locale") << QStringList{"LC_ALL=POSIX", "LANG=zh_CN.UTF-8"} << "C.UTF-8" << "C.UTF-8"
                                                     << QStringList{};
        QTest::newRow("a locale the machine lacks") << QStringList{"LANG=xx_YY.UTF-8"} << "C.UTF-8" << "C.UTF-8" << QStringList{};
        // LC_ALL takes over the user's own UTF-8 locale instead of C.UTF-8, and the category that
        // cannot be loaded is removed.
        QTest::newRow("one category it lacks: the user's UTF-8 for all")
            << QStringList{"LANG=zh_CN.UTF-8", "LC_TIME=xx_YY.UTF-8"} << "zh_CN.UTF-8" << "zh_CN.UTF-8" << QStringList{"LC_TIME"};
        // LC_MESSAGES=C does not touch the character encoding, so it is no reason to override
        // anything and LC_ALL stays unset.
        QTest::newRow("the user's working UTF-8 kept") << QStringList{"LANG=zh_CN.UTF-8", "LC_MESSAGES=C"} << "" << "zh_CN.UTF-8"
                                                       << QStringList{};
        QTest::newRow("a UTF-8 character type alone is enough") << QStringList{"LC_CTYPE=C.UTF-8"} << "" << "" << QStringList{};
    }

    void theBrowserGetsAWorkingUtf8Locale()
    {
        QFETCH(QStringList, given);
        QFETCH(QString, all);
        QFETCH(QString, lang);
        QFETCH(QStringList, gone);
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin"));
        // Splits at the first equals sign: "LANG=C" becomes LANG and C. The second call takes
        // everything from field 1 on, so a value may itself contain an equals sign.
        for (const QString &entry : std::as_const(given))
            environment.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        const QProcessEnvironment out = ChromeUploadSession::browserEnvironment(environment, QStringLiteral("/data/崩溃"));
        // value() gives a null string for a missing variable, and that compares equal to "", which
        // is why the rows can write "" for none.
        QCOMPARE(out.value(QStringLiteral("LC_ALL")), all);
        QCOMPARE(out.value(QStringLiteral("LANG")), lang);
        for (const QString &name : std::as_const(gone))
            QVERIFY2(!out.contains(name), qPrintable(name));
        // The dump folder has to survive with its non-ASCII characters, and unrelated variables
        // such as PATH pass through unchanged.
        QCOMPARE(out.value(QStringLiteral("BREAKPAD_DUMP_LOCATION")), QStringLiteral("/data/崩溃"));
        QCOMPARE(out.value(QStringLiteral("PATH")), QStringLiteral("/usr/bin"));
    }

    // Started from a shell without a locale, the browser still gets a UTF-8 one and keeps its crash
    // reports in the account's profile, away from the user's own Chromium folders.
    void aBrowserStartedWithoutALocale()
    {
        // A named object, so it lasts until the end of the test; a temporary would be gone before
        // the launch below.
        const WithoutLocale shell;
        ChromeUploadSession *s = chromium->session(accountA);
        // The first call includes the launch, hence the minute instead of the default wait.
        const auto one = await(s->evaluate(QStringLiteral("1")), 60000);
        chromium->track(s);
        QVERIFY2(!one.error, qPrintable(errorOf(one.error)));
        // the start-up page itself, loaded: the blank page before it is complete too, then loading again
        QTRY_VERIFY_WITH_TIMEOUT(await(s->evaluate(QStringLiteral("document.readyState === 'complete' && location.pathname")))
                                         .value.value_or(std::nullopt)
                                     == std::optional(QJsonValue(ReleaseSite::uploadPath)), 60000);
        // Under the C locale its storage service crash-loops on this profile path: hundreds of dumps in
        // seconds. Chromium's own process title hides its environment, so the dumps tell.
        const QString crashes = ChromeUploadSession::crashFolder(accountA);
        // The folder and its settings file show that the crash reporter really used this place.
        // Without these two checks, the search for dumps would also pass if reports went
        // elsewhere.
        QVERIFY(QFileInfo(crashes).isDir());
        QVERIFY(QFileInfo::exists(crashes + QStringLiteral("/settings.dat")));
        QDirIterator dumps(crashes, {QStringLiteral("*.dmp")}, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY2(!dumps.hasNext(), qPrintable(dumps.hasNext() ? dumps.next() : QString()));
        // The two default places for Chromium's own data, through the configuration variable and
        // through the home folder, must both stay untouched.
        QVERIFY(!QFileInfo::exists(home->configHome() + QStringLiteral("/chromium")));
        QVERIFY(!QFileInfo::exists(home->path() + QStringLiteral("/.config/chromium")));
    }

    void oneBrowserPerAccountLaunchedReusedAndRelaunched()
    {
        ChromeUploadSession *a = chromium->session(accountA);
        const auto two = await(a->evaluate(QStringLiteral("1+1")), 60000);
        chromium->track(a);
        QVERIFY2(!two.error, qPrintable(errorOf(two.error)));
        // The outer optional says that the call finished with a result; the inner one is empty for
        // a JavaScript undefined.
        QCOMPARE(**two.value, QJsonValue(2));

        const QString profile = ChromeUploadSession::profileDirectory(accountA);
        QCOMPARE(profile, home->dataHome() + QStringLiteral("/澜禾音乐/Chrome发行账号/") + accountA);
        // Qt reports the owner's rights and the current user's rights as separate bits, so mode
        // 0700 sets both groups. The comparison is exact: one bit for group or others makes it
        // fail.
        QCOMPARE(int(QFile::permissions(profile)), int(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                       | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser));
        QVERIFY(a->processID());
        // The list is joined and searched as one piece of text, so order and adjacency count too.
        // Port 0 lets Chromium choose a free port, which it then writes to DevToolsActivePort in
        // the profile.
        QStringList expected{QStringLiteral("--user-data-dir=") + profile, QStringLiteral("--remote-debugging-port=0"),
                             QStringLiteral("--remote-debugging-address=127.0.0.1"), QStringLiteral("--no-first-run"),
                             QStringLiteral("--no-default-browser-check"), QStringLiteral("--window-size=1440,1000")};
        // Chromium refuses to start as root with its sandbox on.
        if (::geteuid() == 0)
            expected << QStringLiteral("--no-sandbox");
        // Chromium may rewrite its argv into one space-joined string: compare the text
        const QString args = cmdline(*a->processID()).join(u' ');
        QVERIFY2(args.contains(expected.join(u' ')), qPrintable(args));
        QVERIFY(args.contains(chromium->site.uploadPageUrl().toString())); // Chromium lists it among its own
        QVERIFY(!args.contains(u"--remote-allow-origins"));
        QTRY_VERIFY_WITH_TIMEOUT(!chromium->pages.received(QStringLiteral("GET /creator/music/finished/ugc/uploadProduct")).isEmpty(), 20000);
        // The Host header keeps the site's name although the request arrives at the local test
        // server.
        QCOMPARE(chromium->pages.received(QStringLiteral("GET /creator/music/finished/ugc/uploadProduct")).first().header("host"),
                 QStringLiteral("www.fanqie.test:%1").arg(chromium->pages.port()).toUtf8());
        // The session works in the tab that the launch itself opened and does not add a second
        // one.
        QCOMPARE(a->startupTargetID(), a->targetID());

        // a second session of A finds the running browser; B gets its own
        ChromeUploadSession *again = chromium->session(accountA);
        QVERIFY(!await(again->evaluate(QStringLiteral("1")), 60000).error);
        // Only a session that launched the browser has a process id, so an empty one proves reuse.
        QVERIFY(!again->processID());
        ChromeUploadSession *b = chromium->session(accountB);
        QVERIFY(!await(b->evaluate(QStringLiteral("1")), 60000).error);
        chromium->track(b);
        QVERIFY(b->processID() && *b->processID() != *a->processID());

        // after Browser.close the port file is stale: the next connect launches afresh
        const qint64 first = *a->processID();
        // The close comes from the session that merely joined the browser, not from the one that
        // launched it.
        QVERIFY(!await(again->closeBrowser(), 20000).error);
        // An exited child keeps its /proc entry until its parent collects it, so this waits for
        // both the exit and the reaping.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(QStringLiteral("/proc/%1").arg(first)), 20000);
        // The leftover file is the precondition for the next step: fresh must find it, get no
        // answer from its port and launch.
        QVERIFY(QFile::exists(profile + QStringLiteral("/DevToolsActivePort")));
        ChromeUploadSession *fresh = chromium->session(accountA);
        QVERIFY(!await(fresh->evaluate(QStringLiteral("1")), 60000).error);
        chromium->track(fresh);
        QVERIFY(fresh->processID() && *fresh->processID() != first);
    }

    // A browser that exits twice within two minutes is not started a third time, and the step says so.
    void aBrowserThatKeepsExitingIsNotStartedAgain()
    {
        ChromeUploadSession *s = chromium->session(accountA);
        // Both rounds have to fit into the two-minute window, otherwise the third call would be
        // allowed to launch.
        for (int launch = 1; launch <= 2; ++launch) {
            const auto opened = await(s->newUploadPage(chromium->site.uploadPageUrl()), 60000);
            chromium->track(s);
            QVERIFY2(!opened.error, qPrintable(errorOf(opened.error)));
            // Read before closing, while the session still belongs to the running process.
            const qint64 pid = *s->processID();
            QVERIFY(!await(s->closeBrowser(), 20000).error);
            QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(QStringLiteral("/proc/%1").arg(pid)), 20000);
        }
        const auto third = await(s->newUploadPage(chromium->site.uploadPageUrl()), 60000);
        QCOMPARE(errorOf(third.error), QStringLiteral("专属 Chrome 反复退出，2 分钟内已启动 2 次，不再自动启动；请检查 Chromium 后重新开始"));
    }

    void evaluationAndInterruptions()
    {
        ChromeUploadSession *s = chromium->session(accountA);
        const auto undefinedValue = await(s->evaluate(QStringLiteral("undefined")), 60000);
        chromium->track(s);
        QVERIFY(!undefinedValue.error);
        // the start-up page may still be committing: a promise begun before that would be cut off
        QTRY_VERIFY_WITH_TIMEOUT(await(s->evaluate(QStringLiteral("document.readyState === 'complete' && location.pathname")))
                                         .value.value_or(std::nullopt)
                                     == std::optional(QJsonValue(ReleaseSite::uploadPath)), 20000);
        // A finished call with an empty inner optional: undefined is a result, not an error.
        QVERIFY(!undefinedValue.value->has_value());
        const auto nullValue = await(s->evaluate(QStringLiteral("null")));
        // JSON null fills the inner optional, which keeps it distinct from undefined.
        QCOMPARE(**nullValue.value, QJsonValue(QJsonValue::Null));
        // The promise is awaited in the page and its result comes back as a JSON value, not as a
        // reference to a page object.
        const auto promised = await(s->evaluate(QStringLiteral("new Promise(r => setTimeout(() => r({a: [1, '二']}), 50))")));
        QVERIFY2(!promised.error, qPrintable(errorOf(promised.error)));
        QCOMPARE(**promised.value, QJsonValue(QJsonObject{{QStringLiteral("a"), QJsonArray{1, QStringLiteral("二")}}}));
        const auto thrown = await(s->evaluate(QStringLiteral("throw new Error('表单未就绪')")));
        // Only the beginning is compared, as Chromium's description of an Error goes on with the
        // stack.
        QVERIFY(errorOf(thrown.error).startsWith(QStringLiteral("Error: 表单未就绪")));
        QVERIFY(!isInterrupted(thrown.error));

        // The object is missing on a fresh page. That means the page was replaced, so it is
        // reported as an interruption and not as an ordinary script error.
        QVERIFY(isInterrupted(await(s->evaluate(QStringLiteral("window.hvUploader.version"))).error));
        // This script also begins with window.hvUploader but has to run while the object is
        // missing, so the guard must leave an assignment alone. The final 1 gives a simple result
        // to return.
        QVERIFY(!await(s->evaluate(QStringLiteral("window.hvUploader = {version: 46}; 1"))).error);
        QCOMPARE(**await(s->evaluate(QStringLiteral("window.hvUploader.version"))).value, QJsonValue(46));
        // A reload makes a new document, and objects set on the old window go with it.
        QVERIFY(!await(s->reload()).error);
        // the reloaded page, loaded: the old one may still answer until the new one commits
        QTRY_VERIFY_WITH_TIMEOUT(await(s->evaluate(QStringLiteral("document.readyState === 'complete' && window.hvUploader === undefined")))
                                         .value.value_or(std::nullopt)
                                     == std::optional(QJsonValue(true)), 20000);
        QVERIFY(isInterrupted(await(s->evaluate(QStringLiteral("window.hvUploader.version"))).error));

        // closing the tab fails the waiting command; the next call opens no other page
        auto waiting = std::make_shared<Outcome<std::optional<QJsonValue>>>();
        // The promise never settles, so awaiting here would block the test. The shared slot stays
        // alive for whichever side finishes last.
        detail::capture(s->evaluate(QStringLiteral("new Promise(() => {})")), waiting);
        const QString tab = *s->targetID();
        // Closed through the browser's HTTP endpoint and not through the session's own closing
        // method, so that the tab disappears under the session.
        QVERIFY(!await(s->endpointText(QStringLiteral("/json/close/") + tab)).error);
        QTRY_VERIFY_WITH_TIMEOUT(waiting->done, 20000);
        QVERIFY(isInterrupted(waiting->error));
        const int listed = chromium->pages.requests().size();
        QVERIFY(isInterrupted(await(s->evaluate(QStringLiteral("1"))).error));
        // The id of the lost tab is kept on purpose: it binds later calls to that tab, so they
        // fail instead of moving silently to another page. The unchanged request count confirms
        // that no page was loaded.
        QCOMPARE(s->targetID(), std::optional(tab));
        QCOMPARE(chromium->pages.requests().size(), listed);
    }
};

QTEST_GUILESS_MAIN(TestChromiumSession)
#include "tst_chromiumsession.moc"
