/*
 * Covers the JSON file that holds the generation records: where it lies, how it is written and
 * read, and what happens when it is damaged, blocked or left by an older location. Most tests
 * write a file first, then construct a model, because the model loads the records at construction,
 * and finally look at its records or at the bytes on disk. Saving may finish later than the call
 * that asks for it, so tests that read the file call flushGenerationRecords or let the model go
 * out of scope first. A second model in the same home serves as proof that a file can be read
 * back.
 */
#include "TestSupport.h"
#include "app/AppModel.h"
#include "base/Json.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {
// Gives one record with just the required keys. The extra text is pasted in before the closing
// brace, so it must begin with a comma, and the id must need no JSON escaping. Passing both to one
// arg call fills them in a single pass, so a percent sign in the id is not taken for a
// placeholder.
QByteArray minimalRecord(const QString &id, const QString &extra = {})
{
    return QStringLiteral(R"({"id":"%1","title":"t","status":"生成成功","startedAt":"2025-01-31T08:05:09Z","audioFiles":[]%2})")
        .arg(id, extra)
        .toUtf8();
}
} // namespace

class TestRecordsFile : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;

private slots:
    // A new home for each test, since the model finds its file by location and would otherwise
    // load the records of the previous test.
    void init() { home = std::make_unique<IsolatedHome>(); }
    void cleanup() { home.reset(); }

    void locationsAreUnderApplicationSupport()
    {
        QCOMPARE(AppModel::recordsFileURL(false), home->dataHome() + QStringLiteral("/澜禾音乐/生成记录.json"));
        // The argument selects the older location, which the migration test below fills.
        QCOMPARE(AppModel::recordsFileURL(true), home->dataHome() + QStringLiteral("/澜禾音乐佩洛生成器/生成记录.json"));
    }

    void nothingStoredWritesNothing()
    {
        AppModel model;
        QVERIFY(model.generationRecords().isEmpty());
        // Merely starting up with no records must not leave an empty file behind.
        QVERIFY(!QFile::exists(AppModel::recordsFileURL(false)));
    }

    void roundTripKeepsEveryFieldWithSortedKeysAndZuluDates()
    {
        GenerationRecord r;
        r.id = QStringLiteral("rec-1");
        r.title = QStringLiteral("夜色/温柔");
        r.status = QStringLiteral("生成成功");
        // Whole seconds only: the stored form has no fraction, so milliseconds would be lost and
        // the final comparison would fail.
        r.startedAt = QDateTime(QDate(2025, 1, 31), QTime(8, 5, 9), Qt::UTC);
        r.finishedAt = r.startedAt.addSecs(90);
        r.outputFolder = QStringLiteral("/music/夜色");
        r.audioFiles = {QStringLiteral("/music/a.mp3"), QStringLiteral("/music/b.mp3")};
        // An empty text is still a value. The key is written and counted below, whereas an unset
        // error would be left out.
        r.error = QString();
        r.apiJobId = QStringLiteral("job-9");
        r.remoteAudioURLs = QStringList{QStringLiteral("https://x/a"), QStringLiteral("https://x/b")};
        r.workflow = true;
        r.lyrics = QStringLiteral("第一行\n第二行");
        r.releaseAccountID = QStringLiteral("acc");
        r.releaseMusicianID = QStringLiteral("m1");
        r.signingIdentity = QStringLiteral("company");
        r.signingCompany = QStringLiteral("澜禾");
        // A false value also has to be stored, because it differs from an unset one.
        r.fastReleaseMode = false;
        r.batchCoverPath = QStringLiteral("/c.jpg");
        r.secondSuffixPool = QStringList{QStringLiteral("(Live)")};
        r.dailyPlanID = QStringLiteral("plan");
        r.dailyOutputFolder = QStringLiteral("/daily");
        r.dailyStyle = QStringLiteral("pop");
        r.localAssetsCleared = false;
        r.deletedAudioVersions = QList<qint64>{1};
        r.remoteCoverURLs = QMap<QString, QString>{{QStringLiteral("https://x/a"), QStringLiteral("https://x/a.jpg")}};
        r.generationRetries = 2;
        r.processingStartedAt = r.startedAt.addSecs(1);
        r.saveFailures = 3;
        r.transportFailures = 4;
        r.networkRetryAfter = r.startedAt.addSecs(30);
        r.manualRecoveryID = QStringLiteral("m-r");
        {
            // The inner scope destroys the model before the file is read. No flush is called, so
            // the save must be complete by the end of the scope.
            AppModel model;
            model.setGenerationRecords({r});
            model.saveGenerationRecords();
        }
        const QByteArray data = readFile(AppModel::recordsFileURL(false));
        QVERIFY(data.contains("\"startedAt\": \"2025-01-31T08:05:09Z\""));
        const QJsonObject object = QJsonDocument::fromJson(data).array().at(0).toObject();
        // One key for each of the 31 fields set above. A field added to the record needs a value
        // here and a higher count, otherwise its round trip goes untested.
        QCOMPARE(object.size(), 31);
        QVERIFY(data.indexOf("\"apiJobId\"") < data.indexOf("\"audioFiles\""));
        QVERIFY(data.indexOf("\"audioFiles\"") < data.indexOf("\"batchCoverPath\""));
        AppModel again;
        QCOMPARE(again.generationRecords().size(), 1);
        // Compares whole records, so a field that is written but not read back is caught here.
        QCOMPARE(again.generationRecords().first(), r);
    }

    void writtenTextIsTheRecordsJsonWithSortedKeys()
    {
        GenerationRecord r;
        // The quote, backslash, tab, control character, emoji and line break are there to test the
        // escaping of the written text.
        r.id = QStringLiteral("q\"uote\\back");
        r.title = QStringLiteral("tab\there\u0001 and 中文 😀");
        r.status = QStringLiteral("生成中");
        r.startedAt = QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59), Qt::UTC);
        r.audioFiles = {QStringLiteral("/a\nb")};
        r.remoteCoverURLs = QMap<QString, QString>{{QStringLiteral("b"), QStringLiteral("2")}, {QStringLiteral("a"), QStringLiteral("1")}};
        r.deletedAudioVersions = QList<qint64>{0, 3};
        // Zero is a set value here, so its key is expected in the output.
        r.generationRetries = 0;
        // The second record covers an empty list, and also the comma between two records.
        GenerationRecord empty = r;
        empty.audioFiles.clear();
        const QByteArray text = encodeGenerationRecords({r, empty});
        QJsonParseError error;
        const QJsonArray parsed = QJsonDocument::fromJson(text, &error).array();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // Comparing parsed values checks the content independently of spacing; the order of the
        // keys is lost in parsing and is checked separately below.
        QCOMPARE(parsed, (QJsonArray{r.toJson(), empty.toJson()}));
        // keys appear in sorted order, as QJsonObject would write them
        const QStringList keys = r.toJson().keys();
        qsizetype at = 0;
        for (const QString &key : keys) {
            // Each search starts where the previous key was found. A key that is missing from
            // there on gives -1, which fails the check that the position grows.
            const qsizetype next = text.indexOf("\"" + key.toUtf8() + "\": ", at);
            QVERIFY2(next > at, qPrintable(key));
            at = next;
        }
        // An empty list still gives a valid array, closed by a line break.
        QCOMPARE(encodeGenerationRecords({}), QByteArray("[]\n"));
    }

    void nullAndExtraKeysDisappearOnSave()
    {
        writeFile(AppModel::recordsFileURL(false),
                  "[" + minimalRecord(QStringLiteral("a"), QStringLiteral(R"(,"error":null,"somethingElse":1)")) + "]");
        AppModel model;
        QCOMPARE(model.generationRecords().size(), 1);
        // A null in the file reads as an unset field, which is why the key is gone after the save.
        QVERIFY(!model.generationRecords().first().error);
        model.saveGenerationRecords();
        model.flushGenerationRecords();
        const QJsonObject object = QJsonDocument::fromJson(readFile(AppModel::recordsFileURL(false))).array().at(0).toObject();
        QVERIFY(!object.contains(u"error"));
        // The file is rebuilt from the known fields, so a key the record type does not know is
        // dropped.
        QVERIFY(!object.contains(u"somethingElse"));
        QVERIFY(!object.contains(u"outputFolder"));
    }

    void datesWithAnOffsetReadAsTheSameInstant()
    {
        writeFile(AppModel::recordsFileURL(false),
                  "[" + QByteArray(R"({"id":"a","title":"t","status":"s","startedAt":"2025-01-31T16:05:09+08:00","audioFiles":[]})") + "]");
        AppModel model;
        QCOMPARE(model.generationRecords().size(), 1);
        // 16:05:09 at eight hours ahead of UTC is 08:05:09 in UTC.
        QCOMPARE(model.generationRecords().first().startedAt, QDateTime(QDate(2025, 1, 31), QTime(8, 5, 9), Qt::UTC));
    }

    void unreadableFilesLoadEmptyAndAreKeptAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("invalid json") << QByteArray("[{\"id\":");
        QTest::newRow("not an array") << QByteArray("{}");
        // An absent audioFiles makes a record unreadable, so the key is required even when the
        // list is empty.
        QTest::newRow("missing audioFiles")
            << QByteArray(R"([{"id":"a","title":"t","status":"s","startedAt":"2025-01-31T08:05:09Z"}])");
        // Half a second is enough to reject the date: fractions are refused, not rounded.
        QTest::newRow("fractional date")
            << QByteArray(R"([{"id":"a","title":"t","status":"s","startedAt":"2025-01-31T08:05:09.5Z","audioFiles":[]}])");
        QTest::newRow("wrong type") << "[" + minimalRecord(QStringLiteral("a"), QStringLiteral(R"(,"workflow":"yes")")) + "]";
        // One unreadable record condemns the whole file. The good one is not loaded alone, since
        // the next save would then drop the other without notice.
        QTest::newRow("one bad of two")
            << "[" + minimalRecord(QStringLiteral("a")) + "," + QByteArray(R"({"id":"b"})") + "]";
    }
    void unreadableFilesLoadEmptyAndAreKeptAside()
    {
        QFETCH(QByteArray, content);
        const QString path = AppModel::recordsFileURL(false);
        writeFile(path, content);
        AppModel model;
        QVERIFY(model.generationRecords().isEmpty());
        QVERIFY(model.logText().contains(QStringLiteral("生成记录无法读取")));
        // Adding a record asks for a save to the same path, the moment at which the damaged
        // original could be overwritten.
        model.addGenerationRecord(QStringLiteral("new"), QStringLiteral("新歌"), QStringLiteral("生成中"));
        // The middle of the backup's name varies, so the file is found by pattern.
        const QStringList backups = QDir(QFileInfo(path).absolutePath())
                                        .entryList({QStringLiteral("生成记录.无法读取-*.json")}, QDir::Files);
        QCOMPARE(backups.size(), 1);
        // The backup must match the original byte for byte.
        QCOMPARE(readFile(QFileInfo(path).absolutePath() + u'/' + backups.first()), content);
    }

    void anUnopenableRecordsFileIsMovedAsideNotOverwritten()
    {
        // a folder standing where the file goes cannot be opened (as root, permissions would not stop us)
        const QString path = AppModel::recordsFileURL(false);
        QVERIFY(QDir().mkpath(path));
        writeFile(path + QStringLiteral("/inside.txt"), "kept");
        AppModel model;
        QVERIFY(model.generationRecords().isEmpty());
        QVERIFY(model.logText().contains(QStringLiteral("生成记录无法读取，原文件已另存为")));
        model.addGenerationRecord(QStringLiteral("n"), QStringLiteral("新"), QStringLiteral("生成中"));
        model.flushGenerationRecords();
        // A plain file now stands at the path, so the folder was moved away and the new record
        // could be saved.
        QVERIFY(QFileInfo(path).isFile());
        const QStringList aside = QDir(QFileInfo(path).absolutePath())
                                      .entryList({QStringLiteral("生成记录.无法读取-*")}, QDir::Dirs);
        QCOMPARE(aside.size(), 1);
        // The folder was moved with its content, not emptied or recreated.
        QCOMPARE(readFile(QFileInfo(path).absolutePath() + u'/' + aside.first() + QStringLiteral("/inside.txt")),
                 QByteArray("kept"));
    }

    void legacyFileIsMigratedOnceAndLeftInPlace()
    {
        const QByteArray legacy = "[" + minimalRecord(QStringLiteral("old")) + "]";
        writeFile(AppModel::recordsFileURL(true), legacy);
        {
            // The scope ends this model before the files are checked. The test itself asks for no
            // save, so the new file comes from the migration alone.
            AppModel model;
            QCOMPARE(model.generationRecords().size(), 1);
        }
        QVERIFY(QFile::exists(AppModel::recordsFileURL(false)));
        // The older file is only read, never changed or removed.
        QCOMPARE(readFile(AppModel::recordsFileURL(true)), legacy);
        // from now on the current file is read, even when the legacy one says otherwise
        writeFile(AppModel::recordsFileURL(true), "[" + minimalRecord(QStringLiteral("x")) + "," + minimalRecord(QStringLiteral("y")) + "]");
        AppModel again;
        QCOMPARE(again.generationRecords().size(), 1);
        // The rewritten legacy file holds x and y, so finding the single record "old" proves that
        // it was not consulted again.
        QCOMPARE(again.generationRecords().first().id, QStringLiteral("old"));
    }

    void addPutsTheNewRecordFirst()
    {
        // Two records share an id, so the update below can show that only the first match is
        // changed.
        writeFile(AppModel::recordsFileURL(false), "[" + minimalRecord(QStringLiteral("a")) + "," + minimalRecord(QStringLiteral("a")) + "]");
        AppModel model;
        model.updateRecord(QStringLiteral("a"), [](GenerationRecord &r) { r.title = QStringLiteral("front"); });
        QCOMPARE(model.generationRecords().at(0).title, QStringLiteral("front"));
        QCOMPARE(model.generationRecords().at(1).title, QStringLiteral("t"));
        model.addGenerationRecord(QStringLiteral("n"), QStringLiteral("新"), QStringLiteral("正在提交"));
        QCOMPARE(model.generationRecords().first().id, QStringLiteral("n"));
        model.flushGenerationRecords();
        const QJsonArray stored = QJsonDocument::fromJson(readFile(AppModel::recordsFileURL(false))).array();
        // The two stored records plus the new one; the duplicate id is not merged.
        QCOMPARE(stored.size(), 3);
        QVERIFY(!stored.at(0).toObject().contains(u"outputFolder"));
        // An empty audioFiles is still written, because a record without it could not be loaded
        // again.
        QCOMPARE(stored.at(0).toObject().value(u"audioFiles").toArray().size(), 0);
    }

    // At start the file is decoded while the window is up: a record made meanwhile is kept in front,
    // and nothing is written before the stored records are in (a write then would lose them).
    void backgroundLoadKeepsWhatWasMadeMeanwhile()
    {
        const QByteArray stored = "[" + minimalRecord(QStringLiteral("a")) + "," + minimalRecord(QStringLiteral("b")) + "]";
        writeFile(AppModel::recordsFileURL(false), stored);
        AppModel model(AppModel::RecordsLoad::Background);
        QVERIFY(model.recordsLoading());
        model.addGenerationRecord(QStringLiteral("early"), QStringLiteral("新"), QStringLiteral("正在提交"));
        // A flush during loading must leave the file alone, although the added record has asked
        // for a save.
        model.flushGenerationRecords();
        QCOMPARE(readFile(AppModel::recordsFileURL(false)), stored);

        // The wait runs the event loop, which lets the load finish and its records be joined to
        // the early one.
        QTRY_VERIFY(!model.recordsLoading());
        QStringList ids;
        for (const GenerationRecord &r : model.generationRecords())
            ids << r.id;
        QCOMPARE(ids, (QStringList{"early", "a", "b"}));
        model.flushGenerationRecords(); // the save asked for while loading is written now
        QCOMPARE(QJsonDocument::fromJson(readFile(AppModel::recordsFileURL(false))).array().size(), 3);
    }

    // What loads can be written back and loads again; what cannot be written back is refused.
    void datesAtTheBounds_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("loads");
        QTest::newRow("first second of year 1") << "0001-01-01T00:00:00Z" << true;
        QTest::newRow("last second of year 9999") << "9999-12-31T23:59:59Z" << true;
        QTest::newRow("offset of 18 hours") << "2025-01-31T08:05:09+18:00" << true;
        // Adding the hour gives 00:59:59 on the first day of year 10000, too large for a
        // four-digit year.
        QTest::newRow("past 9999 in UTC") << "9999-12-31T23:59:59-01:00" << false;
        // Taking off the hour gives 23:30 on the day before year 1 begins.
        QTest::newRow("before year 1 in UTC") << "0001-01-01T00:30:00+01:00" << false;
        QTest::newRow("offset past 18 hours") << "2025-01-31T08:05:09+18:01" << false;
        // 60 minutes are refused, not carried over into another hour.
        QTest::newRow("offset minutes past 59") << "2025-01-31T08:05:09+0160" << false;
    }
    void datesAtTheBounds()
    {
        QFETCH(QString, date);
        QFETCH(bool, loads);
        const QByteArray stored = QStringLiteral(R"([{"id":"a","title":"t","status":"生成成功","startedAt":"%1","audioFiles":[]}])")
                                      .arg(date)
                                      .toUtf8();
        writeFile(AppModel::recordsFileURL(false), stored);
        {
            AppModel model;
            QCOMPARE(model.generationRecords().size(), loads ? 1 : 0);
            if (!loads)
                return; // set aside, as any undecodable file
            // Writes the loaded date out again, so the model below reads the program's own text
            // and not the row's.
            model.saveGenerationRecords();
        }
        AppModel again;
        QCOMPARE(again.generationRecords().size(), 1);
        QCOMPARE(again.generationRecords().first().startedAt, json::parseIsoDate(date).value());
    }

    void aDamagedFileIsAnnouncedOnce()
    {
        writeFile(AppModel::recordsFileURL(false), "[{\"id\":");
        AppModel model;
        QSignalSpy alerts(&model, &AppModel::alertRequested);
        // The spy is attached only after construction and still gets the signal, so the alert is
        // sent later, from the event loop. Sent from the constructor, it would have no listener.
        QTRY_COMPARE(alerts.size(), 1);
        const QString text = alerts.first().first().toString();
        QVERIFY(text.startsWith(QStringLiteral("生成记录无法读取，原文件已另存为：")));
        // Everything after the first full-width colon is the path of the file set aside, and it
        // must exist.
        QVERIFY(QFile::exists(text.section(u'：', 1)));
        // Pending events are given time to run, so that a second alert would have arrived before
        // the count is checked again.
        QVERIFY(settle());
        QCOMPARE(alerts.size(), 1);
    }

    void failedSaveIsLoggedAndKeptInMemory()
    {
        // a file where the product folder should be makes the folder impossible to create
        writeFile(home->dataHome() + QStringLiteral("/澜禾音乐"), "blocker");
        AppModel model;
        model.addGenerationRecord(QStringLiteral("n"), QStringLiteral("新"), QStringLiteral("正在提交"));
        // The record stays in the list although it cannot be stored, so a failed save costs the
        // user nothing while the program runs.
        QCOMPARE(model.generationRecords().size(), 1);
        // The failure is awaited because the write may end after addGenerationRecord has returned.
        QTRY_VERIFY(model.logText().contains(QStringLiteral("⚠️ 生成记录保存失败：")));
    }
};

QTEST_GUILESS_MAIN(TestRecordsFile)
#include "tst_recordsfile.moc"
