// The release manager's side of the account browsers, over a scripted session.
#include "FakeChromeSession.h"
#include "ReleaseFixture.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {
const QString idA = QStringLiteral("5b1e7f0a-2c3d-4e5f-8a9b-0c1d2e3f4a5b");
const QString idB = QStringLiteral("7d6c5b4a-3928-4716-a5b4-c3d2e1f0a9b8");

// Encodes in memory before writing, so that the file can be brought to an exact size. A padTo not
// above the encoded size adds nothing, and a dpm of 0 keeps the image's default density.
QString writeImage(const QString &path, int width, int height, const char *format, qint64 padTo = 0, int dpm = 0)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    if (dpm) {
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer must be open for writing before QImage can save into it.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    if (padTo > bytes.size())
        bytes.append(QByteArray(padTo - bytes.size(), '\0')); // after the end chunk: readers ignore it
    writeFile(path, bytes);
    return path;
}
} // namespace

class TestChromeBridge : public QObject
{
    Q_OBJECT
    std::unique_ptr<ReleaseFixture> fixture;
    std::unique_ptr<FanqieUploadManager> manager;
    // Every session the factory hands out, in order. They are shared with the manager, so tests
    // can script answers and read the recorded calls.
    QList<std::shared_ptr<FakeChromeSession>> made;
    std::optional<QString> chosenCover;
    std::shared_ptr<CountingWebView> view;

    // Stores settings and accounts before the manager is built over them. With withSite false no
    // site host is set.
    void start(bool withSite = true)
    {
        Settings settings;
        if (withSite)
            settings.setString(QStringLiteral("fanqieSiteHost"), QStringLiteral("fanqie.test"));
        settings.sync();
        // The label holds markup and an ampersand on purpose, for the test of the status page.
        FanqieAccount a = account(idA, QStringLiteral("<b>主号</b> & 备用"));
        fixture->storeAccounts({a, account(idB, QStringLiteral("副号"))}, idA);
        FanqieUploadManager::Factories f;
        f.webView = [this](const QString &id) {
            view = std::make_shared<CountingWebView>(id);
            return view;
        };
        f.chromeSession = [this](const QString &id) {
            made << std::make_shared<FakeChromeSession>(id);
            return made.last();
        };
        // Reads the member when it is called, so a test may set its choice after start().
        f.coverChooser = [this] { return chosenCover; };
        manager = std::make_unique<FanqieUploadManager>(f);
    }

private slots:
    void init() { fixture = std::make_unique<ReleaseFixture>(); }
    void cleanup()
    {
        // The manager goes first, since its factories refer to this object and it shares the
        // sessions and the view. The fixture with its home goes last.
        manager.reset();
        made.clear();
        view.reset();
        fixture.reset();
    }

    void oneSessionPerAccountForTheManagersLife()
    {
        start();
        const std::shared_ptr<ChromeSession> first = manager->chrome();
        QCOMPARE(manager->chrome(), first);
        QCOMPARE(first->accountID(), idA);
        // Going to another account and back must not replace the first session, which holds that
        // account's connection.
        manager->setSelectedAccountID(idB);
        QCOMPARE(manager->chrome()->accountID(), idB);
        manager->setSelectedAccountID(idA);
        QCOMPARE(manager->chrome(), first);
        // Four calls to chrome() over two accounts made two sessions.
        QCOMPARE(made.size(), 2);
    }

    void javaScriptPassesValuesAndFailuresOn()
    {
        start();
        // Creates the session; before this call made is empty and made[0] would be out of range.
        manager->chrome();
        // The replies are used up in order: the first script gets 2, the second the interruption.
        made[0]->answer(QJsonValue(2));
        made[0]->fail(ChromeSessionFailure::interrupted());
        const auto two = await(manager->javaScript(QStringLiteral("1+1")));
        QCOMPARE(**two.value, QJsonValue(2));
        QVERIFY(manager->chromeConnected());
        // Reset by hand, so that the check below shows a failed script does not mark the browser
        // as connected.
        manager->setChromeConnected(false);
        const auto lost = await(manager->javaScript(QStringLiteral("x")));
        QCOMPARE(errorOf(lost.error), ChromeSessionFailure::interruptedText());
        QVERIFY(!manager->chromeConnected());
        QCOMPARE(made[0]->calls, (QStringList{QStringLiteral("evaluate 1+1"), QStringLiteral("evaluate x")}));
    }

    void statusPageShowsMarkupAsText()
    {
        start();
        // The status already contains an escaped sign. It has to be escaped once more, from &lt;
        // to &amp;lt;, or the page would show a bare angle bracket instead of the text.
        manager->setChromeLoginStatus(QStringLiteral("已登录 <script>alert(1)</script> &lt;"));
        manager->renderChromeConnectionInfo();
        const QString page = view->pages.last();
        QVERIFY(page.startsWith(QStringLiteral("<html><body style='font-family:system-ui;padding:40px;color:#126c52'><h2>")));
        QVERIFY(page.contains(QStringLiteral("<h2>已登录 &lt;script&gt;alert(1)&lt;/script&gt; &amp;lt;</h2>")));
        // The account's label passes through the same escaping, so its tags appear as text.
        QVERIFY(page.contains(QStringLiteral("<p>&lt;b&gt;主号&lt;/b&gt; &amp; 备用的登录状态自动保存在本机专属 Chrome 环境。")));
        QVERIFY(!page.contains(QStringLiteral("<script>")));
    }

