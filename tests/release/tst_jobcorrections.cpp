/*
 * Covers the corrections a user makes to single jobs: lyrics, cover, cancelling, resetting after a
 * draft check and changing the musician. Cases write accounts and jobs to disk, start a manager on
 * them and then compare the jobs it holds. The calls receive a copy of a job that may be out of
 * date, so what is allowed has to be decided on the stored job, for the file panel only after it
 * has closed. The panel is replaced by a function that can change things while it is "open".
 */
#include "ReleaseFixture.h"
#include "TestClock.h"

#include <QtTest>

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

class TestJobCorrections : public QObject
{
    Q_OBJECT
    std::unique_ptr<ReleaseFixture> fx;
    // Works on the files of the fixture, so it is destroyed before the fixture.
    std::unique_ptr<FanqieUploadManager> m;
    std::optional<QString> chosen;
    std::function<void()> whilePanelOpen;
    QStringList panels;

    // Stores the files first, because the manager is given nothing but the panel function and
    // finds its jobs on disk. The panel function reads chosen and whilePanelOpen when it is
    // called, so a case can change both after the start.
    void startWith(const FanqieUploadJobList &jobs)
    {
        fx->storeAccounts({account(u"A"_s)});
        fx->storeJobs(jobs);
        FanqieUploadManager::Factories f;
        f.openFile = [this](const QString &title, const QStringList &) {
            panels << title;
            if (whilePanelOpen)
                whilePanelOpen();
            return chosen;
        };
        m = std::make_unique<FanqieUploadManager>(f);
    }
    // Looks the job up by id, since the copy passed in does not follow changes. The job has to
    // exist: the result of find is dereferenced unchecked.
    const FanqieUploadJob &stored(const FanqieUploadJob &j) { return *m->jobStore().find(j.id); }

private slots:
    void init() { fx = std::make_unique<ReleaseFixture>(); }
    void cleanup()
    {
        m.reset();
        fx.reset();
        chosen.reset();
        whilePanelOpen = nullptr;
        panels.clear();
    }

    void lyricsFromAFile()
    {
        const FanqieUploadJob waiting = releaseJob(u"A"_s, u"w"_s, 0, u"等待授权"_s);
        const FanqieUploadJob failed = releaseJob(u"A"_s, u"f"_s, 0, u"资料不全"_s);
        startWith({waiting, failed});
        const QString file = fx->home.path() + u"/词.txt"_s;

        writeFile(file, "\n  \n");
        chosen = file;
        m->chooseLyrics(failed);
        QCOMPARE(stored(failed).lyrics, u"歌词"_s); // blank file: nothing changes
        QCOMPARE(panels.first(), u"选择《晴天》的歌词 TXT"_s);

        writeFile(file, " 新词\n");
        // A job waiting for authorization takes the new lyrics but keeps its state; only the one
        // with incomplete material goes back to waiting for upload.
        m->chooseLyrics(waiting);
        QCOMPARE(stored(waiting).lyrics, u" 新词\n"_s);
        QCOMPARE(stored(waiting).state, u"等待授权"_s);
        m->chooseLyrics(failed);
        QCOMPARE(stored(failed).state, u"待上传"_s);
        QCOMPARE(stored(failed).detail, u"歌词已补齐，等待上传"_s);
        // Reads the file directly after the call, so the correction has to be on disk by then.
        // Index 1 is the failed job, second in the list given to startWith.
        QCOMPARE(readFanqieUploadJobsFile(fx->jobsFile())->at(1).lyrics, u" 新词\n"_s);

        // A batch that starts while the panel is open keeps its lyrics.
        writeFile(file, "再改\n");
        // Runs inside the panel function, before the path is returned, so a check made only before
        // opening the panel would miss it.
        whilePanelOpen = [this] { m->setIsWorking(true); };
        m->chooseLyrics(failed);
        QCOMPARE(stored(failed).lyrics, u" 新词\n"_s);
    }

