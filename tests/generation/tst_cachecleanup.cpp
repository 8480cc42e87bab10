/*
 * Tests the clean-up of old song files in two steps: a preview builds a plan of records, files and
 * bytes, and performing it removes the files and then clears or drops the records. Some tests call
 * CacheCleanupPolicy directly with a fixed time; the others go through AppModel, which also takes
 * release jobs and running syncs into account. Performing a plan checks the present state again,
 * so the result is what was shown and still qualifies. Preview reports trouble by throwing, while
 * performCacheCleanup puts it into cleanupMessage. Disk failures are injected through
 * CleanupFileSystem::current(), which is shared by the whole process and restored after each test.
 */
#include "TestSupport.h"
#include "app/AppModel.h"
#include "base/Errors.h"
#include "generation/CacheCleanup.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {
// Builds a record that ran for two minutes and ended at finished. The output folder is taken from
// the first audio file and stays unset when there is none.
GenerationRecord recordOf(const QString &id, const QDateTime &finished, const QStringList &audio = {},
                          const QString &status = QStringLiteral("生成成功"))
{
    GenerationRecord r;
    r.id = id;
    r.title = id;
    r.status = status;
    r.startedAt = finished.addSecs(-120);
    r.finishedAt = finished;
    r.audioFiles = audio;
    if (!audio.isEmpty())
        r.outputFolder = QFileInfo(audio.first()).path();
    return r;
}

// Builds one release job as JSON text. The object is left open until the return, so that a release
// mark can be added. Values are inserted without escaping and must not contain quotes or
// backslashes.
QByteArray jobJSON(const QString &recordID, const QString &state, const QString &mark = {})
{
    QString o = QStringLiteral(R"({"id":"acc-%1-0","recordID":"%1","version":0,"title":"t","audioPath":"/a.mp3",)"
                               R"("lyrics":"","state":"%2","detail":"")")
                    .arg(recordID, state);
    if (!mark.isEmpty())
        o += QStringLiteral(R"(,"releaseMark":"%1")").arg(mark);
    return (o + u'}').toUtf8();
}

// Replaces the whole jobs file with one array, so a second call would drop the jobs of the first.
void writeJobs(const QList<QByteArray> &jobs)
{
    writeFile(AppModel::releaseJobsFileURL(), '[' + jobs.join(',') + ']');
}

// A set, because these checks don't depend on the order of the records; a record listed twice
// would not show up here.
QSet<QString> idsOf(const GenerationRecordList &records)
{
    QSet<QString> ids;
    for (const GenerationRecord &r : records)
        ids.insert(r.id);
    return ids;
}
} // namespace

class TestCacheCleanup : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;
    // Set once for the whole run, so ages to the second can be checked against one instant.
    // previewCacheCleanup takes no time, so the tests that use it keep their ages days away from
    // the limit.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The ending of the message for a run without failures; tests put the part with the count in
    // front of it.
    const QString done = QStringLiteral("，0 条清理失败，已保留记录。去重历史已保留。");

    // A song version folder with its audio, lyrics and cover; returns the audio's path.
    QString song(const QString &name, int version = 1)
    {
        const QString folder = QStringLiteral("%1/Music/%2/版本%3").arg(home->path(), name).arg(version);
        // The sizes matter to the byte count further down: lyrics 6, cover 4 and audio 10 bytes,
        // 20 in total.
        writeFile(folder + QStringLiteral("/歌词.txt"), "歌词");
        writeFile(folder + QStringLiteral("/封面.jpg"), "jpeg");
        writeFile(folder + QStringLiteral("/%1_%2.mp3").arg(name).arg(version), "0123456789");
        return folder + QStringLiteral("/%1_%2.mp3").arg(name).arg(version);
    }
    // Builds the path and nothing more, so it also serves for files that don't exist yet or should
    // be gone.
    static QString beside(const QString &audio, const QString &name) { return QFileInfo(audio).dir().filePath(name); }