    void artistPageAndPortalReload()
    {
        start();
        manager->setIsWorking(true);
        const QString before = manager->message();
        manager->openArtistProfiles();
        // Either no session was made or it was never used; both count as doing nothing while busy.
        QVERIFY(made.isEmpty() || made[0]->calls.isEmpty());
        QCOMPARE(manager->message(), before);
        manager->setIsWorking(false);
        manager->openArtistProfiles();
        // The page opens asynchronously, so the message has to be waited for before the calls are
        // read.
        QTRY_COMPARE(manager->message(), QStringLiteral("请在当前账号 Chrome 中选择艺人，再点击重新采集。"));
        QCOMPARE(made[0]->calls, QStringList{QStringLiteral("navigate https://www.fanqie.test/creator/music/account/artist")});
        QVERIFY(manager->chromeConnected());

        manager->setIsWorking(true); // the reload does not look at it
        // Makes the reload fail, so that its message proves it ran in spite of the busy state.
        made[0]->pageFailure = ChromeSessionFailure::interrupted();
        manager->reloadPortal();
        QTRY_COMPARE(manager->message(), ChromeSessionFailure::interruptedText());
        QCOMPARE(made[0]->calls.last(), QStringLiteral("reload"));
        QCOMPARE(manager->fanqiePortal(), QUrl(QStringLiteral("https://www.fanqie.test/creator/music/finished/ugc/uploadProduct")));
    }

    void withoutASiteNothingIsOpened()
    {
        start(false);
        manager->openArtistProfiles();
        // Compared without waiting: the missing host is noticed before a session is asked for.
        QCOMPARE(manager->message(), ReleaseSite::notConfiguredMessage());
        QVERIFY(made.isEmpty());
        QVERIFY(manager->fanqiePortal().isEmpty());
    }

    void coverLimits_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<qint64>("bytes"); // padded to this size; 0: as encoded
        QTest::addColumn<int>("dpm");
        QTest::addColumn<bool>("accepted");
        // The limit includes its end: 10 × 1024 × 1024 = 10,485,760 bytes pass, and the next row
        // with one byte more does not.
        QTest::newRow("1440 square, exactly 10 MiB") << 1440 << 1440 << QByteArray("PNG") << qint64(10'485'760) << 0 << true;
        QTest::newRow("one byte more") << 1440 << 1440 << QByteArray("PNG") << qint64(10'485'761) << 0 << false;
        QTest::newRow("1439 square") << 1439 << 1439 << QByteArray("PNG") << qint64(0) << 0 << false;
        // Both sides reach the minimum of 1440, so the unequal sides alone cause the refusal.
        QTest::newRow("not square") << 1440 << 1441 << QByteArray("PNG") << qint64(0) << 0 << false;
        // The density of 1000 dots per metre must not enter into the size; 1600 pixels a side are
        // enough.
        QTest::newRow("jpeg judged by pixels") << 1600 << 1600 << QByteArray("JPG") << qint64(0) << 1000 << true;
        // An empty format makes the test write HTML under a .png name, so the content and not the
        // suffix has to decide.
        QTest::newRow("not an image") << 0 << 0 << QByteArray() << qint64(0) << 0 << false;
    }
    void coverLimits()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QByteArray, format);
        QFETCH(qint64, bytes);
        QFETCH(int, dpm);
        QFETCH(bool, accepted);
        start();
        const QString path = fixture->home.path() + QStringLiteral("/封面.") + QString::fromLatin1(format.isEmpty() ? "png" : format.toLower());
        if (format.isEmpty())
            writeFile(path, "<html>not a picture</html>");
        else
            writeImage(path, width, height, format.constData(), bytes, dpm);
        // A known earlier path, so that a refusal shows as the old cover being kept rather than
        // cleared.
        manager->setCoverPath(QStringLiteral("/old/cover.png"));
        manager->setMessage(QString());
        chosenCover = path;
        manager->chooseCover();
        QCOMPARE(manager->coverPath(), accepted ? path : QStringLiteral("/old/cover.png"));
        // Success is silent and a refusal shows the hint; the message was emptied before so that
        // nothing older can match.
        QCOMPARE(manager->message(), accepted ? QString() : FanqieUploadManager::coverHint());
    }

    void cancelledChooserChangesNothing()
    {
        start();
        manager->setMessage(QStringLiteral("之前"));
        // An unset choice is not a refused file: the earlier message stays and no hint appears.
        chosenCover.reset();
        manager->chooseCover();
        QCOMPARE(manager->message(), QStringLiteral("之前"));
    }
};

QTEST_GUILESS_MAIN(TestChromeBridge)
#include "tst_chromebridge.moc"
