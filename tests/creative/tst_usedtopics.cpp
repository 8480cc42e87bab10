/*
 * Checks the history that maps a request ID to the key of the topic its song used. The tests feed
 * an AppModel with records, plans and runs, let migrateUsedTopics derive the entries, and compare
 * the map in memory with the stored one. Others write settings or history files first and then
 * build a model, because loading and moving the history happens as the model starts. A second
 * AppModel in the same test stands for the next start of the app. Each test works in its own
 * IsolatedHome, so files last between the models of one test but not between tests.
 */
#include "TestSupport.h"
#include "app/AppModel.h"
#include "creative/TopicDedupPolicy.h"

#include <QtTest>
#include <sys/stat.h>

#include "base/Json.h"

using namespace hv;
using namespace hv::test;

namespace {
// The job and lyrics are passed through as optionals, so a caller can tell missing lyrics
// (std::nullopt) from lyrics that are present but empty (QString()). The tests rely on that
// difference.
GenerationRecord record(const QString &id, const QString &title, OptionalString job, OptionalString lyrics)
{
    GenerationRecord r;
    r.id = id;
    r.title = title;
    r.status = QStringLiteral("生成中");
    r.startedAt = QDateTime(QDate(2025, 3, 7), QTime(8, 0), Qt::UTC);
    r.apiJobId = job;
    r.lyrics = lyrics;
    return r;
}
DailyMusicPlan plan(const QString &id)
{
    DailyMusicPlan p;
    p.id = id;
    p.name = QStringLiteral("乐 · 仿写");
    p.mode = QStringLiteral("copywrite");
    p.count = 3;
    return p;
}
// The run ID is the plan ID, a dash and the day, so two calls with the same plan and day give two
// runs with one ID. runsGiveTheirSlotsTopics uses this for its same-day case.
DailyMusicRun run(const QString &planID, const QString &day, const QStringList &ids, qint64 submitted,
                  const QList<ReferenceSong> &references)
{
    DailyMusicRun r;
    r.id = planID + u'-' + day;
    r.planID = planID;
    r.day = day;
    r.requestIDs = ids;
    // How many songs of the run were handed in. A slot can count through this number even when no
    // record exists for its request ID.
    r.submitted = submitted;
    r.state = DailyRunState::waiting;
    r.lastAttempt = QDateTime(QDate(2025, 3, 7), QTime(8, 0), Qt::UTC);
    r.references = references;
    return r;
}
// The titles carry brackets, a capital and an exclamation mark on purpose: the history holds keys,
// not titles, and 《夜空》 has to come out as 夜空.
const ReferenceSong r1{QStringLiteral("m1"), QStringLiteral("《夜空》"), QStringLiteral("甲")};
const ReferenceSong r2{QStringLiteral("m2"), QStringLiteral("Rain!"), QStringLiteral("乙")};
// Lines as Qt writes them: the history map and the release accounts.
QByteArray qtLine(const QString &key, const QVariant &value)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("line.ini"));
    // The QSettings object is a temporary, so it is destroyed at the end of this statement and has
    // written the file by the time the next line reads it.
    QSettings(path, QSettings::IniFormat).setValue(key, value);
    for (const QByteArray &line : readFile(path).split('\n'))
        if (line.startsWith(key.toUtf8() + '='))
            return line;
    // An empty result means Qt wrote no line for the key. The data function checks the start of
    // both lines, so this cannot slip into a test file unnoticed.
    return {};
}
const QByteArray accounts = R"([{"id":"a1","name":"甲"},{"id":"a2","name":"乙"}])";

QVariantMap valuesOf(const QString &path)
{
    // Read from a copy: Qt keeps what it read of a path and may answer from that.
    static int copies = 0;
    // The counter is static and grows with each call, so the second reading of the same settings
    // file within a test uses a path Qt has not seen. The copy lies beside the original.
    const QString copy = QFileInfo(path).dir().filePath(QStringLiteral("copy-%1.ini").arg(++copies));
    writeFile(copy, readFile(path));
    QVariantMap out;
    QSettings file(copy, QSettings::IniFormat);
    // allKeys also lists keys inside groups, with the group in front: inner=1 under [group]
    // becomes group/inner. Keys under [General] have no prefix.
    for (const QString &key : file.allKeys())
        out.insert(key, file.value(key));
    return out;
}
} // namespace

