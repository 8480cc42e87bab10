/*
 * Plays real audio files through the model and checks starting, pausing, replacing and refusing
 * playback, and also the opening of a record's folder. The model is driven by togglePlayback with
 * a path, and the tests then compare playingPath, the player object behind audioPlayer and the
 * alerts. Playback starts asynchronously, so its state is awaited, while the path and the refusals
 * are checked straight after the call. For folders, a URL handler takes the place of the desktop.
 */
#include "TestSupport.h"
#include "app/AppModel.h"

#include <QDesktopServices>
#include <QMediaPlayer>
#include <QSignalSpy>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {
// Gives null when the model has no player yet, so a caller must have started playback before it
// dereferences the result.
QMediaPlayer *playerOf(const AppModel &model)
{
    return qobject_cast<QMediaPlayer *>(model.audioPlayer());
}
} // namespace

// Catches what the model asks the desktop to open, so no file manager starts in tests.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Must remain a slot with this name and a QUrl parameter, because the URL handler is
    // registered by the text "open" and looked up at run time.
    void open(const QUrl &url) { urls << url; }
};

class TestPlayback : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;
    QString mp3;
    QString mp3b;

private slots:
    void init()
    {
        home = std::make_unique<IsolatedHome>();
        // The name holds a space and Chinese characters, so playback is tried on a path that needs
        // encoding when written as a URL.
        mp3 = makeAudio(home->path() + QStringLiteral("/audio"), QStringLiteral("晴天 1.mp3"), QStringLiteral("mp3"), 3);
        mp3b = makeAudio(home->path() + QStringLiteral("/audio"), QStringLiteral("b.mp3"), QStringLiteral("mp3"), 3);
        // A failure here makes Qt Test skip the test body, so no test runs with an empty path.
        QVERIFY(!mp3.isEmpty() && !mp3b.isEmpty());
    }
    void cleanup() { home.reset(); }

    void aRealMp3TogglesOnAndOff()
    {
        AppModel model;
        QSignalSpy alerts(&model, &AppModel::alertRequested);
        model.togglePlayback(mp3);
        // The path is set as soon as the call returns, before the player reports that it is
        // playing. That is why this line compares directly and the next ones wait.
        QCOMPARE(model.playingPath(), mp3);
        QTRY_VERIFY_WITH_TIMEOUT(model.isPreviewPlaying(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(playerOf(model)->position() > 0, 10000); // it really advances headless
        model.togglePlayback(mp3);
        QVERIFY(!model.playingPath());
        QCOMPARE(playerOf(model)->playbackState(), QMediaPlayer::PausedState);
        // pressing again starts from the beginning with a new player
        QMediaPlayer *first = playerOf(model);
        model.togglePlayback(mp3);
        QVERIFY(model.audioPlayer() != first);
        QCOMPARE(model.playingPath(), mp3);
        QCOMPARE(alerts.size(), 0);
    }

    void anotherVersionReplacesThePlayingOne()
    {
        AppModel model;
        model.togglePlayback(mp3);
        QTRY_VERIFY_WITH_TIMEOUT(model.isPreviewPlaying(), 10000);
        // The guarded pointer turns null if the model destroys the old player. The last check
        // therefore accepts either outcome, a deleted player or one that no longer plays, without
        // touching freed memory.
        QPointer<QMediaPlayer> first = playerOf(model);
        model.togglePlayback(mp3b);
        QCOMPARE(model.playingPath(), mp3b);
        QVERIFY(model.audioPlayer() != first);
        QVERIFY(!first || first->playbackState() != QMediaPlayer::PlayingState);
    }

    void refusalsAlertAndChangeNothing_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("alert");
        QTest::newRow("missing file") << QStringLiteral("/nowhere/a.mp3") << QStringLiteral("本地音频不存在");
        // Text in file URL form is resolved to a local path, so it is reported as a missing file
        // and not as a bad address.
        QTest::newRow("file url text") << QStringLiteral("file:///nowhere/a.mp3") << QStringLiteral("本地音频不存在");
        // The bracket of the IPv6 host is never closed, so this cannot be parsed as a URL.
        QTest::newRow("not an address") << QStringLiteral("http://[::1") << QStringLiteral("音频地址无效");
        QTest::newRow("empty") << QString() << QStringLiteral("音频地址无效");
    }
    void refusalsAlertAndChangeNothing()
    {
        QFETCH(QString, location);
        QFETCH(QString, alert);
        AppModel model;
        QSignalSpy alerts(&model, &AppModel::alertRequested);
        model.togglePlayback(location);
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.first().first().toString(), alert);
        QVERIFY(!model.playingPath());
        // No player may be created for a refused location.
        QVERIFY(!model.audioPlayer());
    }

    void deletedFileThatWasPlayingIsRefused()
    {
        AppModel model;
        model.togglePlayback(mp3);
        // Normally the second toggle of the same path would pause. With the file gone the alert
        // must appear instead, so the existence check has to come before the comparison with the
        // playing path.
        QFile::remove(mp3);
        QSignalSpy alerts(&model, &AppModel::alertRequested);
        model.togglePlayback(mp3);
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.first().first().toString(), QStringLiteral("本地音频不存在"));
    }

    void recordFolderOpensOnlyAFolder_data()
    {
        QTest::addColumn<QString>("kind"); // folder, file, missing, none
        QTest::addColumn<bool>("opened");
        QTest::newRow("folder") << "folder" << true;
        QTest::newRow("a file at that path") << "file" << false;
        QTest::newRow("removed folder") << "missing" << false;
        QTest::newRow("no folder") << "none" << false;
    }
    void recordFolderOpensOnlyAFolder()
    {
        QFETCH(QString, kind);
        QFETCH(bool, opened);
        OpenedUrls desktop;
        // The handler applies to the whole process, not just to this model.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
        AppModel model;
        QSignalSpy alerts(&model, &AppModel::alertRequested);
        // For the kind "none" no branch below matches, so the record keeps its output folder
        // unset.
        GenerationRecord r;
        r.id = QStringLiteral("r");
        if (kind == u"folder")
            r.outputFolder = home->path() + QStringLiteral("/audio");
        else if (kind == u"file")
            r.outputFolder = mp3;
        else if (kind == u"missing")
            r.outputFolder = home->path() + QStringLiteral("/gone");
        model.openRecordFolder(r);
        // Removed before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the handler registered while desktop goes out of scope.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(desktop.urls.size(), opened ? 1 : 0);
        QCOMPARE(alerts.size(), opened ? 0 : 1);
        if (!opened)
            QCOMPARE(alerts.first().first().toString(), QStringLiteral("这条记录没有可用的作品目录"));
    }
};

// QDesktopServices belongs to Qt GUI, so this test needs a GUI application object and not the
// guiless main.
QTEST_MAIN(TestPlayback)
#include "tst_playback.moc"
