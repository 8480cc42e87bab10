// The material preflight over real files (an MP3 made by ffmpeg, PNG covers), the release package
// beside the jobs file, and the official-status inputs of the record controls.

#include "ReleaseFixture.h"

#include <QCryptographicHash>
#include <QImage>
#include <QImageReader>
#include <QtTest>

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

namespace {

// song() binds jobs to this ID and startWith() selects and lists the same one, so the two sides
// agree until a test changes one of them.
const QString musicianID = u"7100000000100"_s;
using JobChange = std::function<void(FanqieUploadJob &)>;
using ManagerChange = std::function<void(FanqieUploadManager &)>;

// Hashes the whole file in one go, as a reference for the manager's chunked digest. The result is
// lower-case hex, and the comparisons are exact.
QString sha256(const QString &path)
{
    return QString::fromLatin1(QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256).toHex());
}

// A failed QVERIFY in a helper marks the test as failed but returns only from the helper, so the
// caller still runs on.
void savePicture(const QString &path, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(path));
}

} // namespace

// Tests build jobs with song(), change them, hand them to startWith() and then call the manager.
// stored() shows the job in memory and onDisk() the one in the jobs file, so a test can check that
// a result was really saved.
class TestMaterialPreflight : public QObject
{
    Q_OBJECT
    std::unique_ptr<ReleaseFixture> fx;
    std::unique_ptr<FanqieUploadManager> m;
    QStringList openedFolders;
    bool folderShown = true;

    QString songFolder(const QString &name) const { return fx->home.path() + u"/成品/"_s + name; }

    // A song of its own folder: a real MP3 with a digest of its own and an 800×600 PNG.
    FanqieUploadJob song(const QString &record, qint64 version = 0, const QString &title = u"晚风"_s)
    {
        const QString folder = songFolder(record);
        // Record r1 with version 1 gives 成品/r1/2.mp3 tagged "r11". The tag makes the digests
        // differ, so songs count as duplicates only where a test points two jobs at one file.
        const QString audio = makeTaggedAudio(folder, u"%1.mp3"_s.arg(version + 1), record + QString::number(version));
        // Versions of one record share the folder, so a second call for the same record writes
        // this picture again.
        savePicture(folder + u"/我的封面.png"_s, QSize(800, 600));
        FanqieUploadJob j = releaseJob(u"A"_s, record, version);
        j.title = title;
        j.audioPath = audio;
        j.lyrics = u"第一行\n"_s;
        j.musicianName = u"林晚星"_s;
        j.musicianID = musicianID;
        j.originalCoverPath = folder + u"/我的封面.png"_s;
        return j;
    }

    // Accounts and jobs are stored before the manager is built, because it starts from them. A is
    // the selected account and B exists for the tests about other accounts. The setters then give
    // the manager the same musician that song() binds, plus credits, so an unchanged song passes.
    void startWith(const FanqieUploadJobList &jobs)
    {
        // Fixed names: the start-up's naming repair would rename placeholder titles.
        FanqieAccount a = account(u"A"_s, u"主账号"_s);
        a.randomNaming = false;
        fx->storeAccounts({a, account(u"B"_s)}, u"A"_s);
        fx->storeJobs(jobs);
        FanqieUploadManager::Factories f;
        // The answer is given before the call returns, so tests can check the message straight
        // after an export without waiting.
        f.openFolder = [this](const QString &folder, const std::function<void(bool)> &done) {
            openedFolders << folder;
            done(folderShown);
        };
        m = std::make_unique<FanqieUploadManager>(f);
        m->setArtist(u"林晚星"_s);
        m->setSelectedMusicianID(musicianID);
        // ID and name both have to match the job's; the issue rows break one at a time.
        m->setMusicianCandidates({FanqieMusician{musicianID, u"林晚星"_s, {}, {}}});
        m->setLyricist(u"词作者"_s);
        m->setComposer(u"曲作者"_s);
        m->setProducer(u"制作人"_s);
        m->setIsAIWork(true);
    }
    // The id must be in the store, since the result of find() is dereferenced directly.
    const FanqieUploadJob &stored(const QString &id) const { return *m->jobStore().find(id); }
    FanqieUploadJob onDisk(const QString &id) const
    {
        // Reads the file anew on each call. A file that can't be read counts as an empty list, and
        // a job that isn't found comes back as a default one.
        for (const FanqieUploadJob &j : readFanqieUploadJobsFile(fx->jobsFile()).value_or(FanqieUploadJobList{}))
            if (j.id == id)
                return j;
        return {};
    }

private slots:
    void init() { fx = std::make_unique<ReleaseFixture>(); }
    void cleanup()
    {
        // The manager goes before the fixture, because the files it works on belong to the
        // fixture.
        m.reset();
        fx.reset();
        openedFolders.clear();
        folderShown = true;
    }

