/*
 * Deletes versions through AppModel::deleteLibraryVersions and checks the files, the trash, the
 * marks in the records and the status message together. For each test init() lays out one song
 * folder in a new home, with two versions, three companion files and two files that must survive.
 * Tests that look at marks first hand the model records naming those paths, since a deletion is
 * noted as an index into a record's audioFiles. Companions follow only once no counted audio is
 * left in the folder.
 */
#include "TestSupport.h"
#include "app/AppModel.h"
#include "base/Errors.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {
// The order of audio matters: with {first, second}, deleting second is recorded as index 1.
GenerationRecord recordOf(const QString &id, const QStringList &audio)
{
    GenerationRecord r;
    r.id = id;
    r.title = QStringLiteral("晴天");
    r.status = QStringLiteral("生成成功");
    r.startedAt = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    r.audioFiles = audio;
    return r;
}
} // namespace

class TestLibraryDeletion : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;
    QString song;  // a song folder holding two versions with their companions
    QString first, second;

    // The trash keeps a file under files/ and its description under info/ with the same name plus
    // .trashinfo. Expecting the unchanged name works because every test starts with a new home,
    // where no earlier file has taken it.
    QString trashed(const QString &name) const { return home->dataHome() + QStringLiteral("/Trash/files/") + name; }
    QString trashInfo(const QString &name) const
    {
        return home->dataHome() + QStringLiteral("/Trash/info/") + name + QStringLiteral(".trashinfo");
    }

