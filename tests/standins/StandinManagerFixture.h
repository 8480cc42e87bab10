#pragma once

// A release manager in an isolated home whose account releases on the creator-site stand-in through
// its own real Chromium (the wrapper script maps the test hosts to this machine). Every browser the
// manager starts is remembered by pid, so a test can kill it mid-step and the fixture ends the rest.

#include "CreatorSiteStandin.h"
#include "TestSupport.h"
#include "base/Settings.h"
#include "release/browser/ChromeUploadSession.h"
#include "release/model/FanqieUploadManager.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QtTest>
#include <csignal>
#include <memory>

namespace hv::test {

class StandinManagerFixture
{
public:
    static inline const QString account = QStringLiteral("6a1f0c2e-8b3d-4e5f-a617-28394a5b6c7d");
    static inline const QString musician = QStringLiteral("7100000000100");

    // The site settings and the wrapper; the manager comes with start(), after a test stored what its
    // start-up should load (accounts, jobs).
    StandinManagerFixture()
    {
        Settings settings;
        settings.setString(QStringLiteral("fanqieSiteHost"), QString::fromLatin1(CreatorSiteStandin::siteHost));
        settings.setString(QStringLiteral("fanqieSiteScheme"), QStringLiteral("http"));
        settings.setInteger(QStringLiteral("fanqieSitePort"), site.port());
        settings.setString(QStringLiteral("esignHost"), QString::fromLatin1(CreatorSiteStandin::esignHost));
        settings.setString(QStringLiteral("chromiumPath"), QStringLiteral(HV_TEST_SOURCE_DIR "/../scripts/chromium-wrapper"));
        settings.sync();
    }
    ~StandinManagerFixture()
    {
        endChromium();
        manager.reset();
    }

    // Makes the manager over the account's real Chromium session, with the musician the material
    // preflight asks for. Other factories (a web view) may be handed in.
    FanqieUploadManager &start(FanqieUploadManager::Factories factories = {})
    {
        factories.chromeSession = [this](const QString &id) {
            track();
            chrome = std::make_shared<ChromeUploadSession>(id);
            return chrome;
        };
        manager = std::make_unique<FanqieUploadManager>(factories);
        manager->setSelectedAccountID(account);
        manager->setSelectedMusicianID(musician);
        manager->setArtist(QStringLiteral("林晚星"));
        manager->setMusicianCandidates({FanqieMusician{musician, QStringLiteral("林晚星"), {}, {}}});
        return *manager;
    }

    // Jobs ready for upload, one song folder each with its own audio (the preflight refuses the same
    // audio twice in an account) and a square cover.
    FanqieUploadJobList songs(const QStringList &titles) const
    {
        FanqieUploadJobList jobs;
        QImage cover(1440, 1440, QImage::Format_RGB32);
        for (const QString &title : titles) {
            const QString folder = home.path() + QStringLiteral("/songs/") + title;
            const QString audio = makeAudio(folder, title + QStringLiteral(".mp3"), QStringLiteral("mp3"), 1.0 + 0.25 * double(jobs.size()));
            cover.fill(QColor::fromHsv(int(jobs.size()) * 90, 200, 200));
            cover.save(folder + QStringLiteral("/封面.jpg"), "JPEG");
            FanqieUploadJob j;
            j.id = QStringLiteral("job-") + title;
            j.recordID = QStringLiteral("rec-") + title;
            j.title = title;
            j.audioPath = audio;
            j.lyrics = title + QStringLiteral("的歌词\n第二行");
            j.state = QStringLiteral("预检通过");
            j.detail = QStringLiteral("等待上传");
            j.accountID = account;
            j.musicianID = musician;
            jobs.append(j);
        }
        return jobs;
    }

    // The store has no public writer: jobs are put in place as a load would.
    void seed(const FanqieUploadJobList &jobs)
    {
        const_cast<FanqieJobStore &>(manager->jobStore()).reset(jobs);
        manager->persist();
    }
    const FanqieUploadJob &stored(const QString &id) const { return *manager->jobStore().find(id); }

    // The site's row holds the job's three files under the names the uploader gives them.
    void checkRow(int row, const FanqieUploadJob &job) const
    {
        const QJsonObject files = site.row(row)[QStringLiteral("files")].toObject();
        QCOMPARE(files[QStringLiteral("audio")][QStringLiteral("name")].toString(), job.title + QStringLiteral(".mp3"));
        QCOMPARE(qint64(files[QStringLiteral("audio")][QStringLiteral("size")].toInt()), QFileInfo(job.audioPath).size());
        QCOMPARE(files[QStringLiteral("lyric")][QStringLiteral("name")].toString(), job.title + QStringLiteral(".txt"));
        QCOMPARE(qint64(files[QStringLiteral("lyric")][QStringLiteral("size")].toInt()), job.lyrics.toUtf8().size());
        QCOMPARE(files[QStringLiteral("cover")][QStringLiteral("name")].toString(), QStringLiteral("封面.jpg"));
    }
    // Presses of the upload form's Next button the site received.
    int nextPresses() const
    {
        int n = 0;
        for (const QJsonValue &e : site.events(QStringLiteral("press")))
            n += e[QStringLiteral("button")].toString() == u"next" ? 1 : 0;
        return n;
    }

    // Call after a step that may have launched a browser.
    void track()
    {
        if (chrome && chrome->processID())
            pids.insert(*chrome->processID());
    }
    static bool alive(qint64 pid) { return QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }

    // As the user quitting it hard: every browser started so far is killed and gone on return.
    void killChromium()
    {
        track();
        for (qint64 pid : std::as_const(pids))
            if (alive(pid))
                ::kill(pid_t(pid), SIGKILL);
        waitGone(10000);
    }

    // Browser.close first, so the profile is written out; then by pid whatever is left.
    void endChromium()
    {
        track();
        if (chrome)
            await(chrome->closeBrowser(), 10000);
        waitGone(5000);
        killChromium();
    }

    IsolatedHome home;
    CreatorSiteStandin site;
    std::shared_ptr<ChromeUploadSession> chrome;
    std::unique_ptr<FanqieUploadManager> manager;
    QSet<qint64> pids;

private:
    void waitGone(int ms) const
    {
        (void)QTest::qWaitFor([&] { return std::none_of(pids.cbegin(), pids.cend(), alive); }, ms);
    }
};

} // namespace hv::test