    void aCompleteSongPassesAndIsStamped()
    {
        const FanqieUploadJob job = song(u"r1"_s);
        startWith({job});
        const std::optional<FanqieUploadJob> passed = m->preflight(job);
        QVERIFY(passed);

        const FanqieUploadJob saved = onDisk(job.id);
        // Compares whole jobs, so the job returned by the preflight must be the saved one in every
        // compared field.
        QCOMPARE(saved, *passed);
        QCOMPARE(saved.state, u"预检通过"_s);
        QCOMPARE(saved.detail, u"音频可解码、歌词齐全、封面可读取；音乐人与署名已保存"_s);
        // An empty list, not an unset value: the song was checked and nothing was found.
        QCOMPARE(saved.preflightIssues, QStringList{});
        QCOMPARE(saved.audioSHA256, sha256(job.audioPath));
        QCOMPARE(saved.isAIWork, true);
        QCOMPARE(saved.musicianName, u"林晚星"_s);
        QCOMPARE(saved.musicianID, musicianID);
        // The 800×600 PNG becomes a 1440×1440 JPEG in the song folder. The job's original cover
        // path then points to that JPEG too, which is why a second check takes it as its own
        // source.
        const QString cover = songFolder(u"r1"_s) + u"/封面.jpg"_s;
        QCOMPARE(saved.preparedCoverPath, cover);
        QCOMPARE(saved.originalCoverPath, cover);
        QCOMPARE(saved.releaseProfile, (FanqieMusicProfile{u"词作者"_s, u"曲作者"_s, u"制作人"_s, cover, 1440}));

        QImageReader reader(cover);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), QSize(1440, 1440));
        // The user's own picture beside the song is a source, never a superseded cover.
        QVERIFY(QFileInfo::exists(songFolder(u"r1"_s) + u"/我的封面.png"_s));

        // Checked again, the release cover is its own source and stays as it is.
        const QByteArray first = readFile(cover);
        // This is the copy from before the first check, and its original cover path still names
        // the PNG.
        QVERIFY(m->preflight(job));
        QCOMPARE(readFile(cover), first);
    }

    // Each row holds two functions and the exact list of issues in the order they are reported.
    // The first edits the job or its files before anything is stored; the second edits the running
    // manager.
    void issues_data()
    {
        QTest::addColumn<JobChange>("change");
        QTest::addColumn<ManagerChange>("setting");
        QTest::addColumn<QStringList>("issues");

        const ManagerChange same = [](FanqieUploadManager &) {};
        const JobChange keep = [](FanqieUploadJob &) {};
        QTest::newRow("full-width placeholder suffix")
            << JobChange([](FanqieUploadJob &j) { j.title = u"晚风（后缀2）"_s; }) << same
            << QStringList{u"作品名称仍是占位后缀，请设置正式发行名称"_s};
        QTest::newRow("ASCII placeholder suffix")
            << JobChange([](FanqieUploadJob &j) { j.title = u"晚风(后缀12)"_s; }) << same
            << QStringList{u"作品名称仍是占位后缀，请设置正式发行名称"_s};
        // The placeholder is recognised only at the end of the title, so one more character after
        // the bracket makes this a proper name with no issue.
        QTest::newRow("text after the suffix is a real title")
            << JobChange([](FanqieUploadJob &j) { j.title = u"晚风（后缀2）版"_s; }) << same << QStringList{};
        QTest::newRow("blank title") << JobChange([](FanqieUploadJob &j) { j.title = u" \n"_s; }) << same
                                     << QStringList{u"缺少作品名称"_s};
        // A different ID brings two issues, the value to compare and the request to switch
        // musician. A different name alone, in the next row, brings just one.
        QTest::newRow("other musician ID")
            << JobChange([](FanqieUploadJob &j) { j.musicianID = u"7100000000999"_s; }) << same
            << QStringList{u"绑定的音乐人 ID 是 7100000000999，请核对"_s, u"这首歌已绑定其他音乐人，请切换到对应音乐人后预检"_s};
        QTest::newRow("other musician name")
            << JobChange([](FanqieUploadJob &j) { j.musicianName = u"别人"_s; }) << same
            << QStringList{u"绑定的音乐人是 别人，请核对"_s};
        QTest::newRow("another account: the other checks still run")
            << JobChange([](FanqieUploadJob &j) { j.accountID = u"B"_s; j.title = u"晚风(后缀1)"_s; }) << same
            << QStringList{u"请切换到这首歌所属的番茄账号"_s, u"作品名称仍是占位后缀，请设置正式发行名称"_s};
        QTest::newRow("blank lyrics") << JobChange([](FanqieUploadJob &j) { j.lyrics = u"\n "_s; }) << same
                                      << QStringList{u"缺少歌词 TXT"_s};
        // The job's name is unset and the manager's artist is blank, so the fallback has nothing
        // to offer either.
        QTest::newRow("no musician name in use")
            << JobChange([](FanqieUploadJob &j) { j.musicianName.reset(); })
            << ManagerChange([](FanqieUploadManager &m) { m.setArtist(u" "_s); })
            << QStringList{u"任务未绑定歌手，请在每日任务中选择音乐人"_s};
        // With the job's own ID unset, the manager's selection is used. The trailing space keeps
        // it from matching the collected candidate, so IDs are not trimmed into a match.
        QTest::newRow("musician ID with a trailing space")
            << JobChange([](FanqieUploadJob &j) { j.musicianID.reset(); })
            << ManagerChange([](FanqieUploadManager &m) { m.setSelectedMusicianID(musicianID + u' '); })
            << QStringList{u"请先采集并选定完整音乐人 ID，避免同名艺人绑定错误"_s};
        // The ID is the right one but it was collected as 林晚 instead of 林晚星, and that is enough to
        // refuse it.
        QTest::newRow("collected under another name")
            << keep << ManagerChange([](FanqieUploadManager &m) { m.setMusicianCandidates({{musicianID, u"林晚"_s, {}, {}}}); })
            << QStringList{u"请先采集并选定完整音乐人 ID，避免同名艺人绑定错误"_s};
        // The text after the colon is the system's own wording for a missing file. The cover is
        // intact here, and the failed digest ends the material step before it.
        QTest::newRow("audio gone: no digest, no cover step")
            << JobChange([](FanqieUploadJob &j) { QFile::remove(j.audioPath); }) << same
            << QStringList{u"本地音频已不存在"_s, u"素材检查失败：No such file or directory"_s};
        // The file exists and can be read, so its digest is still saved although it does not
        // decode; the last check in issues() relies on that.
        QTest::newRow("audio that does not decode")
            << JobChange([](FanqieUploadJob &j) { writeFile(j.audioPath, "ID3 not really audio"); }) << same
            << QStringList{u"音频无法正常解码或时长为零"_s};
        QTest::newRow("chosen cover deleted")
            << JobChange([](FanqieUploadJob &j) { QFile::remove(*j.originalCoverPath); }) << same
            << QStringList{u"素材检查失败：本首选定封面已不存在"_s};
        // The song's own PNG is still there, yet a missing batch cover is reported instead of
        // falling back to it.
        QTest::newRow("batch cover deleted")
            << JobChange([](FanqieUploadJob &j) { j.batchCoverPath = u"/nonexistent/批封面.png"_s; }) << same
            << QStringList{u"素材检查失败：本批指定封面已不存在，请重新选择封面"_s};
        // Both the path and the picture go, so that the song folder holds no image at all.
        QTest::newRow("no cover anywhere")
            << JobChange([](FanqieUploadJob &j) { QFile::remove(*j.originalCoverPath); j.originalCoverPath.reset(); }) << same
            << QStringList{u"素材检查失败：缺少生成结果的原始封面，请重新同步封面或选择已有图片"_s};
    }

    void issues()
    {
        QFETCH(JobChange, change);
        QFETCH(ManagerChange, setting);
        QFETCH(QStringList, issues);
        FanqieUploadJob job = song(u"r1"_s);
        // The change has to come before startWith(), which stores the job, while the setting needs
        // the manager that startWith() creates.
        change(job);
        startWith({job});
        setting(*m);
        QCOMPARE(m->preflight(job).has_value(), issues.isEmpty());
        const FanqieUploadJob saved = onDisk(job.id);
        QCOMPARE(saved.preflightIssues, issues);
        if (issues.isEmpty())
            return;
        QCOMPARE(saved.state, u"资料不全"_s);
        QCOMPARE(saved.detail, issues.join(u'；'));
        QCOMPARE(saved.musicianName, job.musicianName); // not stamped
        // The digest depends on the audio file alone: a song refused for its title or lyrics still
        // gets one, and only the row that deletes the file leaves it unset.
        QCOMPARE(saved.audioSHA256.has_value(), QFileInfo::exists(job.audioPath));
    }

    // Four jobs: two versions of one record with the same title, a job from another record that
    // uses the first one's audio file, and a job on account B that uses it as well.
    void versionsAndDuplicates()
    {
        FanqieUploadJob first = song(u"r1"_s, 0);
        FanqieUploadJob second = song(u"r1"_s, 1);
        FanqieUploadJob copy = song(u"r2"_s);
        copy.audioPath = first.audioPath;
        FanqieUploadJob elsewhere = song(u"r3"_s);
        elsewhere.audioPath = first.audioPath;
        elsewhere.accountID = u"B"_s;
        startWith({first, second, copy, elsewhere});

        // Passes although the second version has the same title, since the complaint falls on the
        // later version.
        QVERIFY(m->preflight(first));
        QVERIFY(!m->preflight(second)); // same title as version 1 of its record
        QCOMPARE(*stored(second.id).preflightIssues, QStringList{u"两个版本发行名称相同，请为后一个版本设置正式后缀"_s});
        QVERIFY(!m->preflight(copy));
        QCOMPARE(*stored(copy.id).preflightIssues, QStringList{u"该账号已有相同音频的发行记录，请核对后移除重复项"_s});
        // The later copy has no work ID and no official state: the first stays clean.
        QVERIFY(m->preflight(first));
        // Another account may release the same audio (its own checks aside).
        m->preflight(elsewhere);
        // This job has another issue anyway, as A is the selected account. The test therefore
        // looks for the duplicate message instead of asking whether the job passed.
        const QStringList other = *stored(elsewhere.id).preflightIssues;
        QVERIFY(!other.contains(u"该账号已有相同音频的发行记录，请核对后移除重复项"_s));
        // A copy that reached the site blocks the original too.
        const_cast<FanqieJobStore &>(m->jobStore()).update(copy.id, [](FanqieUploadJob &j) { j.state = u"等待授权"_s; });
        // The copy still has no work ID; the state 等待授权 alone makes it count against the first
        // job, which passed a moment ago.
        QVERIFY(!m->preflight(first));
    }

    // The jobs are one ready, one paused, one without a musician ID, one already submitted and one
    // without lyrics. The same store is run with different selections, and the counts show which
    // jobs took part.
    void runSelectsAndSummarises()
    {
        FanqieUploadJob ready = song(u"r1"_s);
        FanqieUploadJob paused = song(u"r2"_s);
        paused.automaticUploadPaused = true;
        FanqieUploadJob unbound = song(u"r3"_s);
        unbound.musicianID.reset();
        FanqieUploadJob submitted = song(u"r4"_s);
        submitted.state = u"已提交"_s;
        FanqieUploadJob broken = song(u"r5"_s);
        broken.lyrics.clear();
        startWith({ready, paused, unbound, submitted, broken});

        // While the manager is busy a run does nothing: the summary stays empty and the ready job
        // keeps its state.
        m->setIsWorking(true);
        m->runPreflight(std::nullopt, std::nullopt);
        QCOMPARE(m->preflightSummary(), QString());
        QCOMPARE(stored(ready.id).state, u"待上传"_s);
        m->setIsWorking(false);

        // An empty set selects no job and gives zero for both counts, whereas an unset argument
        // means no restriction.
        m->runPreflight(std::nullopt, QSet<QString>{});
        QCOMPARE(m->preflightSummary(), u"预检通过 0 首 · 需补资料 0 首"_s);

        const QSet<QString> records{u"r1"_s, u"r2"_s, u"r3"_s, u"r4"_s};
        // Of the four named records only r1 is checked. The paused and the unbound job are left
        // out of a run limited to records, and the submitted one is past the preflight.
        m->runPreflight(records, std::nullopt);
        QCOMPARE(m->preflightSummary(), u"预检通过 1 首 · 需补资料 0 首"_s);
        QCOMPARE(stored(paused.id).state, u"待上传"_s);
        QCOMPARE(stored(unbound.id).state, u"待上传"_s);

        // Without a restriction the paused and the unbound job are checked too, which makes three
        // passes with r1. The one failure is the job without lyrics, and the submitted job is
        // again left alone.
        m->runPreflight(std::nullopt, std::nullopt);
        QCOMPARE(m->message(), u"预检通过 3 首 · 需补资料 1 首"_s);
        QCOMPARE(stored(submitted.id).state, u"已提交"_s);
        QCOMPARE(stored(broken.id).state, u"资料不全"_s);
    }

    void digestReadsInChunks()
    {
        // Larger than two chunks, with a tail: the digest equals the whole file's.
        const QString path = fx->home.path() + u"/big.bin"_s;
        // 2,097,169 bytes: two full blocks of 1,048,576 and a tail of 17, so a dropped last
        // partial read would change the digest.
        QByteArray data(2 * 1'048'576 + 17, 'a');
        // The first byte of the second block differs, so the blocks are not equal. Hashing the
        // first one twice, or the two in the wrong order, gives another digest.
        data[1'048'576] = 'b';
        writeFile(path, data);
        QCOMPARE(FanqieUploadManager::audioDigest(path), sha256(path));
        // A file that can't be opened raises an exception, so a missing file can't pass for one
        // with an empty digest.
        QVERIFY_THROWS_EXCEPTION(std::exception, FanqieUploadManager::audioDigest(fx->home.path() + u"/none"_s));
    }

    // ---- the release package ------------------------------------------------------------------

    // Where no file manager takes the folder, the line says where the package is.
    void packageFolderNoFileManagerTookIsNamed()
    {
        FanqieUploadJob job = song(u"r1"_s);
        startWith({job});
        folderShown = false;
        m->exportReleasePackage(job);
        const QString folder = fx->folder() + u"/发行资料包/"_s + job.id;
        QCOMPARE(openedFolders, QStringList{folder});
        QCOMPARE(m->message(), u"发行资料包已准备，可在 Chrome 使用；上传后请绑定官网作品 ID（文件夹："_s + folder + u"）"_s);
    }

    void packageHoldsTheFourFiles()
    {
        FanqieUploadJob job = song(u"r1"_s);
        startWith({job});
        m->exportReleasePackage(job);
        QCOMPARE(m->message(), u"发行资料包已准备，可在 Chrome 使用；上传后请绑定官网作品 ID"_s);
        const QString folder = fx->folder() + u"/发行资料包/"_s + job.id;
        QCOMPARE(openedFolders, QStringList{folder});
        // Read from the store because the export ran the preflight itself; the local job has
        // neither the new state nor the digest.
        const FanqieUploadJob saved = stored(job.id);
        QCOMPARE(saved.state, u"预检通过"_s);

        const QString data = QString::fromUtf8(readFile(folder + u"/发行资料.txt"_s));
        // The version is counted from one, so stored version 0 prints as 1. The account appears by
        // its display name, not its id A, and the missing work ID prints as 待录入.
        QCOMPARE(data, u"作品：晚风\n版本：1\n发行账号：主账号\n艺人：林晚星\n音乐人ID：7100000000100\n"
                       "作词：词作者\n作曲：曲作者\n制作人：制作人\nAI作品：是\n番茄作品ID：待录入\n本机状态：预检通过\n"
                       "音频SHA256："_s + *saved.audioSHA256
                           + u"\n请先核对官网是否已有该作品，再上传；授权方式和署名请本人核对。\n"_s);
        QCOMPARE(readFile(folder + u"/音频.mp3"_s), readFile(job.audioPath));
        QCOMPARE(readFile(folder + u"/歌词.txt"_s), QByteArray("第一行\n"));
        QCOMPARE(QImageReader(folder + u"/封面.jpg"_s).size(), QSize(1440, 1440));

        // Again, after the lyrics changed: the files are replaced, others left alone.
        writeFile(folder + u"/备注.txt"_s, "mine");
        // The store is reached through a const accessor, hence the cast. The local job keeps its
        // old lyrics, so finding the new text in the package shows that the export takes the
        // stored job and not the caller's copy.
        const_cast<FanqieJobStore &>(m->jobStore()).update(job.id, [](FanqieUploadJob &j) { j.lyrics = u"新词\n"_s; });
        m->exportReleasePackage(job);
        QCOMPARE(readFile(folder + u"/歌词.txt"_s), QByteArray("新词\n"));
        QCOMPARE(readFile(folder + u"/备注.txt"_s), QByteArray("mine"));
    }

    // The manager's artist and musician id stand in only where the job has none; an empty value is the job's own.
    void dataTextFallsBackOnlyForUnsetValues_data()
    {
        QTest::addColumn<QVariant>("name"); // invalid: unset
        QTest::addColumn<QVariant>("id");
        QTest::addColumn<QString>("lines");
        QTest::newRow("unset") << QVariant() << QVariant() << "艺人：林晚星\n音乐人ID：7100000000100\n";
        QTest::newRow("empty") << QVariant(u""_s) << QVariant(u""_s) << "艺人：\n音乐人ID：\n";
        QTest::newRow("the job's own") << QVariant(u"阿木"_s) << QVariant(u"7100000000999"_s) << "艺人：阿木\n音乐人ID：7100000000999\n";
    }
    void dataTextFallsBackOnlyForUnsetValues()
    {
        QFETCH(QVariant, name);
        QFETCH(QVariant, id);
        QFETCH(QString, lines);
        FanqieUploadJob job = song(u"r1"_s);
        job.musicianName = name.isValid() ? std::optional(name.toString()) : std::nullopt;
        job.musicianID = id.isValid() ? std::optional(id.toString()) : std::nullopt;
        // No job is stored: the text is built from the job passed in, with the manager's values
        // behind it.
        startWith({});
        const QString text = m->releaseDataText(job);
        // The line feed in front and the lyricist line behind pin both values down. In the row
        // with empty values, any text after 艺人： or 音乐人ID： would break the match.
        QVERIFY2(text.contains(u"\n"_s + lines + u"作词："_s), qPrintable(text));
    }

    // An export that can't go ahead must leave no trace. The first attempt fails the preflight for
    // want of lyrics and creates not even the parent folder; the second meets a busy manager and
    // leaves the message as it was.
    void packageRefusals()
    {
        FanqieUploadJob incomplete = song(u"r1"_s);
        incomplete.state = u"资料不全"_s;
        incomplete.lyrics.clear();
        startWith({incomplete});
        m->exportReleasePackage(incomplete);
        QCOMPARE(m->message(), u"请先处理素材预检问题"_s);
        QVERIFY(!QFileInfo::exists(fx->folder() + u"/发行资料包"_s));

        m->setMessage(u"原状态"_s);
        m->setIsWorking(true);
        m->exportReleasePackage(incomplete);
        QCOMPARE(m->message(), u"原状态"_s);
        QVERIFY(openedFolders.isEmpty());
    }

    // Slashes in an id become underscores, and a name that starts with a dot gets an underscore in
    // front: ../../x turns into .._.._x and then _.._.._x. The audio copy keeps its extension with
    // its case, but a missing one, or one with a space in it, leaves just the dot.
    void packageNamesStayInside_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("audioName");
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<QString>("audioCopy");
        QTest::newRow("library song id") << u"A-library-/home/u/成品/晴天-1"_s << u"晴天.MP3"_s
                                         << u"A-library-_home_u_成品_晴天-1"_s << u"音频.MP3"_s;
        QTest::newRow("climbing id") << u"../../x"_s << u"a"_s << u"_.._.._x"_s << u"音频."_s;
        QTest::newRow("odd extension") << u".."_s << u"a.m p3"_s << u"_.."_s << u"音频."_s;
    }

    void packageNamesStayInside()
    {
        QFETCH(QString, id);
        QFETCH(QString, audioName);
        QFETCH(QString, folderName);
        QFETCH(QString, audioCopy);
        // Released already: exported as it stands, without a preflight.
        FanqieUploadJob job = song(u"r1"_s);
        job.id = id;
        job.state = u"已提交"_s;
        // The file is renamed before the job is stored, so the saved path already has the odd
        // name.
        QVERIFY(QFile::rename(job.audioPath, songFolder(u"r1"_s) + u'/' + audioName));
        job.audioPath = songFolder(u"r1"_s) + u'/' + audioName;
        startWith({job});
        m->exportReleasePackage(job);
        QCOMPARE(m->message(), u"发行资料包已准备，可在 Chrome 使用；上传后请绑定官网作品 ID"_s);
        const QString packages = fx->folder() + u"/发行资料包"_s;
        // Exactly one entry may exist, so neither a nested folder path nor a second folder came
        // out of the id.
        QCOMPARE(QDir(packages).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{folderName});
        QCOMPARE(openedFolders, QStringList{packages + u'/' + folderName});
        QVERIFY(QFileInfo::exists(packages + u'/' + folderName + u'/' + audioCopy));
        const QStringList lines = QString::fromUtf8(readFile(packages + u'/' + folderName + u"/发行资料.txt"_s)).split(u'\n');
        QCOMPARE(lines.size(), 14); // thirteen lines, each ending with a line feed
        // Index 11 is the twelfth line. Without a preflight no digest was taken, and the line says
        // so instead of staying empty.
        QCOMPARE(lines.at(11), u"音频SHA256：未计算"_s);
        QVERIFY(!QFileInfo::exists(fx->home.path() + u"/x"_s));
    }

    void packageFolderThatLeadsElsewhereIsRefused()
    {
        FanqieUploadJob job = song(u"r1"_s);
        // A submitted job skips the preflight, so the refusal can come only from the folder.
        job.state = u"已提交"_s;
        startWith({job});
        const QString outside = fx->home.path() + u"/outside"_s;
        QDir().mkpath(outside);
        // The package writes a file of this name, so following the link would replace "keep" with
        // the song's lyrics.
        writeFile(outside + u"/歌词.txt"_s, "keep");
        QDir().mkpath(fx->folder() + u"/发行资料包"_s);
        // The link stands exactly where the package folder would be; its parent has to exist
        // first.
        QVERIFY(QFile::link(outside, FanqieUploadManager::releasePackageFolder(job)));
        m->exportReleasePackage(job);
        QVERIFY(m->message().startsWith(u"发行资料包准备失败："_s));
        QCOMPARE(readFile(outside + u"/歌词.txt"_s), QByteArray("keep"));
        QVERIFY(openedFolders.isEmpty());
    }

    // ---- official status and work binding -----------------------------------------------------

    void bindingTypedIDs_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("bound"); // empty: refused
        QTest::newRow("blanks around") << u"  1234567890 \n"_s << u"1234567890"_s;
        QTest::newRow("full-width digits") << u"１２３４５６７８９０１"_s << u"12345678901"_s;
        QTest::newRow("nine digits") << u"123456789"_s << QString();
        QTest::newRow("letters") << u"12345abcde"_s << QString();
        // Ten characters that Unicode counts as digits, yet refused: full-width digits are
        // converted to ASCII, but digits of other scripts are not.
        QTest::newRow("Arabic-Indic digits") << u"١٢٣٤٥٦٧٨٩٠"_s << QString();
        QTest::newRow("blank inside") << u"12345 67890"_s << QString();
    }

    void bindingTypedIDs()
    {
        QFETCH(QString, typed);
        QFETCH(QString, bound);
        FanqieUploadJob job = releaseJob(u"A"_s, u"r1"_s, 0, u"已提交"_s);
        // Both dates are set so that the test can tell them apart afterwards: binding clears the
        // date of the last status check and keeps the date of submission.
        job.submittedAt = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
        job.statusCheckedAt = job.submittedAt;
        startWith({job});
        m->setMessage({});
        m->bindOfficialWork(job, typed);
        const FanqieUploadJob saved = onDisk(job.id);
        if (bound.isEmpty()) {
            QCOMPARE(m->message(), u"请填写番茄官网完整作品 ID"_s);
            // A refused ID leaves the job in the file as it was, dates and state included.
            QCOMPARE(saved, job);
            return;
        }
        QCOMPARE(m->message(), QString());
        QCOMPARE(saved.officialWorkID, bound);
        QCOMPARE(saved.state, u"等待授权"_s);
        // The ID is only what the user typed, so the source says it still has to be compared with
        // the site.
        QCOMPARE(saved.statusSource, u"用户录入作品 ID，待官网核对"_s);
        QCOMPARE(saved.statusCheckedAt, std::nullopt);
        QCOMPARE(saved.submittedAt, job.submittedAt);
    }

    void oneWorkIDPerAccount()
    {
        const FanqieUploadJob a1 = releaseJob(u"A"_s, u"r1"_s, 0);
        const FanqieUploadJob a2 = releaseJob(u"A"_s, u"r2"_s, 0);
        const FanqieUploadJob b1 = releaseJob(u"B"_s, u"r1"_s, 0);
        startWith({a1, a2, b1});
        m->bindOfficialWork(a1, u"7300000000001"_s);
        // The same ID in full-width digits. It is recognised as taken, so the comparison comes
        // after the conversion to ASCII.
        m->bindOfficialWork(a2, u"７３００００００００００１"_s);
        QCOMPARE(m->message(), u"该作品 ID 已绑定其他歌曲，请核对"_s);
        QCOMPARE(stored(a2.id).officialWorkID, std::nullopt);
        // The same ID is accepted for a job on account B: it has to be unique within an account,
        // not across them.
        m->bindOfficialWork(b1, u"7300000000001"_s);
        QCOMPARE(stored(b1.id).officialWorkID, u"7300000000001"_s);
        // A job does not collide with itself, so binding its own ID again goes through.
        m->bindOfficialWork(a1, u"7300000000001"_s); // the same job again
        QCOMPARE(stored(a1.id).state, u"等待授权"_s);
    }

    // A status is recorded only for a stored job with a work ID, only for a state the site can
    // show, and not while the manager is busy.
    void recordingTheCheckedStatus()
    {
        FanqieUploadJob bound = releaseJob(u"A"_s, u"r1"_s, 0, u"等待授权"_s);
        bound.officialWorkID = u"7300000000001"_s;
        const FanqieUploadJob unbound = releaseJob(u"A"_s, u"r2"_s, 0);
        startWith({bound, unbound});

        m->recordOfficialStatus(bound, u"已提交"_s); // not a state the site shows
        m->recordOfficialStatus(unbound, u"已下架"_s);
        QCOMPARE(onDisk(bound.id).state, u"等待授权"_s);
        QCOMPARE(onDisk(unbound.id).state, u"待上传"_s);

        // A row copy without the ID: the stored job has one and decides.
        FanqieUploadJob stale = bound;
        stale.officialWorkID.reset();
        m->recordOfficialStatus(stale, u"已下架"_s);
        QCOMPARE(onDisk(bound.id).detail, u"官网状态：已下架；用户按官网手动核对"_s);
        QCOMPARE(onDisk(bound.id).statusSource, u"用户按官网手动核对"_s);
        QVERIFY(onDisk(bound.id).statusCheckedAt);

        // The job was set to 已下架 just before, so that state must survive the attempt to record
        // 已上架.
        m->setIsWorking(true);
        m->recordOfficialStatus(bound, u"已上架"_s);
        QCOMPARE(stored(bound.id).state, u"已下架"_s);
    }
};

// No GUI application object is needed: QImage and QImageReader work without one.
QTEST_GUILESS_MAIN(TestMaterialPreflight)
#include "tst_materialpreflight.moc"
