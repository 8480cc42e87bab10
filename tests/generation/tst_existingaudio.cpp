/*
 * Builds song folders on disk, starts an AppModel and checks which of them become generation
 * records, then tests the AudioListing helpers directly. Before a test, init() makes a new
 * IsolatedHome and the output folder that the tests fill. Files, settings and stored records have
 * to be in place before the model is constructed, because the tests read its records straight
 * afterwards with no import call in between.
 */
#include "TestSupport.h"
#include "app/AppModel.h"
#include "generation/AudioListing.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {
// Keeps just the parent folder and file name, so a path ending in /list/song.MP3 becomes
// list/song.MP3 and the comparison doesn't depend on where the home lies.
QStringList names(const QStringList &paths)
{
    QStringList out;
    for (const QString &p : paths)
        out << QDir(QFileInfo(p).absolutePath()).dirName() + u'/' + QFileInfo(p).fileName();
    return out;
}
} // namespace

class TestExistingAudio : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;
    QString out;

private slots:
    void init()
    {
        home = std::make_unique<IsolatedHome>();
        out = home->downloads() + QStringLiteral("/澜禾音乐成品");
        QDir().mkpath(out);
    }
    // Qt Test runs this even when a check fails and returns early, and also after each data row,
    // so no row sees another's files.
    void cleanup() { home.reset(); }

    void songFoldersBecomeFinishedRecords()
    {
        writeFile(out + QStringLiteral("/晴天/晴天_1.mp3"));
        writeFile(out + QStringLiteral("/晴天/晴天_2.MP3"));
        writeFile(out + QStringLiteral("/晴天/歌词.txt"), "故事的小黄花\n");
        writeFile(out + QStringLiteral("/晴天/封面.jpg"));
        writeFile(out + QStringLiteral("/loose.mp3")); // loose files never become records
        AppModel model;
        QCOMPARE(model.generationRecords().size(), 1);
        const GenerationRecord r = model.generationRecords().first();
        // The id is built from the folder's full path, not from the title.
        QCOMPARE(r.id, QStringLiteral("imported-") + out + QStringLiteral("/晴天"));
        QCOMPARE(r.title, QStringLiteral("晴天"));
        QCOMPARE(r.status, QStringLiteral("生成成功"));
        QCOMPARE(r.finishedAt, r.startedAt);
        QCOMPARE(r.outputFolder, out + QStringLiteral("/晴天"));
        // Compared as sets because the order of files lying directly in the song folder is left
        // open.
        QCOMPARE(QSet<QString>(r.audioFiles.begin(), r.audioFiles.end()),
                 (QSet<QString>{out + QStringLiteral("/晴天/晴天_1.mp3"), out + QStringLiteral("/晴天/晴天_2.MP3")}));
        QCOMPARE(r.lyrics, QStringLiteral("故事的小黄花\n"));
        QVERIFY(!r.apiJobId && !r.workflow && !r.remoteAudioURLs);
        // Reads the file instead of the model, which shows that the constructor has already saved
        // the import. Unparsable content would give an empty array and fail the size check.
        const QJsonArray stored = QJsonDocument::fromJson([] {
            QFile f(AppModel::recordsFileURL(false));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }()).array();
        QCOMPARE(stored.size(), 1);
    }

    void versionFoldersComeInNameOrderAfterDirectFiles()
    {
        // Plain character order would put 版本10 before 版本2, since '1' sorts below '2'; the expected
        // order treats the digits as numbers.
        writeFile(out + QStringLiteral("/歌/版本10/b.mp3"));
        writeFile(out + QStringLiteral("/歌/版本2/a.mp3"));
        writeFile(out + QStringLiteral("/歌/c.wav"));
        writeFile(out + QStringLiteral("/歌/版本1.mp3")); // a file, not a version folder
        writeFile(out + QStringLiteral("/歌/版本2/.hidden.mp3"));
        writeFile(out + QStringLiteral("/歌/版本2/deeper/d.mp3")); // not searched below the version folder
        AppModel model;
        QCOMPARE(model.generationRecords().size(), 1);
        QStringList audio = model.generationRecords().first().audioFiles;
        // Entries 0 and 1 are the direct files, in either order. This check also guarantees four
        // entries, which the begin() + 2 below relies on.
        QCOMPARE(audio.mid(2), (QStringList{out + QStringLiteral("/歌/版本2/a.mp3"), out + QStringLiteral("/歌/版本10/b.mp3")}));
        QCOMPARE(QSet<QString>(audio.begin(), audio.begin() + 2),
                 (QSet<QString>{out + QStringLiteral("/歌/c.wav"), out + QStringLiteral("/歌/版本1.mp3")}));
    }

    void lyricsComeFromBesideTheFirstAudioWithThem()
    {
        writeFile(out + QStringLiteral("/只在版本/版本1/a.mp3"));
        writeFile(out + QStringLiteral("/只在版本/版本1/歌词.txt"), "版本里的词");
        writeFile(out + QStringLiteral("/旧编码/a.mp3"));
        // The byte 0xff never occurs in UTF-8. Such lyrics stay unset, but the folder still gets
        // its record.
        writeFile(out + QStringLiteral("/旧编码/歌词.txt"), QByteArray("\xc7\xe7\xcc\xec\xff", 5)); // GBK, not UTF-8
        AppModel model;
        QCOMPARE(model.generationRecords().size(), 2);
        // Picks records by title, as nothing here fixes which of the two comes first.
        for (const GenerationRecord &r : model.generationRecords()) {
            if (r.title == u"只在版本")
                QCOMPARE(r.lyrics, QStringLiteral("版本里的词"));
            else
                QVERIFY(!r.lyrics);
        }
    }

    void hiddenAndForeignFilesAreIgnoredButHiddenFoldersImport()
    {
        // With only a hidden file and an .ogg inside, this folder gives no record at all.
        writeFile(out + QStringLiteral("/无效/.晴天.mp3"));
        writeFile(out + QStringLiteral("/无效/x.ogg"));
        writeFile(out + QStringLiteral("/.backup/a.flac"));
        AppModel model;
        QCOMPARE(model.generationRecords().size(), 1);
        QCOMPARE(model.generationRecords().first().title, QStringLiteral(".backup"));
    }

    void recordsAreNewestFirst()
    {
        const QDateTime may1(QDate(2025, 5, 1), QTime(12, 0), Qt::UTC);
        writeFile(out + QStringLiteral("/一/a.mp3"), "x", may1);
        writeFile(out + QStringLiteral("/三/a.mp3"), "x", may1.addDays(2));
        writeFile(out + QStringLiteral("/二/a.mp3"), "x", may1.addDays(1));
        // This folder has files of 2 May and 26 April. Going by the older one would drop it behind
        // 一, which is dated 1 May.
        writeFile(out + QStringLiteral("/二/b.mp3"), "x", may1.addDays(-5)); // the latest file's date counts
        AppModel model;
        QStringList titles;
        for (const GenerationRecord &r : model.generationRecords())
            titles << r.title;
        QCOMPARE(titles, (QStringList{QStringLiteral("三"), QStringLiteral("二"), QStringLiteral("一")}));
        QCOMPARE(model.generationRecords().at(1).startedAt, may1.addDays(1));
    }

    void importRunsOnlyOnAFirstStart_data()
    {
        QTest::addColumn<bool>("cleanupPerformed");
        QTest::addColumn<bool>("recordsExist");
        // No records file exists in this row, so the setting alone must hold the import back.
        QTest::newRow("after a cleanup") << true << false;
        QTest::newRow("records exist") << false << true;
    }
    void importRunsOnlyOnAFirstStart()
    {
        QFETCH(bool, cleanupPerformed);
        QFETCH(bool, recordsExist);
        writeFile(out + QStringLiteral("/晴天/a.mp3"));
        if (cleanupPerformed)
            Settings().setBoolean(QStringLiteral("cacheCleanupPerformed"), true);
        if (recordsExist)
            writeFile(AppModel::recordsFileURL(false),
                  R"([{"id":"r","title":"t","status":"生成中","startedAt":"2025-01-01T00:00:00Z","audioFiles":[]}])");
        AppModel model;
        QCOMPARE(model.generationRecords().size(), recordsExist ? 1 : 0);
        // After a cleanup the skipped import must not leave an empty records file either.
        QCOMPARE(QFile::exists(AppModel::recordsFileURL(false)), recordsExist);
    }

    void secondStartImportsNothingMore()
    {
        writeFile(out + QStringLiteral("/晴天/a.mp3"));
        { AppModel model; }
        // The first model has saved its import by now, so the second start finds stored records
        // and must not add this folder.
        writeFile(out + QStringLiteral("/新歌/a.mp3"));
        AppModel again;
        QCOMPARE(again.generationRecords().size(), 1);
    }

    void onlyAudioFoldersAndNoFolderAtAll()
    {
        writeFile(out + QStringLiteral("/a.mp3"));
        { AppModel model; QVERIFY(model.generationRecords().isEmpty()); }
        // A records file left here would by itself stop the next import, and the missing folder
        // below would go untested.
        QVERIFY(!QFile::exists(AppModel::recordsFileURL(false)));
        QDir(out).removeRecursively();
        AppModel missing;
        QVERIFY(missing.generationRecords().isEmpty());
    }

    void listingAndNameOrder()
    {
        const QString folder = home->path() + QStringLiteral("/list");
        writeFile(folder + QStringLiteral("/song.MP3"));
        writeFile(folder + QStringLiteral("/.hidden.mp3"));
        writeFile(folder + QStringLiteral("/notes.txt"));
        QDir().mkpath(folder + QStringLiteral("/sub.mp3"));
        writeFile(folder + QStringLiteral("/sub.mp3/inner.mp3"));
        QStringList files = AudioListing::audioFiles(folder);
        // A folder named like an audio file may or may not be listed; the test leaves that open.
        // inner.mp3 is a regular file, so it would survive this filter and reveal a search into
        // subfolders.
        files.removeIf([](const QString &p) { return QFileInfo(p).isDir(); });
        QCOMPARE(names(files), QStringList{QStringLiteral("list/song.MP3")});
        QStringList versions{QStringLiteral("/x/版本10"), QStringLiteral("/x/版本2"), QStringLiteral("/x/版本1")};
        AudioListing::sortByName(versions);
        QCOMPARE(versions, (QStringList{QStringLiteral("/x/版本1"), QStringLiteral("/x/版本2"), QStringLiteral("/x/版本10")}));
        // Holds only when case is ignored: by character code 'a' (97) comes after 'A' (65).
        QVERIFY(AudioListing::nameLess(QStringLiteral("abc"), QStringLiteral("ABD")));
    }
};

QTEST_GUILESS_MAIN(TestExistingAudio)
#include "tst_existingaudio.moc"
