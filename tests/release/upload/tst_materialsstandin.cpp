// One song's materials in real headless Chromium against the creator-site stand-in: the manager's own
// session opens the upload page, and the audio, lyrics and cover reach row 0 through the page's file
// inputs or through the chooser its controls open, in the stable and the fast mode.

#include "StandinManagerFixture.h"

#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using namespace hv;
using namespace hv::test;

namespace {

// The mask keeps the setuid, setgid and sticky bits, so a folder with one of them set would not
// compare equal to 0700. A failed stat gives 0, which matches neither mode expected below, so a
// missing path fails the comparison too.
mode_t modeOf(const QString &path)
{
    struct stat st{};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? mode_t(st.st_mode & 07777) : mode_t(0);
}

// Matches direct subfolders of tmp by name prefix, so the result means something only while TMPDIR
// points at tmp during the upload.
QStringList uploadFolders(const QString &tmp)
{
    return QDir(tmp).entryList({QStringLiteral("hv-audio-*"), QStringLiteral("hv-lyrics-*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// The fixture is started once and shared by the cases, while init resets the site and gives the
// case its own temporary folder. What the manager remembers carries over from case to case, so its
// lists are compared with a count taken beforehand.
class TestMaterialsStandin : public QObject
{
    Q_OBJECT

    StandinManagerFixture f;
    FanqieUploadManager *m_manager = nullptr;
    // Held by pointer so that cleanup can delete the folder and init can make a new one for the
    // next case.
    std::unique_ptr<QTemporaryDir> m_tmp;
    QByteArray m_oldTmp;
    QString m_songs;

    // Opens a fresh upload window with the scenario and waits for the form.
    bool open(const QJsonObject &scenario)
    {
        f.site.setScenario(scenario);
        const auto opened = await(m_manager->ensureUploadPage(), 90000);
        if (opened.error)
            qWarning() << errorOf(opened.error);
        // Both parts are checked because a wait that runs out can end without an error.
        return opened.done && !opened.error;
    }

    // Seeds the job before returning it, so the manager's store knows the id that uploadMaterials
    // is given and that the dialog case looks up afterwards.
    FanqieUploadJob job(const QString &audio)
    {
        FanqieUploadJob j;
        j.id = QStringLiteral("job-夜空");
        j.recordID = QStringLiteral("rec-1");
        // Title and base title differ on purpose of the check: the lyrics are expected as 夜空.txt,
        // so a name built from the full title would fail.
        j.title = QStringLiteral("夜空（初版）");
        j.baseTitle = QStringLiteral("夜空");
        j.audioPath = audio;
        j.lyrics = QStringLiteral("夜空下的歌\n第二行");
        j.state = QStringLiteral("预检通过");
        j.detail = QStringLiteral("等待上传");
        j.accountID = StandinManagerFixture::account;
        j.musicianID = StandinManagerFixture::musician;
        f.seed({j});
        return j;
    }

private slots:
    void initTestCase()
    {
        m_manager = &f.start();

        m_songs = f.home.path() + QStringLiteral("/songs");
        QVERIFY(!makeAudio(m_songs, QStringLiteral("夜空.mp3"), QStringLiteral("mp3")).isEmpty());
        QVERIFY(!makeAudio(m_songs + QStringLiteral("/m4a"), QStringLiteral("夜空.m4a"), QStringLiteral("m4a")).isEmpty());
        QImage cover(1440, 1440, QImage::Format_RGB32);
        cover.fill(Qt::darkCyan);
        // The cover is saved in both folders because the expected one is taken from beside the
        // job's audio, and the M4A song has a folder of its own.
        for (const QString &folder : {m_songs, m_songs + QStringLiteral("/m4a")})
            QVERIFY(cover.save(folder + QStringLiteral("/封面.jpg"), "JPEG"));
    }

    void cleanupTestCase() { f.endChromium(); }

    void init()
    {
        f.site.resetState();
        // QTemporaryDir reads TMPDIR for its location, so the folder is made and the old value
        // saved before the variable changes.
        m_tmp = std::make_unique<QTemporaryDir>();
        m_oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_tmp->path().toUtf8());
    }

    void cleanup()
    {
        // The variable is restored before the folder goes, so TMPDIR does not name a deleted
        // folder.
        qputenv("TMPDIR", m_oldTmp);
        m_tmp.reset();
    }

    void threeFilesArriveInRowZero_data()
    {
        QTest::addColumn<QString>("slotMode");
        QTest::addColumn<bool>("fast");
        QTest::addColumn<QString>("audio");
        QTest::newRow("input, stable") << "input" << false << "夜空.mp3";
        QTest::newRow("input, fast") << "input" << true << "夜空.mp3";
        QTest::newRow("chooser, stable") << "chooser" << false << "夜空.mp3";
        QTest::newRow("chooser, fast") << "chooser" << true << "夜空.mp3";
        QTest::newRow("an M4A song, stable") << "input" << false << "m4a/夜空.m4a";
    }

    void threeFilesArriveInRowZero()
    {
        QFETCH(QString, slotMode);
        QFETCH(bool, fast);
        QFETCH(QString, audio);
        QVERIFY(open({{QStringLiteral("slotMode"), slotMode}}));
        const FanqieUploadJob j = job(m_songs + u'/' + audio);
        // Earlier fast rows may have left entries in the manager's list, so the count before the
        // call is the base for what this upload adds.
        const int deferredBefore = int(m_manager->deferredUploadFolders().size());
        const auto outcome = await(m_manager->uploadMaterials(j, fast), 180000);
        QVERIFY(outcome.done);
        QVERIFY2(!outcome.error, qPrintable(errorOf(outcome.error)));

        const QString folder = QFileInfo(j.audioPath).absolutePath();
        // An M4A song goes up as the MP3 made beside it, under the base title.
        const QString sent = audio.endsWith(u".m4a") ? folder + QStringLiteral("/夜空.portal.mp3") : j.audioPath;
        // Maps a slot to its expected file name and size in bytes. The lyrics count as UTF-8:
        // eight Chinese characters of 3 bytes and one line break make 25, not 9.
        const QHash<QString, QPair<QString, qint64>> expected{
            {QStringLiteral("audio"), {QStringLiteral("夜空.mp3"), QFileInfo(sent).size()}},
            {QStringLiteral("lyric"), {QStringLiteral("夜空.txt"), j.lyrics.toUtf8().size()}},
            {QStringLiteral("cover"), {QStringLiteral("封面.jpg"), QFileInfo(folder + QStringLiteral("/封面.jpg")).size()}},
        };
        // In the fast mode the site may still be receiving the files when the call returns.
        QTRY_COMPARE_WITH_TIMEOUT(f.site.row(0)[QStringLiteral("files")].toObject().size(), 3, 60000);
        const QJsonObject files = f.site.row(0)[QStringLiteral("files")].toObject();
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QCOMPARE(files[it.key()][QStringLiteral("name")].toString(), it.value().first);
            QCOMPARE(qint64(files[it.key()][QStringLiteral("size")].toInt()), it.value().second);
        }
        QVERIFY(!f.site.events(QStringLiteral("crop-confirm")).isEmpty());
        // One press for a file is expected, so a control pressed again by a retry would raise the
        // count above 3 and fail.
        if (slotMode == u"chooser")
            QCOMPARE(f.site.events(QStringLiteral("slot-press")).size(), 3);

        // The stable call must return with its temporary folders gone and nothing deferred. The
        // fast call may return during the transfer, so its audio and lyrics folders must still
        // exist and be listed for later removal.
        const QStringList left = uploadFolders(m_tmp->path());
        if (!fast) {
            QCOMPARE(left, QStringList{});
            QCOMPARE(int(m_manager->deferredUploadFolders().size()), deferredBefore);
            return;
        }
        QCOMPARE(left.size(), 2);
        // Skips the entries from before this call: with 2 listed earlier and 4 now, mid(2) leaves
        // the two new ones.
        const QStringList listed = m_manager->deferredUploadFolders().mid(deferredBefore);
        QCOMPARE(listed.size(), 2);
        for (const QString &path : listed) {
            QVERIFY2(left.contains(QFileInfo(path).fileName()), qPrintable(path));
            QCOMPARE(modeOf(path), mode_t(0700));
        }
    }

    // The error text is a fixed prefix followed by a JSON array about the page's images. The case
    // cuts the prefix off and parses the rest; text that is not JSON parses to an empty array and
    // fails the isEmpty check. The temporary folders must be gone after the failure as well.
    void aCropErrorThatStaysFailsWithTheImageReport()
    {
        QVERIFY(open({{QStringLiteral("cropError"), true}}));
        const auto outcome = await(m_manager->uploadMaterials(job(m_songs + QStringLiteral("/夜空.mp3")), false), 180000);
        QVERIFY(outcome.done);
        const QString prefix = QStringLiteral("封面裁剪异常；图片加载状态：");
        const QString text = errorOf(outcome.error);
        QVERIFY2(text.startsWith(prefix), qPrintable(text));
        const QJsonArray report = QJsonDocument::fromJson(text.mid(prefix.size()).toUtf8()).array();
        QVERIFY2(!report.isEmpty(), qPrintable(text));
        QCOMPARE(report.first()[QStringLiteral("tag")].toString(), QStringLiteral("IMG"));
        QCOMPARE(uploadFolders(m_tmp->path()), QStringList{});
    }

    void aControlUnderADialogFailsWithTheCapture()
    {
        // The capture paths are fixed, so files from an earlier run are removed first; otherwise
        // the existence checks below could pass on old ones.
        QFile::remove(ChromeUploadSession::captureJsonPath());
        QFile::remove(ChromeUploadSession::capturePngPath());
        // Just the lyric slot is switched to the chooser, which needs a click that the dialog can
        // cover. The audio goes through its file input and still arrives.
        QVERIFY(open({{QStringLiteral("slotModes"), QJsonObject{{QStringLiteral("lyric"), QStringLiteral("chooser")}}},
                      {QStringLiteral("coveringDialog"), true}}));
        const auto outcome = await(m_manager->uploadMaterials(job(m_songs + QStringLiteral("/夜空.mp3")), false), 180000);
        QVERIFY(outcome.done);
        const QString text = errorOf(outcome.error);
        QVERIFY2(text.startsWith(QStringLiteral("找不到该歌曲的lyric上传区域：上传点击被遮挡：")), qPrintable(text));
        // The audio went in through its input; the lyric never reached the site.
        QTRY_VERIFY_WITH_TIMEOUT(f.site.row(0)[QStringLiteral("files")].toObject().contains(QStringLiteral("audio")), 20000);
        QVERIFY(!f.site.row(0)[QStringLiteral("files")].toObject().contains(QStringLiteral("lyric")));
        // The stored detail stays at the lyrics step, which shows how far the upload came before
        // it failed.
        QCOMPARE(m_manager->jobStore().find(QStringLiteral("job-夜空"))->detail, QStringLiteral("正在上传歌词文件"));

        for (const QString &path : {ChromeUploadSession::captureJsonPath(), ChromeUploadSession::capturePngPath()}) {
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
            QCOMPARE(modeOf(path), mode_t(0600));
        }
        const QJsonObject capture = QJsonDocument::fromJson(readFile(ChromeUploadSession::captureJsonPath())).object();
        QVERIFY2(capture[QStringLiteral("problem")].toString().startsWith(QStringLiteral("上传点击被遮挡：")),
                 qPrintable(capture[QStringLiteral("problem")].toString()));
        QVERIFY(capture[QStringLiteral("dialogs")].toArray().size() >= 1);
        // A refused click must not leave the chooser armed, or a later one could be caught on
        // behalf of this upload.
        QVERIFY(!f.chrome->chooserArmed());
        QCOMPARE(uploadFolders(m_tmp->path()), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestMaterialsStandin)
#include "tst_materialsstandin.moc"