private slots:
    void init()
    {
        home = std::make_unique<IsolatedHome>();
        song = home->path() + QStringLiteral("/Music/晴天");
        first = song + QStringLiteral("/晴天_1.mp3");
        second = song + QStringLiteral("/晴天_2.mp3");
        writeFile(first);
        writeFile(second);
        writeFile(song + QStringLiteral("/歌词.txt"));
        writeFile(song + QStringLiteral("/封面.jpg"));
        writeFile(song + QStringLiteral("/封面来源.json"));
        writeFile(song + QStringLiteral("/Cover.png")); // not a companion name: letter case counts
        writeFile(song + QStringLiteral("/笔记.txt"));
    }
    void cleanup() { home.reset(); }

    void versionsGoOneByOneAndCompanionsFollowTheLast()
    {
        AppModel model;
        model.setGenerationRecords({recordOf(QStringLiteral("rec"), {first, second})});

        QCOMPARE(model.deleteLibraryVersions({second}), StringSet{second});
        QVERIFY(!QFile::exists(second));
        QVERIFY(QFile::exists(trashed(QStringLiteral("晴天_2.mp3"))));
        QVERIFY(QFile::exists(trashInfo(QStringLiteral("晴天_2.mp3"))));
        // first is still in the folder, so its lyrics must stay.
        QVERIFY(QFile::exists(song + QStringLiteral("/歌词.txt")));
        QCOMPARE(model.generationRecords()[0].deletedAudioVersions, QList<qint64>{1});
        QCOMPARE(model.generationRecords()[0].localAssetsCleared, false);
        QCOMPARE(model.cleanupMessage(), QStringLiteral("已移至废纸篓 1 个版本"));

        QCOMPARE(model.deleteLibraryVersions({first}), StringSet{first});
        // Index 1 was marked first, yet the list reads 0, 1: the marks are kept in ascending
        // order.
        QCOMPARE(model.generationRecords()[0].deletedAudioVersions, (QList<qint64>{0, 1}));
        QCOMPARE(model.generationRecords()[0].localAssetsCleared, true);
        // The paths stay listed after deletion; removing one would shift the later indices and
        // make the marks point at the wrong version.
        QCOMPARE(model.generationRecords()[0].audioFiles, (QStringList{first, second}));
        for (const QString &name : {QStringLiteral("歌词.txt"), QStringLiteral("封面.jpg"), QStringLiteral("封面来源.json")}) {
            QVERIFY2(!QFile::exists(song + u'/' + name), qPrintable(name));
            QVERIFY2(QFile::exists(trashed(name)) && QFile::exists(trashInfo(name)), qPrintable(name));
        }
        QVERIFY(QFile::exists(song + QStringLiteral("/Cover.png")));
        QVERIFY(QFile::exists(song + QStringLiteral("/笔记.txt")));
        QVERIFY(!model.cleanupBusy());

        AppModel reloaded; // the marks were saved
        QCOMPARE(reloaded.generationRecords()[0].deletedAudioVersions, (QList<qint64>{0, 1}));
        QCOMPARE(reloaded.generationRecords()[0].localAssetsCleared, true);
    }

    void bothVersionsAtOnceAndAMissingOneCountsAsDeleted()
    {
        AppModel model;
        // Never written to disk, and neither is its folder.
        const QString gone = home->path() + QStringLiteral("/Music/别的歌/gone.mp3");
        // This file exists but no record names it; it can be deleted all the same.
        const QString stray = home->path() + QStringLiteral("/Music/散曲.mp3");
        writeFile(stray);
        model.setGenerationRecords({recordOf(QStringLiteral("a"), {first, second}),
                                    recordOf(QStringLiteral("b"), {gone, QStringLiteral("/elsewhere/kept.mp3")})});
        const StringSet deleted = model.deleteLibraryVersions({first, second, gone, stray});
        QCOMPARE(deleted, (StringSet{first, second, gone, stray}));
        QCOMPARE(model.generationRecords()[0].deletedAudioVersions, (QList<qint64>{0, 1}));
        QCOMPARE(model.generationRecords()[0].localAssetsCleared, true);
        QCOMPARE(model.generationRecords()[1].deletedAudioVersions, QList<qint64>{0});
        // Only index 0 of this record was chosen, so it still has a version left and is not
        // cleared.
        QCOMPARE(model.generationRecords()[1].localAssetsCleared, false);
        QVERIFY(QFile::exists(trashed(QStringLiteral("散曲.mp3"))));
        // The count includes the version that was already gone, although just three audio files
        // were moved.
        QCOMPARE(model.cleanupMessage(), QStringLiteral("已移至废纸篓 4 个版本"));
    }

    void linksAreLeftInPlace_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to a file") << "file";
        QTest::newRow("file in a linked folder") << "folder";
        QTest::newRow("dangling link") << "dangling";
    }
    void linksAreLeftInPlace()
    {
        QFETCH(QString, kind);
        const QString outside = home->path() + QStringLiteral("/outside");
        writeFile(outside + QStringLiteral("/precious.mp3"));
        QString chosen;
        if (kind == u"file") {
            chosen = song + QStringLiteral("/link.mp3");
            QVERIFY(QFile::link(outside + QStringLiteral("/precious.mp3"), chosen));
        } else if (kind == u"folder") {
            // Here the chosen path is an ordinary file and the link is its parent folder, so
            // checking the last path component alone would miss it.
            QVERIFY(QFile::link(outside, song + QStringLiteral("/版本3")));
            chosen = song + QStringLiteral("/版本3/precious.mp3");
        } else {
            // QFile::exists() returns false for a link whose target is missing. This row makes
            // sure such a link isn't taken for a file already gone, which would count as deleted.
            chosen = song + QStringLiteral("/dangling.mp3");
            QVERIFY(QFile::link(outside + QStringLiteral("/none.mp3"), chosen));
        }
        AppModel model;
        model.setGenerationRecords({recordOf(QStringLiteral("rec"), {chosen, second})});

        // One refused path doesn't stop the others: second is deleted in the same call.
        QCOMPARE(model.deleteLibraryVersions({chosen, second}), StringSet{second});
        // isSymLink() looks at the link itself, so it holds for the dangling one too. The
        // right-hand side covers the row with the linked folder.
        QVERIFY(QFileInfo(chosen).isSymLink() || QFileInfo(song + QStringLiteral("/版本3")).isSymLink());
        QVERIFY(QFile::exists(outside + QStringLiteral("/precious.mp3")));
        QCOMPARE(model.generationRecords()[0].deletedAudioVersions, QList<qint64>{1});
        QCOMPARE(model.cleanupMessage(), QStringLiteral("已移至废纸篓 1 个版本，1 个版本删除失败，已保留"));
    }

    void remainingAudioKeepsCompanions_data()
    {
        QTest::addColumn<QString>("leftover");
        QTest::addColumn<bool>("companionsStay");
        QTest::newRow("aac") << "旧版.aac" << true;
        QTest::newRow("upper-case MP3") << "旧版.MP3" << true;
        QTest::newRow("flac") << "旧版.flac" << true;
        QTest::newRow("ogg is not counted") << "旧版.ogg" << false;
        // Only the last suffix counts, and here that is part, not mp3.
        QTest::newRow("partial download") << "晴天_1.mp3.part" << false;
    }
    void remainingAudioKeepsCompanions()
    {
        QFETCH(QString, leftover);
        QFETCH(bool, companionsStay);
        writeFile(song + u'/' + leftover);
        AppModel model;
        // No record is set, so whether the companions go depends on what remains in the folder.
        model.deleteLibraryVersions({first, second});
        QCOMPARE(QFile::exists(song + QStringLiteral("/歌词.txt")), companionsStay);
        QCOMPARE(QFile::exists(song + QStringLiteral("/封面.jpg")), companionsStay);
        QVERIFY(QFile::exists(song + u'/' + leftover));
        QVERIFY(QDir(song).exists());
    }

    void refusalsChangeNothing()
    {
        AppModel model;
        model.setGenerationRecords({recordOf(QStringLiteral("syncing"), {first}), recordOf(QStringLiteral("idle"), {second})});

        model.setCleanupBusy(true);
        // QFAIL returns from the test function instead of throwing, so the catch block sees only
        // the model's own refusal.
        try {
            model.deleteLibraryVersions({second});
            QFAIL("deleted while a cleanup runs");
        } catch (const PelloAppError &e) {
            QCOMPARE(e.message(), QStringLiteral("正在清理，请稍后重试"));
        }
        // Has to be lowered again, or the next attempt would be refused for being busy and never
        // reach the sync check.
        model.setCleanupBusy(false);

        model.claimRecordSync(QStringLiteral("syncing"));
        try {
            // second belongs to the idle record, but one claimed record refuses the whole call, so
            // both files must remain.
            model.deleteLibraryVersions({first, second});
            QFAIL("deleted a version being synced");
        } catch (const PelloAppError &e) {
            QCOMPARE(e.message(), QStringLiteral("所选歌曲正在同步保存，请等待完成后删除"));
        }
        QVERIFY(QFile::exists(first));
        QVERIFY(QFile::exists(second));
        QVERIFY(!model.generationRecords()[1].deletedAudioVersions);
        QVERIFY(!model.cleanupBusy());
        QVERIFY(model.cleanupMessage().isEmpty());
    }

    void anUnsavedVersionNamesNoFile()
    {
        // an empty entry stands for a version never saved; it must not reach the working folder
        const QString work = home->path() + QStringLiteral("/work");
        writeFile(work + QStringLiteral("/歌词.txt"));
        writeFile(work + QStringLiteral("/封面.jpg"));
        // The working folder belongs to the whole process. It is put back before the first check,
        // because a failing check returns at once and would leave later tests running in the wrong
        // place.
        const QString before = QDir::currentPath();
        QDir::setCurrent(work);
        AppModel model;
        // The empty entry still takes index 0, so second is marked as 1 below.
        model.setGenerationRecords({recordOf(QStringLiteral("rec"), {QString(), second})});
        const StringSet deleted = model.deleteLibraryVersions({QString(), second});
        QDir::setCurrent(before);
        // The empty path is left out of the result, not reported as deleted.
        QCOMPARE(deleted, StringSet{second});
        QVERIFY(QFile::exists(work + QStringLiteral("/歌词.txt")));
        QVERIFY(QFile::exists(work + QStringLiteral("/封面.jpg")));
        QCOMPARE(model.generationRecords()[0].deletedAudioVersions, QList<qint64>{1});
    }

    void emptyChoiceStillSaves()
    {
        AppModel model;
        model.setGenerationRecords({recordOf(QStringLiteral("rec"), {first, second})});
        // An empty choice is no error: it returns an empty set, reports 0 versions and leaves a
        // records file on disk.
        QVERIFY(model.deleteLibraryVersions({}).isEmpty());
        QCOMPARE(model.cleanupMessage(), QStringLiteral("已移至废纸篓 0 个版本"));
        QVERIFY(QFile::exists(AppModel::recordsFileURL(false)));
        QVERIFY(QFile::exists(first) && QFile::exists(song + QStringLiteral("/歌词.txt")));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include below supplies
// the meta-object code for a Q_OBJECT class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestLibraryDeletion)
#include "tst_librarydeletion.moc"