class TestUsedTopics : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;

private slots:
    // Runs before each test function and each data row. The models are locals of the test
    // functions, so they are gone before cleanup removes the home they write to.
    void init() { home = std::make_unique<IsolatedHome>(); }
    void cleanup() { home.reset(); }

    void recordsThatWereWrittenCount()
    {
        AppModel model;
        model.setUsedTopicRequests({{QStringLiteral("kept"), QStringLiteral("earlier")}});
        // A record counts when it has a job or lyrics that are not empty. Of these five,
        // empty-lyrics and nothing give no entry, and kept holds on to its earlier entry although
        // its record now has another title.
        model.setGenerationRecords({record("job", "Hello, World!", QStringLiteral("job-1"), std::nullopt),
                                    record("lyrics", "ＡＢＣ", std::nullopt, QStringLiteral("词")),
                                    record("empty-lyrics", "空", std::nullopt, QString()),
                                    record("nothing", "没写", std::nullopt, std::nullopt),
                                    record("kept", "新歌名", QStringLiteral("job-2"), std::nullopt)});
        model.migrateUsedTopics();
        // The keys show the folding: case, spaces and punctuation go, so Hello, World! becomes
        // helloworld, and full-width ＡＢＣ becomes abc.
        const StringMap expected{{"job", "helloworld"}, {"lyrics", "abc"}, {"kept", "earlier"}};
        QCOMPARE(model.usedTopicRequests(), expected);
        QCOMPARE(storedUsedTopics(model), expected);
    }

    // A start whose records and runs add nothing leaves the history's file as it is: a large history
    // is not written again at every start (every write replaces the file, a new inode).
    void aMigrationThatAddsNothingWritesNothing()
    {
        AppModel model;
        model.setGenerationRecords({record("job", "Hello, World!", QStringLiteral("job-1"), std::nullopt)});
        model.migrateUsedTopics();
        // The write has to be finished before the inode is taken, or the comparison further down
        // would look at a file that is still to be replaced.
        QVERIFY(model.flushUsedTopics());
        const auto inode = [] {
            struct stat st {};
            // Gives 0 when the file does not exist. The caller rules that out first, since two
            // missing files would otherwise compare as unchanged.
            return ::stat(QFile::encodeName(AppModel::usedTopicsFileURL()).constData(), &st) == 0 ? st.st_ino : ino_t(0);
        };
        const ino_t written = inode();
        QVERIFY(written != 0);
        model.migrateUsedTopics();
        QVERIFY(model.flushUsedTopics());
        QCOMPARE(inode(), written);
        // A new record is written.
        model.setGenerationRecords({record("job", "Hello, World!", QStringLiteral("job-1"), std::nullopt),
                                    record("more", "又一首", QStringLiteral("job-2"), std::nullopt)});
        model.migrateUsedTopics();
        QVERIFY(model.flushUsedTopics());
        QVERIFY(inode() != written);
        QCOMPARE(storedUsedTopics(model).value("more"), TopicDedupPolicy::key(QStringLiteral("又一首")));
    }

    void runsGiveTheirSlotsTopics()
    {
        AppModel model;
        // a: submitted; b: has lyrics; c: neither. One earlier run of the plan: offset 3.
        model.setGenerationRecords({record("b", "写好的歌", std::nullopt, QStringLiteral("词")),
                                    record("a", "歌名 A", QStringLiteral("job-a"), std::nullopt)});
        model.setDailyPlans({plan("P")});
        // The first run takes its topics from two references, shifted by the offset 3. Slot a
        // counts as submitted, b through its lyrics, and c through neither. The last run was
        // submitted too, but its plan is not in the model.
        model.setDailyRuns({run("P", "2025-03-07-X", {"a", "b", "c"}, 1, {r1, r2}),
                            run("P", "2025-03-06", {"x", "y", "z"}, 0, {r1}),
                            run("P", "2025-03-07-X", {"same-day"}, 1, {r1}), // same day: not earlier
                            run("gone", "2025-03-01", {"d"}, 1, {r1})});    // plan deleted
        model.migrateUsedTopics();
        QCOMPARE(model.usedTopicRequests().value("a"), TopicDedupPolicy::key(r2.title)); // (0 + 3) mod 2
        // Slot 1 gives (1 + 3) mod 2 = 0, which is r1. The record's own title also yields a key,
        // and the run's topic has to win over it.
        QCOMPARE(model.usedTopicRequests().value("b"), TopicDedupPolicy::key(r1.title)); // replaces the title's key
        QVERIFY(!model.usedTopicRequests().contains("c"));
        QVERIFY(!model.usedTopicRequests().contains("x"));
        QVERIFY(!model.usedTopicRequests().contains("d"));
        // With a single reference any offset lands on r1, so this line only shows that the run
        // with the repeated ID still gives its slot a topic.
        QCOMPARE(model.usedTopicRequests().value("same-day"), QStringLiteral("夜空"));
    }

    void selectedTopicsWinOverReferences()
    {
        AppModel model;
        model.setDailyPlans({plan("P")});
        DailyMusicRun r = run("P", "2025-03-07", {"a", "b"}, 2, {r1});
        r.selectedTopics = QList<ReferenceSong>{r2}; // only the first slot has a chosen topic
        // This run has a submitted slot but nothing to choose from. There is no list length to
        // take the remainder by, and c must simply get no entry, which the exact comparison below
        // confirms.
        DailyMusicRun noReferences = run("P", "2025-03-08", {"c"}, 1, {});
        model.setDailyRuns({r, noReferences});
        model.migrateUsedTopics();
        QCOMPARE(model.usedTopicRequests(),
                 (StringMap{{"a", TopicDedupPolicy::key(r2.title)}, {"b", TopicDedupPolicy::key(r1.title)}}));
    }

    void oneBadStoredEntryKeepsTheOthers_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("used topics") << "usedTopicRequests";
        QTest::newRow("pending drafts") << "pendingLyricDraftRequests";
    }
    void oneBadStoredEntryKeepsTheOthers()
    {
        QFETCH(QString, key);
        // One usable text among a number and a list. The number 5 could be turned into the text
        // "5", so the expected result shows that entries are judged by their type and not
        // converted.
        const QVariantMap raw{{"good", QStringLiteral("v")}, {"bad", 5}, {"list", QStringList{"a", "b"}}};
        // Stored before the model is built, because the model reads the key when it starts.
        Settings().setValue(key, raw);
        AppModel model;
        const StringMap &loaded = key == u"usedTopicRequests" ? model.usedTopicRequests() : model.pendingLyricIDs();
        QCOMPARE(loaded, (StringMap{{"good", "v"}}));
        QVERIFY(model.logText().contains(key));
        QStringList aside;
        for (const QString &k : Settings().allKeys())
            if (k.startsWith(key + QStringLiteral(".unreadable-")))
                aside << k;
        QCOMPARE(aside.size(), 1);
        // The copy set aside is the whole value, the good entry included, so nothing of what was
        // stored is lost when the bad entries are dropped.
        QCOMPARE(Settings().value(aside.first()).toMap(), raw);
    }

    void historyIsRebuiltAtStart()
    {
        {
            AppModel model;
            model.setGenerationRecords({record("s1", "晚风", QStringLiteral("job-1"), std::nullopt)});
            model.saveGenerationRecords();
        }
        // The only stored entry is a number and therefore unusable, so s1 can only come from the
        // record the first model saved. No migrateUsedTopics call follows: the start itself has to
        // rebuild the history.
        Settings().setValue(QStringLiteral("usedTopicRequests"), QVariantMap{{"bad", 1}});
        AppModel model;
        QCOMPARE(model.usedTopicRequests(), (StringMap{{"s1", "晚风"}}));
        QCOMPARE(storedUsedTopics(model), (StringMap{{"s1", "晚风"}}));
    }

    // An old settings file holds the history under a key. Whatever odd form the file takes, the app
    // reads every key as Qt reads the whole file, moves the history to its own file and takes the key
    // out, and the release accounts stay.
    void oddSettingsFilesReadAsQtReadsThem_data()
    {
        QTest::addColumn<QByteArray>("file");
        const QVariantMap map{{QStringLiteral("record-1"), QStringLiteral("夜色")}, {QStringLiteral("record-2"), QStringLiteral("晚风")}};
        const QByteArray h = qtLine(QStringLiteral("usedTopicRequests"), map);
        const QByteArray a = qtLine(QStringLiteral("fanqieAccounts"), accounts);
        QVERIFY(h.startsWith("usedTopicRequests=") && a.startsWith("fanqieAccounts="));
        // The history stands between other keys, so taking its line out wrongly would damage a
        // neighbour on one side or the other.
        const QByteArray plain = "[General]\nstyle=民谣\n" + h + "\n" + a + "\nmodel=m1\n";
        QTest::newRow("as Qt writes it") << plain;
        QTest::newRow("CRLF") << QByteArray(plain).replace("\n", "\r\n");
        QTest::newRow("CR") << QByteArray(plain).replace("\n", "\r");
        QTest::newRow("byte order mark") << "\xEF\xBB\xBF" + plain;
        QTest::newRow("quoted values") << "[General]\nstyle=\"民谣, 慢\"\n" + h + "\n" + a + "\nmodel=\"m1\"\n";
        // A backslash at the end of a line joins the next one to it, so Qt takes the history line
        // as part of style. Searching for the line by its start alone would move text that belongs
        // to another key.
        QTest::newRow("line before the history continues") << "[General]\nstyle=a\\\n" + h + "\n" + a + "\n";
        QTest::newRow("continued, CRLF") << "[General]\r\nstyle=a\\\r\n" + h + "\r\n" + a + "\r\n";
        QTest::newRow("history last, no line end") << "[General]\n" + a + "\n" + h;
        QTest::newRow("grouped") << "[General]\n" + a + "\n" + h + "\n\n[group]\ninner=1\n\n[General]\nstyle=b\n";
        // Inside a group the key is other/usedTopicRequests, a different key. It must stay in the
        // settings, and the expected history is empty.
        QTest::newRow("history in a group") << "[General]\n" + a + "\n\n[other]\n" + h + "\n";
        QTest::newRow("history twice") << "[General]\n" + h + "\n" + a + "\n" + h + "\n";
        QTest::newRow("accounts twice") << "[General]\nfanqieAccounts=old\n" + h + "\n" + a + "\n";
        // A text is not a map, so the expected history is empty, yet the key still has to leave
        // the settings.
        QTest::newRow("history as a text") << "[General]\nusedTopicRequests=abc\n" + a + "\n";
        QTest::newRow("spaces around the equals sign") << "[General]\nstyle = x\n" + h + "\n" + a + "\n";
    }
    void oddSettingsFilesReadAsQtReadsThem()
    {
        QFETCH(QByteArray, file);
        const QString path = Settings::fileName();
        writeFile(path, file);
        // Taken before the model exists, because the model changes this file. Qt's own reading is
        // the yardstick, so no row needs an expected value written by hand.
        const QVariantMap asQtReadsIt = valuesOf(path);
        QVERIFY(asQtReadsIt.contains(QStringLiteral("fanqieAccounts")));
        {
            AppModel model(AppModel::RecordsLoad::Background);
            // The load runs in the background and ends through the event loop. The history is
            // compared only after that.
            QTRY_VERIFY(!model.recordsLoading());
            const QVariant stored = asQtReadsIt.value(QStringLiteral("usedTopicRequests"));
            StringMap expected;
            const QVariantMap storedMap = stored.toMap();
            for (auto it = storedMap.cbegin(); it != storedMap.cend(); ++it)
                expected.insert(it.key(), it.value().toString());
            QCOMPARE(model.usedTopicRequests(), expected);
            for (auto it = asQtReadsIt.cbegin(); it != asQtReadsIt.cend(); ++it)
                if (it.key() != u"usedTopicRequests")
                    QCOMPARE(Settings().value(it.key()), it.value());
            QCOMPARE(storedUsedTopics(model), expected);
        }
        // The file as written back: every other key as it was, the history moved out of it.
        const QVariantMap after = valuesOf(path);
        for (auto it = asQtReadsIt.cbegin(); it != asQtReadsIt.cend(); ++it)
            if (it.key() != u"usedTopicRequests")
                QCOMPARE(after.value(it.key()), it.value());
        // Only the key outside any group has to be gone. A grouped one was compared as an ordinary
        // key in the loop above.
        QVERIFY(!after.contains(QStringLiteral("usedTopicRequests")));
    }

    // The key goes only once the history's own file is written: a failed write leaves it, and the
    // next start moves it.
    void historyLeavesTheSettingsOnlyOnceWritten()
    {
        StringMap history;
        // Each entry has at least 15 bytes of text, so 2000 of them come to 30,000 bytes or more,
        // far above the limit of 4096 set below.
        for (int i = 0; i < 2000; ++i)
            history.insert(QStringLiteral("record-%1").arg(i), QStringLiteral("题材%1").arg(i));
        Settings().setStringMap(QStringLiteral("usedTopicRequests"), history);
        // The settings have to be on disk before the limit starts, so that the history's own file
        // is what fails.
        QCOMPARE(Settings().sync(), QString());
        {
            const FileSizeLimit full(4096); // the history's file cannot be written whole
            AppModel model;
            QCOMPARE(model.usedTopicRequests(), history);
            QVERIFY(model.logText().contains(QStringLiteral("选题去重历史保存失败")));
            QCOMPARE(Settings().stringMap(QStringLiteral("usedTopicRequests")), history);
        }
        // The failed write must leave no part of a file behind, because the next start would take
        // it for the history.
        QVERIFY(!QFileInfo::exists(AppModel::usedTopicsFileURL()));
        AppModel model;
        QCOMPARE(model.usedTopicRequests(), history);
        QVERIFY(!Settings().contains(QStringLiteral("usedTopicRequests")));
        QCOMPARE(UsedTopicStore::read(AppModel::usedTopicsFileURL()).entries, history);
    }

    // A damaged history file is kept aside once, whatever the number of starts that find it; other
    // damage gets its own copy.
    void damagedHistoryIsKeptAsideOnce()
    {
        const QString path = AppModel::usedTopicsFileURL();
        const auto asides = [&] {
            return QDir(QFileInfo(path).absolutePath()).entryList({QStringLiteral("选题去重历史.无法读取-*.json")}, QDir::Files);
        };
        // The closing brace is missing, so the text as a whole is not JSON and even the good entry
        // a is not used.
        writeFile(path, R"({"a":"晚风","b":1)");
        for (int start = 0; start < 2; ++start) {
            AppModel model;
            QCOMPARE(model.usedTopicRequests(), StringMap{});
            QVERIFY(model.logText().contains(QStringLiteral("选题去重历史无法读取")));
            writeFile(path, R"({"a":"晚风","b":1)"); // still damaged at the next start
        }
        QCOMPARE(asides().size(), 1);
        QCOMPARE(readFile(QFileInfo(path).dir().filePath(asides().first())), QByteArray(R"({"a":"晚风","b":1)"));
        // This text is valid JSON with one unusable entry: a is kept and b dropped. The content
        // differs from the first damage, so a second copy is expected.
        writeFile(path, R"({"a":"晚风","b":2})");
        {
            AppModel model;
            QCOMPARE(model.usedTopicRequests(), (StringMap{{"a", "晚风"}}));
        }
        QCOMPARE(asides().size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestUsedTopics)
#include "tst_usedtopics.moc"