    void coverIsCheckedOnTheStoredJobAfterThePanel()
    {
        const FanqieUploadJob job = releaseJob(u"A"_s, u"c"_s, 0, u"预检通过"_s);
        startWith({job});
        chosen = u"/pictures/封面.png"_s;
        // The works page moved the job on while the panel was open.
        whilePanelOpen = [this, job] { m->update(job.id, u"已上架"_s, u"官网已上架"_s); };
        // The copy passed in still has the earlier state, while the stored job is already on the
        // shelf; no cover may be recorded.
        m->chooseSongCover(job);
        QVERIFY(!stored(job).originalCoverPath);
        whilePanelOpen = nullptr;

        const FanqieUploadJob other = releaseJob(u"A"_s, u"d"_s, 0, u"预检通过"_s);
        // The old manager goes before startWith replaces the job file, so it is not alive while
        // the new jobs are written.
        m.reset();
        startWith({other});
        m->chooseSongCover(other);
        QCOMPARE(stored(other).originalCoverPath, u"/pictures/封面.png"_s);
        QCOMPARE(stored(other).state, u"待上传"_s);
        QCOMPARE(stored(other).detail, u"已选择本首封面，等待重新预检"_s);
    }

    void cancelAndResetGuardOnTheStoredJob_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("retry") << "待重试" << true;
        QTest::newRow("awaiting authorization") << "等待授权" << false;
        QTest::newRow("submitted") << "已提交" << false;
    }
    void cancelAndResetGuardOnTheStoredJob()
    {
        QFETCH(QString, state);
        QFETCH(bool, cancelled);
        const FanqieUploadJob job = releaseJob(u"A"_s, u"r"_s, 0, state);
        startWith({job});
        // The copy claims the same state in each row, so only the stored state can explain the
        // different results.
        FanqieUploadJob staleRow = job;
        staleRow.state = u"待上传"_s; // the row the page shows may be older than the stored job
        m->cancelUnstartedRelease(staleRow);
        QCOMPARE(stored(job).state, cancelled ? u"已取消"_s : state);
        if (cancelled)
            QCOMPARE(stored(job).detail, u"用户取消未开始的发行；保留发行记录"_s);
    }

    // Status stamps come from the app's clock, as every other time does.
    void statusStampsUseTheAppsClock()
    {
        TestClock clock;
        // A fixed time far from the test's real one, so a stamp taken from the system clock could
        // not match.
        const QDateTime shown(QDate(2031, 5, 6), QTime(7, 8, 9), Qt::UTC);
        clock.setNow(shown);
        const FanqieUploadJob job = releaseJob(u"A"_s, u"song"_s, 0);
        startWith({job});
        m->update(job.id, u"等待授权"_s, u"已提交素材"_s);
        m->update(job.id, u"已提交"_s, u"已提交"_s);
        const FanqieUploadJob &stamped = *m->jobStore().find(job.id);
        QCOMPARE(stamped.submittedAt, std::optional(shown));
        QCOMPARE(stamped.releaseMarkedAt, std::optional(shown));
        m.reset(); // before the clock goes
    }

    void draftResetAndMusician()
    {
        FanqieUploadJob checked = releaseJob(u"A"_s, u"k"_s, 0, u"待核对"_s);
        FanqieUploadJob bound = releaseJob(u"A"_s, u"b"_s, 0, u"待核对"_s);
        // A job already tied to a work id keeps its state in the draft check; the otherwise equal
        // one without it is reset.
        bound.officialWorkID = u"7000000000001"_s;
        FanqieUploadJob profiled = releaseJob(u"A"_s, u"p"_s, 0, u"预检通过"_s);
        // Filled in along with the musician id so that clearing them can be seen.
        profiled.releaseProfile = FanqieMusicProfile{};
        profiled.musicianID = u"1234567890"_s;
        startWith({checked, bound, profiled});
        m->resetAfterDraftCheck(checked);
        m->resetAfterDraftCheck(bound);
        QCOMPARE(stored(checked).state, u"待上传"_s);
        QCOMPARE(stored(bound).state, u"待核对"_s);

        // Has to come first, as assignCurrentMusician takes the name set here. The old id and
        // profile are cleared with it; kept, they would pair the new name with the previous
        // musician's data.
        m->setArtist(u"新歌手"_s);
        m->assignCurrentMusician(profiled);
        QCOMPARE(stored(profiled).musicianName, u"新歌手"_s);
        QVERIFY(!stored(profiled).musicianID);
        QVERIFY(!stored(profiled).releaseProfile);
        QCOMPARE(stored(profiled).detail, u"已更新发行身份，等待重新预检"_s);
    }
};

QTEST_GUILESS_MAIN(TestJobCorrections)
#include "tst_jobcorrections.moc"
