/*
 * Stores values through Settings and checks what comes back, both from further Settings objects
 * and from the INI file itself, read with a separate QSettings. The objects share their state: a
 * value set through one temporary is saved by the sync of another. An empty string from sync means
 * success, any other text a failure. The home made in init must exist before the first Settings
 * does.
 */
#include "TestSupport.h"
#include "base/Settings.h"

#include <QtTest>

using namespace hv;
using namespace hv::test;

class TestSettings : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;

private slots:
    void init() { home = std::make_unique<IsolatedHome>(); }
    void cleanup() { home.reset(); }

    void valuesReadBackAsStored()
    {
        {
            Settings s;
            // A comma separates list items in an INI file and a semicolon can start a comment, so
            // these values come back whole only if they are escaped or quoted.
            s.setString(QStringLiteral("style"), QStringLiteral("民谣, 慢"));
            s.setInteger(QStringLiteral("submitInterval"), 7);
            s.setStringList(QStringLiteral("queuedDailyPlanIDs"), {QStringLiteral("a"), QStringLiteral("b")});
            s.setData(QStringLiteral("fanqieAccounts"), QByteArray(R"([{"id":"x","name":"甲;乙"}])"));
            s.setStringMap(QStringLiteral("pendingLyricDraftRequests"), {{QStringLiteral("r"), QStringLiteral("d")}});
            s.setString(QStringLiteral("group/inner"), QStringLiteral("内"));
            s.sync();
        }
        Settings s;
        QCOMPARE(s.string(QStringLiteral("style")), QStringLiteral("民谣, 慢"));
        QCOMPARE(s.integer(QStringLiteral("submitInterval")), 7);
        QCOMPARE(s.stringList(QStringLiteral("queuedDailyPlanIDs")), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(s.data(QStringLiteral("fanqieAccounts")), QByteArray(R"([{"id":"x","name":"甲;乙"}])"));
        QCOMPARE(s.stringMap(QStringLiteral("pendingLyricDraftRequests")), StringMap({{QStringLiteral("r"), QStringLiteral("d")}}));
        QCOMPARE(s.string(QStringLiteral("group/inner")), QStringLiteral("内"));
        QVERIFY(!s.contains(QStringLiteral("loginEmail")));
        // Removing a group takes the keys below it too: group/inner is gone, and a new Settings
        // sees that without a sync in between.
        s.remove(QStringLiteral("group"));
        QVERIFY(!Settings().contains(QStringLiteral("group/inner")));
    }

    // A save that cannot be written whole (here: no file may grow past 4 KiB, as on a full disk)
    // leaves the old file as it was and nothing beside it, says so, and the next save tries again.
    void failedSaveKeepsTheOldFile()
    {
        Settings().setString(QStringLiteral("fanqieAccounts"), QStringLiteral("[两个账号]"));
        QCOMPARE(Settings().sync(), QString());
        const QString path = Settings::fileName();
        const QByteArray before = readFile(path);
        QVERIFY(!before.isEmpty());
        const QString folder = QFileInfo(path).absolutePath();
        // Hidden and system files are listed as well, so a temporary file left under a dotted name
        // would show up in the later comparisons.
        const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        QSignalSpy failures(&SettingsEvents::instance(), &SettingsEvents::saveFailed);

        const QString big(64 * 1024, u'x');
        {
            // Declared before s and so destroyed after it: the limit still holds while s is
            // destroyed, which makes that last save the third failure. The 65536 characters of big
            // cannot fit into 4096 bytes.
            const FileSizeLimit full(4096);
            Settings s;
            s.setString(QStringLiteral("style"), big);
            QVERIFY(!s.sync().isEmpty());
            QVERIFY(!s.sync().isEmpty());
        }
        QCOMPARE(readFile(path), before);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), files);
        QCOMPARE(failures.size(), 3); // each sync, and the last Settings' end
        QCOMPARE(failures.at(0).at(1).toBool(), false);
        QCOMPARE(failures.at(1).at(1).toBool(), true); // a failure again
        QCOMPARE(Settings().string(QStringLiteral("style")), big); // the change is still there to save

        QCOMPARE(Settings().sync(), QString());
        QSettings file(path, QSettings::IniFormat);
        // Read through QSettings, so this proves what is on disk and not merely what Settings
        // holds in memory.
        QCOMPARE(file.value(QStringLiteral("style")).toString(), big);
        QCOMPARE(file.value(QStringLiteral("fanqieAccounts")).toString(), QStringLiteral("[两个账号]"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), files);
    }

    // A file changed by hand while the app runs is read again; a change not yet written is kept.
    void fileChangedByHandIsReadAgain()
    {
        Settings().setString(QStringLiteral("style"), QStringLiteral("民谣"));
        QCOMPARE(Settings().sync(), QString());
        // Keys under [General] have no group prefix in QSettings, so style here is the same key
        // that setString wrote.
        writeFile(Settings::fileName(), "[General]\nstyle=摇滚\nmodel=m2\n");
        QCOMPARE(Settings().string(QStringLiteral("style")), QStringLiteral("摇滚"));
        Settings s;
        s.setString(QStringLiteral("vocalGender"), QStringLiteral("female"));
        // This file replaces the earlier one while vocalGender is still unsaved. Reading it again
        // gives the new style, drops model, which the file no longer has, and lays the unsaved
        // vocalGender on top.
        writeFile(Settings::fileName(), "[General]\nstyle=爵士\n");
        QCOMPARE(s.string(QStringLiteral("style")), QStringLiteral("爵士"));
        QCOMPARE(s.string(QStringLiteral("vocalGender")), QStringLiteral("female"));
        QVERIFY(!s.contains(QStringLiteral("model")));
        // The sync must write the merged state: saving only the values held before the edit would
        // bring back 摇滚 in place of 爵士.
        QCOMPARE(s.sync(), QString());
        QSettings file(Settings::fileName(), QSettings::IniFormat);
        QCOMPARE(file.value(QStringLiteral("style")).toString(), QStringLiteral("爵士"));
        QCOMPARE(file.value(QStringLiteral("vocalGender")).toString(), QStringLiteral("female"));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