private slots:
    void init() { home = std::make_unique<IsolatedHome>(); }
    void cleanup()
    {
        // Some tests replace functions in this shared object. QtTest calls cleanup after a failed
        // test too, so a replacement cannot reach the next one.
        CleanupFileSystem::current() = CleanupFileSystem::real();
        home.reset();
    }

    void ageAndStatusDecide_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("status");
        QTest::addColumn<qint64>("startedAge");
        QTest::addColumn<qint64>("finishedAge"); // -1: no finish time
        QTest::addColumn<bool>("qualifies");
        const qint64 day = 86400;
        // With 0 days the cutoff is now itself, so a song finished one second ago is already old
        // enough.
        QTest::newRow("0 days, just finished") << 0 << "生成成功" << qint64(5) << qint64(1) << true;
        // The comparison is strict: finishing exactly at the cutoff keeps the record, and one
        // second earlier, in the next row, lets it go.
        QTest::newRow("exactly the cutoff") << 7 << "生成成功" << 8 * day << 7 * day << false;
        QTest::newRow("a second before the cutoff") << 7 << "生成成功" << 8 * day << 7 * day + 1 << true;
        QTest::newRow("failed") << 7 << "生成失败" << 30 * day << 30 * day << true;
        QTest::newRow("skipped") << 7 << "失败已跳过" << 30 * day << 30 * day << true;
        QTest::newRow("stopped") << 7 << "已停止" << 30 * day << 30 * day << true;
        // Age alone is not enough. A record that is still being generated or waits for a retry is
        // kept even after 30 days.
        QTest::newRow("still generating") << 7 << "生成中" << 30 * day << 30 * day << false;
        QTest::newRow("waiting for a retry") << 7 << "等待自动重试" << 30 * day << 30 * day << false;
        // Without a finish time the start time decides. The next row shows that an existing finish
        // time wins over an old start.
        QTest::newRow("no finish time, old start") << 7 << "生成成功" << 30 * day << qint64(-1) << true;
        QTest::newRow("old start, recent finish") << 7 << "生成成功" << 30 * day << day << false;
    }
    void ageAndStatusDecide()
    {
        QFETCH(int, days);
        QFETCH(QString, status);
        QFETCH(qint64, startedAge);
        QFETCH(qint64, finishedAge);
        QFETCH(bool, qualifies);
        GenerationRecord r = recordOf(QStringLiteral("r"), now, {}, status);
        r.startedAt = now.addSecs(-startedAge);
        // A negative age stands for a record that has no finish time at all.
        r.finishedAt = finishedAge < 0 ? std::nullopt : std::optional(now.addSecs(-finishedAge));
        const CacheCleanupPlan plan = CacheCleanupPolicy::preview({r}, {}, days, now);
        // For 7 days the cutoff lies 604800 seconds before now. The cast makes the multiplication
        // run in 64 bits.
        QCOMPARE(plan.cutoff, now.addSecs(-qint64(days) * 86400));
        QCOMPARE(plan.records.size(), qualifies ? 1 : 0);
        QCOMPARE(plan.skipped, qualifies ? 0 : 1);
        // The record names no audio, so even a qualifying one contributes no files.
        QVERIFY(plan.files.isEmpty());
    }

    void planListsAudioPartialAndCompanions()
    {
        const QString audio = song(QStringLiteral("晴天"));
        // The unfinished download is found by adding .part to the full audio path, extension
        // included.
        writeFile(audio + QStringLiteral(".part"), "12345");
        writeFile(beside(audio, QStringLiteral("cover.png")), "png");
        // A file the user might have put there. Its name is not among the known companions, so it
        // must stay out of the plan.
        writeFile(beside(audio, QStringLiteral("笔记.txt")));
        // A link that points nowhere is left out of the plan without rejecting the record, unlike
        // the link to an existing cover tested further down.
        QVERIFY(QFile::link(home->path() + QStringLiteral("/nowhere.png"), beside(audio, QStringLiteral("封面.png"))));
        GenerationRecordList records{recordOf(QStringLiteral("old"), now.addDays(-30), {audio})};
        for (int i = 0; i < 7; ++i)
            records.append(recordOf(QStringLiteral("new%1").arg(i), now.addDays(-1)));
        records.append(recordOf(QStringLiteral("failed"), now.addDays(-9), {}, QStringLiteral("生成失败")));
        // The audio no longer exists. The record still qualifies but adds neither files nor bytes.
        records.append(recordOf(QStringLiteral("gone"), now.addDays(-9), {home->path() + QStringLiteral("/Music/已删/a.mp3")}));

        const CacheCleanupPlan plan = CacheCleanupPolicy::preview(records, {}, 7, now);
        QCOMPARE(idsOf(plan.records), (QSet<QString>{QStringLiteral("old"), QStringLiteral("failed"), QStringLiteral("gone")}));
        QCOMPARE(plan.skipped, 7);
        QCOMPARE(QSet<QString>(plan.files.begin(), plan.files.end()),
                 (QSet<QString>{audio, audio + QStringLiteral(".part"), beside(audio, QStringLiteral("歌词.txt")),
                                beside(audio, QStringLiteral("封面.jpg")), beside(audio, QStringLiteral("cover.png"))}));
        QCOMPARE(plan.bytes, qint64(10 + 5 + 6 + 4 + 3)); // "歌词" is six bytes of UTF-8
    }

    void unsavedVersionEntryNamesNoFile()
    {
        // A version not saved yet is an empty entry; it must not stand for the working folder.
        const QString v2 = song(QStringLiteral("雨天"), 2);
        const QString work = home->path() + QStringLiteral("/工作目录");
        // These are the names an empty entry would lead to if it were taken as a path: companions
        // in the current folder, and ".part" from an empty name plus the suffix.
        writeFile(work + QStringLiteral("/歌词.txt"), "别人的词");
        writeFile(work + QStringLiteral("/cover.jpg"), "jpeg");
        writeFile(work + QStringLiteral("/.part"), "12345");
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work));
        // The working folder belongs to the whole process. The guard puts it back even when a
        // failing check returns from the test early.
        const auto back = qScopeGuard([&] { QDir::setCurrent(before); });

        AppModel model;
        // Version 1 is the empty entry and version 2 a real file, so the record must still be
        // cleaned for the version it has.
        model.setGenerationRecords(
            {recordOf(QStringLiteral("half"), now.addDays(-30), {QString(), v2}, QStringLiteral("已停止"))});
        const CacheCleanupPlan plan = model.previewCacheCleanup(7);
        QCOMPARE(idsOf(plan.records), QSet<QString>{QStringLiteral("half")});
        QCOMPARE(QSet<QString>(plan.files.begin(), plan.files.end()),
                 (QSet<QString>{v2, beside(v2, QStringLiteral("歌词.txt")), beside(v2, QStringLiteral("封面.jpg"))}));
        model.performCacheCleanup(plan, false);
        QVERIFY(!QFile::exists(v2));
        for (const QString &name : {QStringLiteral("歌词.txt"), QStringLiteral("cover.jpg"), QStringLiteral(".part")})
            QVERIFY2(QFile::exists(work + u'/' + name), qPrintable(name));
    }

    void sharedFolders_data()
    {
        QTest::addColumn<int>("secondAgeDays");
        QTest::addColumn<int>("planned");
        // Both songs use the same lyrics and cover. Removing them for the old record would take
        // them from the recent one, so the old record is held back too.
        QTest::newRow("old beside recent: neither") << 1 << 0;
        QTest::newRow("both old: both, companions once") << 30 << 2;
    }
    void sharedFolders()
    {
        QFETCH(int, secondAgeDays);
        QFETCH(int, planned);
        const QString a = song(QStringLiteral("同名"));
        const QString b = beside(a, QStringLiteral("同名_2.mp3"));
        writeFile(b);
        // The second record names its file through "..": still the same folder.
        const QString bDotted = QFileInfo(a).path() + QStringLiteral("/../版本1/同名_2.mp3");
        const CacheCleanupPlan plan = CacheCleanupPolicy::preview(
            {recordOf(QStringLiteral("a"), now.addDays(-30), {a}), recordOf(QStringLiteral("b"), now.addDays(-secondAgeDays), {bDotted})},
            {}, 7, now);
        QCOMPARE(plan.records.size(), planned);
        QCOMPARE(plan.skipped, 2 - planned);
        // Two audio files plus one lyrics file and one cover make four; the shared companions may
        // not be listed, or their bytes counted, twice.
        QCOMPARE(plan.files.size(), planned ? 4 : 0);
        QCOMPARE(plan.files.count(beside(a, QStringLiteral("歌词.txt"))), planned ? 1 : 0);
    }

    void linksAndOddItemsRejectARecord_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("audio is a link") << "audio";
        QTest::newRow("cover links to an existing file") << "cover";
        QTest::newRow("folder is a link") << "folder";
        QTest::newRow("lyrics name a folder") << "lyricsFolder";
    }
    // One item that is not a plain file rejects the whole record, not just that item. Otherwise a
    // removal could reach files outside the song's folder or leave a record half cleaned.
    void linksAndOddItemsRejectARecord()
    {
        QFETCH(QString, kind);
        const QString outside = home->path() + QStringLiteral("/outside");
        writeFile(outside + QStringLiteral("/keep.mp3"));
        writeFile(outside + QStringLiteral("/keep.jpg"));
        QString audio = song(QStringLiteral("链接"));
        if (kind == u"audio") {
            QVERIFY(QFile::remove(audio));
            QVERIFY(QFile::link(outside + QStringLiteral("/keep.mp3"), audio));
        } else if (kind == u"cover") {
            QVERIFY(QFile::remove(beside(audio, QStringLiteral("封面.jpg"))));
            QVERIFY(QFile::link(outside + QStringLiteral("/keep.jpg"), beside(audio, QStringLiteral("封面.jpg"))));
        } else if (kind == u"folder") {
            // The audio itself is an ordinary file here; the link is the folder above it, so
            // checking the last part of the path would not be enough.
            const QString linked = home->path() + QStringLiteral("/Music/链接/版本2");
            QVERIFY(QFile::link(outside, linked));
            audio = linked + QStringLiteral("/keep.mp3");
        } else {
            QVERIFY(QFile::remove(beside(audio, QStringLiteral("歌词.txt"))));
            // A folder now bears the name of the lyrics file, and it must not be handled as a file
            // to remove.
            QVERIFY(QDir().mkpath(beside(audio, QStringLiteral("歌词.txt"))));
        }
        AppModel model;
        model.setGenerationRecords({recordOf(QStringLiteral("r"), now.addDays(-30), {audio})});
        const CacheCleanupPlan plan = model.previewCacheCleanup(7);
        QVERIFY(plan.records.isEmpty());
        QVERIFY(plan.files.isEmpty());
        QCOMPARE(plan.skipped, 1);
    }

    void protectedRecords_data()
    {
        QTest::addColumn<QByteArrayList>("jobs");
        QTest::addColumn<bool>("syncing");
        QTest::addColumn<bool>("qualifies");
        const QString r = QStringLiteral("rec");
        QTest::newRow("no jobs file") << QByteArrayList{} << false << true;
        QTest::newRow("syncing") << QByteArrayList{} << true << false;
        QTest::newRow("waiting to upload") << QByteArrayList{jobJSON(r, QStringLiteral("待上传"))} << false << false;
        // A rejected job has not led to a release, so its song is still needed, just as for a
        // waiting job.
        QTest::newRow("rejected, not released") << QByteArrayList{jobJSON(r, QStringLiteral("未通过"))} << false << false;
        QTest::newRow("only job cancelled") << QByteArrayList{jobJSON(r, QStringLiteral("已取消"))} << false << true;
        QTest::newRow("submitted") << QByteArrayList{jobJSON(r, QStringLiteral("已提交"))} << false << true;
        // The release mark outweighs the state: the job is still listed as waiting to upload, but
        // the song counts as released.
        QTest::newRow("marked released") << QByteArrayList{jobJSON(r, QStringLiteral("待上传"), QStringLiteral("已发行"))} << false << true;
        // One unfinished job is enough to protect the record, whatever the others say.
        QTest::newRow("one of two still waiting")
            << QByteArrayList{jobJSON(r, QStringLiteral("已上架")), jobJSON(r, QStringLiteral("待重试"))} << false << false;
        QTest::newRow("job of another song") << QByteArrayList{jobJSON(QStringLiteral("other"), QStringLiteral("待上传"))} << false << true;
    }
    void protectedRecords()
    {
        QFETCH(QByteArrayList, jobs);
        QFETCH(bool, syncing);
        QFETCH(bool, qualifies);
        // Without jobs no file is written, so the first row also shows that a missing jobs file
        // means no jobs and is not an error.
        if (!jobs.isEmpty())
            writeJobs(jobs);
        AppModel model;
        model.setGenerationRecords({recordOf(QStringLiteral("rec"), now.addDays(-30), {song(QStringLiteral("晴天"))})});
        // A claimed sync protects the record although no job mentions it, because its files are in
        // use.
        if (syncing)
            model.claimRecordSync(QStringLiteral("rec"));
        const CacheCleanupPlan plan = model.previewCacheCleanup(7);
        QCOMPARE(plan.records.size(), qualifies ? 1 : 0);
        // The three files are the audio, the lyrics and the cover.
        QCOMPARE(plan.files.size(), qualifies ? 3 : 0);
    }

    void unreadableJobsFileStopsEverything()
    {
        const QString audio = song(QStringLiteral("晴天"));
        AppModel model;
        model.setGenerationRecords({recordOf(QStringLiteral("rec"), now.addDays(-30), {audio})});
        // This plan is made while the jobs can still be read, so the later refusal has to come
        // from the new check when it is performed.
        const CacheCleanupPlan plan = model.previewCacheCleanup(7);
        QCOMPARE(plan.records.size(), 1);

        // A job without its required detail makes the whole file unreadable.
        writeFile(AppModel::releaseJobsFileURL(), QByteArray(R"([{"id":"j","recordID":"rec","version":0,"title":"t",)"
                                                         R"("audioPath":"/a.mp3","lyrics":"","state":"待上传"}])"));
        try {
            // The file was broken after the model was built, so a preview has to read it afresh.
            // Taking the failure for "no jobs" would expose songs that still wait for release.
            model.previewCacheCleanup(7);
            QFAIL("preview ignored an unreadable jobs file");
        } catch (const PelloAppError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("发行任务文件无法解析：")), qPrintable(e.message()));
        }
        // The same failure does not throw here: the message carries it behind a prefix, and
        // neither files nor records change.
        model.performCacheCleanup(plan, true);
        QVERIFY2(model.cleanupMessage().startsWith(QStringLiteral("清理未执行：发行任务文件无法解析：")),
                 qPrintable(model.cleanupMessage()));
        QVERIFY(QFile::exists(audio));
        QCOMPARE(model.generationRecords().size(), 1);
        QVERIFY(!model.settings().boolean(QStringLiteral("cacheCleanupPerformed")).value_or(false));
        // The busy mark has to be cleared on the failure path as well, or each later clean-up
        // would be refused.
        QVERIFY(!model.cleanupBusy());
    }

    void performCleansFilesAndRecords_data()
    {
        QTest::addColumn<bool>("removeRecords");
        QTest::addColumn<QString>("message");
        QTest::newRow("remove records") << true << QStringLiteral("已清理 2 条本地素材及记录");
        QTest::newRow("keep records") << false << QStringLiteral("已清理 2 条本地素材，保留生成记录");
    }
    void performCleansFilesAndRecords()
    {
        QFETCH(bool, removeRecords);
        QFETCH(QString, message);
        const QString v1 = song(QStringLiteral("晴天"), 1), v2 = song(QStringLiteral("晴天"), 2);
        const QString recent = song(QStringLiteral("新歌"));
        writeFile(beside(v1, QStringLiteral("笔记.txt")));
        // A submitted job no longer protects its song, so old still qualifies with a job on file.
        writeJobs({jobJSON(QStringLiteral("old"), QStringLiteral("已提交"))});
        GenerationRecord old = recordOf(QStringLiteral("old"), now.addDays(-30), {v1, v2});
        // Neither field concerns the files being removed; they are set to show that clearing
        // leaves the rest of the record alone.
        old.deletedAudioVersions = QList<qint64>{1};
        old.lyrics = QStringLiteral("词");
        AppModel model;
        model.setGenerationRecords({recordOf(QStringLiteral("recent"), now.addDays(-1), {recent}), old,
                                    recordOf(QStringLiteral("failed"), now.addDays(-30), {}, QStringLiteral("生成失败"))});

        const CacheCleanupPlan plan = model.previewCacheCleanup(7);
        // The two are old and failed. The failed one has no files but counts all the same, which
        // is why the message speaks of 2.
        QCOMPARE(plan.records.size(), 2);
        QCOMPARE(plan.skipped, 1);
        model.performCacheCleanup(plan, removeRecords);

        QCOMPARE(model.cleanupMessage(), message + done);
        for (const QString &v : {v1, v2}) {
            QVERIFY(!QFile::exists(v));
            QVERIFY(!QFile::exists(beside(v, QStringLiteral("歌词.txt"))));
            QVERIFY(!QFile::exists(beside(v, QStringLiteral("封面.jpg"))));
            // The files go but the version folder stays, since it may hold other files such as the
            // note in version 1.
            QVERIFY(QDir(QFileInfo(v).path()).exists());
        }
        QVERIFY(QFile::exists(beside(v1, QStringLiteral("笔记.txt"))));
        QVERIFY(QFile::exists(recent) && QFile::exists(beside(recent, QStringLiteral("封面.jpg"))));
        QVERIFY(QFile::exists(AppModel::releaseJobsFileURL()));
        QVERIFY(model.settings().boolean(QStringLiteral("cacheCleanupPerformed")).value_or(false));
        QVERIFY(!model.cleanupBusy());

        AppModel reloaded; // what was cleaned is saved
        const GenerationRecordList records = reloaded.generationRecords();
        if (removeRecords) {
            QCOMPARE(records.size(), 1);
            QCOMPARE(records[0].id, QStringLiteral("recent"));
        } else {
            // The order is unchanged, so index 0 is recent, 1 is old and 2 is failed.
            QCOMPARE(records.size(), 3);
            QCOMPARE(records[1].id, QStringLiteral("old"));
            // Clearing empties the audio list, unsets the folder and sets localAssetsCleared. The
            // record then no longer points at removed files.
            QVERIFY(records[1].audioFiles.isEmpty());
            QVERIFY(!records[1].outputFolder);
            QCOMPARE(records[1].localAssetsCleared, true);
            QCOMPARE(records[1].deletedAudioVersions, QList<qint64>{1});
            QCOMPARE(records[1].lyrics, QStringLiteral("词"));
            // The mark is also set on a record that had no files to begin with.
            QCOMPARE(records[2].localAssetsCleared, true);
            QCOMPARE(records[0].audioFiles, QStringList{recent});
        }
    }

    void confirmationTouchesOnlyWhatWasShownAndStillQualifies()
    {
        const QString a = song(QStringLiteral("甲")), b = song(QStringLiteral("乙")), c = song(QStringLiteral("丙"));
        AppModel model;
        model.setGenerationRecords({recordOf(QStringLiteral("a"), now.addDays(-30), {a}),
                                    recordOf(QStringLiteral("b"), now.addDays(-30), {b})});
        const CacheCleanupPlan plan = model.previewCacheCleanup(7);
        QCOMPARE(plan.records.size(), 2);

        // A fresh preview would list this cover, since cover.png is a known companion. It was not
        // in the plan the user saw, so it has to stay.
        writeFile(beside(a, QStringLiteral("cover.png")));                    // appeared after the preview
        writeJobs({jobJSON(QStringLiteral("b"), QStringLiteral("待上传"))}); // b is wanted for release now
        GenerationRecordList later = model.generationRecords();
        // Old enough to qualify by itself, but confirmation covers just the records that were in
        // the plan.
        later.append(recordOf(QStringLiteral("c"), now.addDays(-30), {c})); // not shown to the user
        model.setGenerationRecords(later);
        model.performCacheCleanup(plan, false);

        // One record was cleaned and none failed: b, protected in the meantime, is passed over and
        // does not count as a failure.
        QCOMPARE(model.cleanupMessage(), QStringLiteral("已清理 1 条本地素材，保留生成记录") + done);
        QVERIFY(!QFile::exists(a));
        QVERIFY(QFile::exists(beside(a, QStringLiteral("cover.png"))));
        QVERIFY(QFile::exists(b) && QFile::exists(c));
        QCOMPARE(model.generationRecords()[0].localAssetsCleared, true);
        QCOMPARE(model.generationRecords()[1].audioFiles, QStringList{b});
        QCOMPARE(model.generationRecords()[2].audioFiles, QStringList{c});
    }

    void nothingToCleanStillReportsAndRemembers()
    {
        AppModel model;
        model.performCacheCleanup(model.previewCacheCleanup(7), false);
        QCOMPARE(model.cleanupMessage(), QStringLiteral("已清理 0 条本地素材，保留生成记录") + done);
        // A run with nothing to do still counts as performed, unlike one that was refused.
        QVERIFY(model.settings().boolean(QStringLiteral("cacheCleanupPerformed")).value_or(false));
        QVERIFY(QFile::exists(AppModel::recordsFileURL(false)));
    }

    void busyRefuses()
    {
        AppModel model;
        // Made before the busy mark is set, because a preview throws afterwards.
        const CacheCleanupPlan plan = model.previewCacheCleanup(0);
        model.setCleanupBusy(true);
        try {
            model.previewCacheCleanup(0);
            QFAIL("preview ran while busy");
        } catch (const PelloAppError &e) {
            QCOMPARE(e.message(), QStringLiteral("正在清理，请等待完成"));
        }
        model.performCacheCleanup(plan, true);
        QCOMPARE(model.cleanupMessage(), QStringLiteral("清理未执行：正在清理，请等待完成"));
        // Checks that the setting is absent, not merely false: a refused run must not write it at
        // all.
        QVERIFY(!model.settings().contains(QStringLiteral("cacheCleanupPerformed")));
    }

    void failedRemovalKeepsTheRecord()
    {
        const QString a = song(QStringLiteral("甲")), b = song(QStringLiteral("乙"));
        const QString stuck = beside(a, QStringLiteral("封面.jpg"));
        // Fails for one path and passes the others on. It calls real(), because current() would
        // lead back into this function, and holds stuck by value, since the function stays
        // installed after the test's locals are gone.
        CleanupFileSystem::current().remove = [stuck](const QString &path, QString *reason) {
            return path != stuck && CleanupFileSystem::real().remove(path, reason);
        };
        AppModel model;
        model.setGenerationRecords({recordOf(QStringLiteral("a"), now.addDays(-30), {a}),
                                    recordOf(QStringLiteral("b"), now.addDays(-30), {b})});
        model.performCacheCleanup(model.previewCacheCleanup(7), true);
        // One record was cleaned and one failed. A failure with one song does not stop the run, so
        // b is handled after a.
        QCOMPARE(model.cleanupMessage(),
                 QStringLiteral("已清理 1 条本地素材及记录，1 条清理失败，已保留记录。去重历史已保留。"));
        // Although records were to be removed, the one whose file could not be deleted stays, with
        // its audio list unchanged.
        QCOMPARE(model.generationRecords().size(), 1);
        QCOMPARE(model.generationRecords()[0].audioFiles, QStringList{a});
        QVERIFY(QFile::exists(stuck));
        QVERIFY(!QFile::exists(b));
    }

    // A run that stops after removing files keeps the records true to the disk and says what happened.
    void runStoppedPartWay_data()
    {
        QTest::addColumn<bool>("firstFails");
        QTest::newRow("after the first record") << false;
        QTest::newRow("at the first record") << true;
    }
    void runStoppedPartWay()
    {
        QFETCH(bool, firstFails);
        const QString a = song(QStringLiteral("甲")), b = song(QStringLiteral("乙"));
        AppModel model;
        model.setGenerationRecords({recordOf(QStringLiteral("a"), now.addDays(-30), {a}),
                                    recordOf(QStringLiteral("b"), now.addDays(-30), {b})});
        const CacheCleanupPlan plan = model.previewCacheCleanup(7);
        // The disk fails to answer for b's audio once the run is under way.
        const QString failing = firstFails ? a : b;
        // The counter falls from 3 to 2, 1 and 0, so the third read throws: the fresh check has
        // passed and the run has just come to a. The value 1000 is not used, as the other case
        // doesn't count.
        int readsLeft = firstFails ? 3 : 1000; // the fresh check reads a's audio twice
        // In the other case the trigger is a's audio being gone, which means the first record is
        // done when b is read. mutable lets the function count down its own copy of readsLeft.
        CleanupFileSystem::current().attributes = [=](const QString &path) mutable {
            if (path == failing && (firstFails ? --readsLeft <= 0 : !QFile::exists(a)))
                throw PelloAppError(QStringLiteral("磁盘无响应"));
            return CleanupFileSystem::real().attributes(path);
        };
        model.performCacheCleanup(plan, false);
        QVERIFY(!model.cleanupBusy());
        // In both cases b must be untouched: the run stops either before it or when reading it.
        QVERIFY(QFile::exists(b));
        if (firstFails) {
            // Nothing had been removed yet, so the run is reported as not carried out, and neither
            // the setting nor the record changes.
            QCOMPARE(model.cleanupMessage(), QStringLiteral("清理未执行：磁盘无响应"));
            QVERIFY(QFile::exists(a));
            QVERIFY(!model.settings().contains(QStringLiteral("cacheCleanupPerformed")));
            QCOMPARE(model.generationRecords()[0].audioFiles, QStringList{a});
            return;
        }
        // The usual result comes first, then the reason for the stop and the note that the
        // remaining records were not handled.
        QCOMPARE(model.cleanupMessage(), QStringLiteral("已清理 1 条本地素材，保留生成记录") + done
                                             + QStringLiteral("清理中途停止：磁盘无响应，其余记录未处理。"));
        QVERIFY(!QFile::exists(a));
        QVERIFY(model.settings().boolean(QStringLiteral("cacheCleanupPerformed")).value_or(false));
        // Loading again shows that the cleared record was saved although the run broke off.
        // Otherwise a would point at files that no longer exist after a restart.
        AppModel reloaded;
        QCOMPARE(reloaded.generationRecords()[0].localAssetsCleared, true);
        QVERIFY(reloaded.generationRecords()[0].audioFiles.isEmpty());
        QCOMPARE(reloaded.generationRecords()[1].audioFiles, QStringList{b});
    }
};

QTEST_GUILESS_MAIN(TestCacheCleanup)
#include "tst_cachecleanup.moc"
