// One song's materials over a scripted page and a fast clock: the steps in order with their details,
// the upload names, the private temporary folders with the hard-linked audio, and what each mode
// leaves behind on success and on failure.

#include "UploadFixture.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using namespace hv;
using namespace hv::test;

namespace {

const QString statusCall = QStringLiteral("window.hvUploader.scopeStatus(");
const QString inspectCall = QStringLiteral("window.hvUploader.inspect(");
// The tests append true or false to get the full script, and so check which mode the page was
// told.
const QString fastFlag = QStringLiteral("window.hvUploader.fastMode = ");

struct Stat
{
    // Stays zero when the path cannot be read, so a missing file or folder fails the checks for
    // mode 0700 or 0600.
    ino_t inode = 0;
    mode_t mode = 0;
};

Stat statOf(const QString &path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // The mask keeps the permission bits and drops the file type, so a folder's mode can be
    // compared with 0700 directly.
    return {st.st_ino, mode_t(st.st_mode & 07777)};
}

// The folders an upload left in the temporary directory.
QStringList uploadFolders(const QString &tmp)
{
    // Sorted by name, which puts hv-audio- before hv-lyrics-; the fast test sorts its own list to
    // match.
    return QDir(tmp).entryList({QStringLiteral("hv-audio-*"), QStringLiteral("hv-lyrics-*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// A page whose slots become done once a file was attached; the steps are logged with the job's detail.
struct Page
{
    // The two callbacks set in the constructor capture this object's address, so a Page must not
    // be copied or moved and has to live as long as the uploads that use it.
    UploadFixture &f;
    QString jobID;
    QString inspectAnswer = QStringLiteral("ready");
    // Empty matches no kind, so every attachment goes through.
    QString failAt; // a kind whose attachment fails
    QStringList steps;
    // Lives as long as the Page, so a second upload over the same Page finds its slots done.
    QSet<QString> filled;
    QHash<QString, QString> files; // kind -> attached path, as it was at the attachment
    // Taken during the attachment, because a stable upload has removed its folders by the time
    // await returns.
    QHash<QString, Stat> stats;
    QHash<QString, mode_t> folderModes;
    QString lyricText;

    explicit Page(UploadFixture &fixture, QString id) : f(fixture), jobID(std::move(id))
    {
        f.page = [this](const QString &script) -> std::optional<QJsonValue> {
            // The same script text serves two steps: with filesOnly it only finds the row, without
            // it it fills in the credits. The answer 2 is the row that the attachments and the
            // inspect call must then name.
            if (script.contains(QStringLiteral("window.hvUploader.prepare(metadata)"))) {
                steps << (script.contains(QStringLiteral("\"filesOnly\":\"true\"")) ? QStringLiteral("row") : QStringLiteral("credits ") + detail());
                return QJsonValue(2);
            }
            // Answers with JSON text; the list in it should end up in the job's stored artist
            // bindings.
            if (script.contains(QStringLiteral("bindingProof")))
                return QJsonValue(QStringLiteral("{\"singer_id_list\":[\"7100000000100\"]}"));
            if (script.startsWith(fastFlag)) {
                steps << script;
                return QJsonValue(true);
            }
            if (script.startsWith(statusCall)) {
                // The kind is looked for with its quotes, so a file name in the same call that
                // merely contains the word does not match.
                for (const QString &kind : {QStringLiteral("audio"), QStringLiteral("lyric"), QStringLiteral("cover")})
                    if (script.contains(u'"' + kind + u'"'))
                        return QJsonValue(filled.contains(kind) ? QStringLiteral("done") : QStringLiteral("empty"));
            }
            if (script.startsWith(inspectCall)) {
                steps << QStringLiteral("inspect");
                return QJsonValue(inspectAnswer);
            }
            return std::nullopt;
        };
        // Logs the step before it can fail, so a failed attachment shows up in steps and files
        // too.
        f.session->onAttach = [this](const QString &file, const QString &kind) {
            steps << kind + u' ' + detail();
            files.insert(kind, file);
            stats.insert(kind, statOf(file));
            folderModes.insert(kind, statOf(QFileInfo(file).absolutePath()).mode);
            if (kind == u"lyric")
                lyricText = QString::fromUtf8(readFile(file));
            // Thrown before the slot is marked as filled, so it still reads as empty afterwards.
            if (kind == failAt)
                throw ChromeSessionFailure::ofMessage(QStringLiteral("找不到该歌曲的") + kind + QStringLiteral("上传区域：测试"));
            filled.insert(kind);
        };
    }
    // Read from the stored job at that moment, which shows that each detail was saved before its
    // step began and not after it.
    QString detail() const { return f.stored(jobID).detail; }
};

} // namespace

class TestSongMaterials : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_tmp;
    QByteArray m_oldTmp;

    // Writes a real cover image and stores the job. The title carries a bracketed version and the
    // base title does not, so the upload names show which of the two was used.
    FanqieUploadJob seeded(UploadFixture &f, const QString &title = QStringLiteral("夜空（晚风版）"))
    {
        QImage cover(1440, 1440, QImage::Format_RGB32);
        cover.fill(Qt::darkBlue);
        cover.save(f.songFolder + QStringLiteral("/封面.jpg"), "JPEG");
        FanqieUploadJob job = f.job(QStringLiteral("job-1"), QStringLiteral("rec-1"), title);
        job.baseTitle = QStringLiteral("夜空");
        job.lyrics = QStringLiteral("第一行\n第二行");
        f.seed({job});
        return job;
    }

private slots:
    void init()
    {
        // Runs before every data row. The manager's folders go wherever TMPDIR points, so a fresh
        // directory for each row makes whatever is left in it this row's own.
        m_tmp = std::make_unique<QTemporaryDir>();
        m_oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_tmp->path().toUtf8());
    }
    void cleanup()
    {
        // Runs after a failed check too, and also undoes the change of TMPDIR made by the
        // other-volume test. The variable is put back before the directory it named is deleted.
        qputenv("TMPDIR", m_oldTmp);
        m_tmp.reset();
    }

    void stableUploadInOrderLeavesNothingBehind()
    {
        UploadFixture f;
        const FanqieUploadJob job = seeded(f);
        Page page(f, job.id);
        const auto outcome = await(f.manager->uploadMaterials(job, false));
        QVERIFY2(!outcome.error, qPrintable(errorOf(outcome.error)));
        // The order is part of the check: the row is found first, the credits are bound between
        // the lyric and the cover, and the inspection comes after the last file.
        QCOMPARE(page.steps, (QStringList{QStringLiteral("row"), fastFlag + QStringLiteral("false"),
                                          QStringLiteral("audio 正在上传歌曲音频"), QStringLiteral("lyric 正在上传歌词文件"),
                                          QStringLiteral("credits 正在绑定词曲作者和歌手"), QStringLiteral("cover 正在上传封面并等待官网确认"),
                                          QStringLiteral("inspect")}));
        QCOMPARE(f.session->attached.size(), 3);
        for (const QString &line : f.session->attached) {
            QVERIFY2(line.startsWith(u"audio 2 ") || line.startsWith(u"lyric 2 ") || line.startsWith(u"cover 2 "), qPrintable(line));
            QVERIFY(line.endsWith(u" stable"));
        }

        // The audio is the song's own file under its upload name, in a private folder.
        QCOMPARE(QFileInfo(page.files["audio"]).fileName(), QStringLiteral("夜空.mp3"));
        QVERIFY(QFileInfo(page.files["audio"]).absolutePath().startsWith(m_tmp->path() + QStringLiteral("/hv-audio-")));
        // The same inode means a hard link, so the audio was renamed for the upload without
        // copying its data.
        QCOMPARE(page.stats["audio"].inode, statOf(job.audioPath).inode);
        QCOMPARE(page.folderModes["audio"], mode_t(0700));
        QCOMPARE(QFileInfo(page.files["lyric"]).fileName(), QStringLiteral("夜空.txt"));
        QVERIFY(QFileInfo(page.files["lyric"]).absolutePath().startsWith(m_tmp->path() + QStringLiteral("/hv-lyrics-")));
        QCOMPARE(page.folderModes["lyric"], mode_t(0700));
        QCOMPARE(page.stats["lyric"].mode, mode_t(0600));
        QCOMPARE(page.lyricText, job.lyrics);
        // The cover goes up as the release cover itself.
        QCOMPARE(page.files["cover"], f.songFolder + QStringLiteral("/封面.jpg"));

        QCOMPARE(uploadFolders(m_tmp->path()), QStringList{});
        QVERIFY(f.manager->deferredUploadFolders().isEmpty());
        // Removing the folder drops one of the two links; the song's own file must survive that.
        QVERIFY(QFileInfo::exists(job.audioPath));
        QCOMPARE(f.stored(job.id).state, QStringLiteral("处理中"));
        // Read back from the jobs file, so the binding has been saved and is not just held in
        // memory.
        QCOMPARE(f.onDisk(job.id)->artistBindingIDs->value(QStringLiteral("singer_id_list")), QStringList{QStringLiteral("7100000000100")});

        // Again on the same page: the row is found again, done slots are not attached twice.
        page.steps.clear();
        QVERIFY(!await(f.manager->uploadMaterials(job, false)).error);
        // Still the three from the first run.
        QCOMPARE(f.session->attached.size(), 3);
        QCOMPARE(page.steps, (QStringList{QStringLiteral("row"), fastFlag + QStringLiteral("false"),
                                          QStringLiteral("credits 正在绑定词曲作者和歌手"), QStringLiteral("inspect")}));
        // The cover was not attached this time, yet its detail is there: it is set before the
        // slot's status is looked at.
        QCOMPARE(f.stored(job.id).detail, QStringLiteral("正在上传封面并等待官网确认"));
    }

    void inspectGetsTheTitleUnchanged()
    {
        UploadFixture f;
        const QString title = QStringLiteral("夜\"空\" \\ 'x'\n第二行");
        FanqieUploadJob job = seeded(f, title);
        // Without a base title the upload names have to come from the title. The job is stored
        // again because seeded() saved it with one.
        job.baseTitle.reset();
        f.seed({job});
        Page page(f, job.id);
        QVERIFY(!await(f.manager->uploadMaterials(job, false)).error);
        QString call;
        // Keeps the last match, should there be several.
        for (const QString &s : f.session->scripts)
            if (s.startsWith(inspectCall))
                call = s;
        // Names from the title when there is no base title: brackets, quotes and spaces cleaned away.
        const QString names = QStringLiteral("{\"audio\":\"夜空x第二行.mp3\",\"cover\":\"封面.jpg\",\"lyric\":\"夜空x第二行.txt\"}");
        QVERIFY2(call.startsWith(inspectCall + QStringLiteral("2, ") + names + QStringLiteral(", ")), qPrintable(call));
        QVERIFY(call.endsWith(QStringLiteral("[0])")));
        // Cuts out the JSON array: 3 characters for the row "2, ", 2 for the ", " after the names,
        // and 4 off the end for "[0])". What remains is the title as a one-element array.
        const QString array = call.mid(inspectCall.size() + 3 + names.size() + 2).chopped(4);
        // Parsed back instead of compared as text, so the check does not depend on how the quotes
        // and the line break were escaped.
        QCOMPARE(QJsonDocument::fromJson(array.toUtf8()).array().at(0).toString(), title);
    }

    void stableFailuresRemoveBothFolders_data()
    {
        QTest::addColumn<QString>("failAt");
        QTest::addColumn<QString>("inspectAnswer");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("attached");
        // All three attachments succeed and only the final inspection refuses; its answer is
        // appended to the error.
        QTest::newRow("page not ready after all three") << "" << "waiting-for-platform-upload"
                                                        << "网页未确认音频、歌词和封面均完成上传：waiting-for-platform-upload" << 3;
        // The session counts an attachment before it fails, so this is the audio plus the failed
        // lyric.
        QTest::newRow("lyric attachment fails") << "lyric" << "ready" << "找不到该歌曲的lyric上传区域：测试" << 2;
        QTest::newRow("audio attachment fails") << "audio" << "ready" << "找不到该歌曲的audio上传区域：测试" << 1;
    }

    void stableFailuresRemoveBothFolders()
    {
        QFETCH(QString, failAt);
        QFETCH(QString, inspectAnswer);
        QFETCH(QString, error);
        QFETCH(int, attached);
        UploadFixture f;
        const FanqieUploadJob job = seeded(f);
        Page page(f, job.id);
        page.failAt = failAt;
        page.inspectAnswer = inspectAnswer;
        const auto outcome = await(f.manager->uploadMaterials(job, false));
        QCOMPARE(errorOf(outcome.error), error);
        QCOMPARE(f.session->attached.size(), attached);
        QCOMPARE(uploadFolders(m_tmp->path()), QStringList{});
        QVERIFY(f.manager->deferredUploadFolders().isEmpty());
        // The failure leaves the state as it was during the upload; uploadMaterials reports the
        // error and does not settle the job itself.
        QCOMPARE(f.stored(job.id).state, QStringLiteral("处理中"));
    }

    void failuresBeforeTheFoldersCreateNone()
    {
        UploadFixture f;
        FanqieUploadJob job = seeded(f);
        job.originalCoverPath = f.songFolder + QStringLiteral("/gone.png");
        f.seed({job});
        Page page(f, job.id);
        // Fast mode on purpose: it would leave any folder it had made on disk and in the deferred
        // list, so two empty lists prove that none was made.
        const auto outcome = await(f.manager->uploadMaterials(job, true));
        QCOMPARE(errorOf(outcome.error), QStringLiteral("本首选定封面已不存在"));
        QCOMPARE(uploadFolders(m_tmp->path()), QStringList{});
        QVERIFY(f.manager->deferredUploadFolders().isEmpty());
        QVERIFY(f.session->attached.isEmpty());
    }

    void fastUploadsKeepTheirFoldersListed_data()
    {
        QTest::addColumn<QString>("failAt");
        QTest::newRow("success") << "";
        // Both folders must be listed here too, so the lyric folder has to be on record before its
        // attachment is tried.
        QTest::newRow("lyric attachment fails") << "lyric";
    }

    void fastUploadsKeepTheirFoldersListed()
    {
        QFETCH(QString, failAt);
        UploadFixture f;
        const FanqieUploadJob job = seeded(f);
        Page page(f, job.id);
        page.failAt = failAt;
        const auto outcome = await(f.manager->uploadMaterials(job, true));
        QCOMPARE(bool(outcome.error), !failAt.isEmpty());
        // Index 1 because finding the row comes first.
        QCOMPARE(page.steps.at(1), fastFlag + QStringLiteral("true"));
        QVERIFY(!page.steps.contains(QStringLiteral("inspect")));
        for (const QString &line : f.session->attached)
            QVERIFY(line.endsWith(u" fast"));
        const QStringList left = uploadFolders(m_tmp->path());
        QCOMPARE(left.size(), 2);
        QStringList listed;
        // The manager lists the folders in the order they were made, audio before lyrics, and the
        // check below relies on that.
        for (const QString &folder : f.manager->deferredUploadFolders()) {
            listed << QFileInfo(folder).fileName();
            QCOMPARE(statOf(folder).mode, mode_t(0700));
        }
        QCOMPARE(listed.size(), 2);
        QVERIFY(listed.first().startsWith(u"hv-audio-") && listed.last().startsWith(u"hv-lyrics-"));
        listed.sort();
        QCOMPARE(listed, left);
        // The folder names carry an upper-case UUID.
        QVERIFY(QUuid::fromString(listed.first().mid(9)).isNull() == false);
        QCOMPARE(listed.first().mid(9), listed.first().mid(9).toUpper());
    }

    void anotherVolumeGetsAPrivateCopy()
    {
        // A hard link cannot cross file systems: the temporary directory on another one forces the copy.
        UploadFixture f;
        const FanqieUploadJob job = seeded(f);
        // Usually a memory file system on Linux, and so a different device from the song folder.
        QTemporaryDir other(QStringLiteral("/dev/shm/hv-materials-XXXXXX"));
        struct stat a{}, b{};
        // Compares device numbers, since two paths may still share one file system; in that case a
        // link would succeed and the copy would not be tested, so the test is skipped.
        if (!other.isValid() || ::stat(QFile::encodeName(other.path()).constData(), &b) != 0
            || ::stat(QFile::encodeName(f.songFolder).constData(), &a) != 0 || a.st_dev == b.st_dev)
            QSKIP("no second file system for the temporary directory");
        // Replaces the directory set in init(), so the leftovers are looked for in this one below.
        qputenv("TMPDIR", other.path().toUtf8());
        Page page(f, job.id);
        const auto outcome = await(f.manager->uploadMaterials(job, false));
        QVERIFY2(!outcome.error, qPrintable(errorOf(outcome.error)));
        QCOMPARE(f.session->attached.size(), 3);
        QVERIFY(page.stats["audio"].inode != statOf(job.audioPath).inode);
        // The copy gets its own private mode, whereas a hard link shares the mode of the song's
        // file.
        QCOMPARE(page.stats["audio"].mode, mode_t(0600));
        QCOMPARE(uploadFolders(other.path()), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestSongMaterials)
#include "tst_songmaterials.moc"
