#pragma once

// A release manager in an isolated home, with a scripted browser and a scripted song upload, and the
// site at fanqie.test. Jobs are seeded straight into its store and file.

#include "PageHandlerSession.h"
#include "TestClock.h"
#include "TestSupport.h"
#include "base/Clock.h"
#include "base/Settings.h"
#include "release/model/FanqieUploadManager.h"

#include <QDir>
#include <QImage>

namespace hv::test {

class UploadFixture
{
public:
    static inline const QString account = QStringLiteral("6a1f0c2e-8b3d-4e5f-a617-28394a5b6c7d");
    static inline const QString musician = QStringLiteral("7100000000100");
    static inline const QString uploadPage = QStringLiteral("https://www.fanqie.test/creator/music/finished/ugc/uploadProduct");

    // The page the scripted browser shows: by default a ready upload page that answers every
    // other script with null; tests answer the calls they care about first.
    std::function<std::optional<QJsonValue>(const QString &)> page;
    // The song upload: records each call; tests add their own effects.
    QList<QPair<QString, bool>> uploads;
    std::function<void(const FanqieUploadJob &, bool)> onUpload;
    // Where the scheduler hands a run to be continued; unset: the manager's own continuation.
    std::function<void(const DailyMusicRun &, bool automatic)> onContinue;

    UploadFixture()
    {
        Settings settings;
        settings.setString(QStringLiteral("fanqieSiteHost"), QStringLiteral("fanqie.test"));
        settings.sync();
        session = std::make_shared<PageHandlerSession>(account, [this](const QString &script) { return answer(script); });
        factories.chromeSession = [this](const QString &) { return session; };
        factories.songMaterials = [this](FanqieUploadJob job, bool fast) -> QCoro::Task<> {
            uploads.append({job.id, fast});
            if (onUpload)
                onUpload(job, fast);
            co_return;
        };
        factories.runContinuation = [this](const DailyMusicRun &run, const QList<DailyMusicPlan> &plans,
                                           const GenerationRecordList &records, const QString &folder, bool automatic) {
            if (onContinue)
                onContinue(run, automatic);
            else
                manager->continueArtistRun(run, plans, records, folder, automatic);
        };
        restart();
        songFolder = home.path() + QStringLiteral("/songs");
        QDir().mkpath(songFolder);
        QImage cover(1440, 1440, QImage::Format_RGB32);
        cover.fill(Qt::darkMagenta);
        cover.save(songFolder + QStringLiteral("/封面.jpg"), "JPEG");
    }
    ~UploadFixture()
    {
        manager.reset();
    }

    // A new manager over the stored files, as at the next start of the program.
    void restart()
    {
        manager.reset();
        manager = std::make_unique<FanqieUploadManager>(factories);
        manager->setSelectedAccountID(account);
        manager->setSelectedMusicianID(musician);
        // What the material preflight asks for: a collected musician under the name in use, real
        // audio of its own per job and a square release cover.
        manager->setArtist(QStringLiteral("林晚星"));
        manager->setMusicianCandidates({FanqieMusician{musician, QStringLiteral("林晚星"), {}, {}}});
    }

    FanqieUploadJob job(const QString &id, const QString &record, const QString &title) const
    {
        FanqieUploadJob j;
        j.id = id;
        j.recordID = record;
        j.title = title;
        j.audioPath = makeTaggedAudio(songFolder, id + QStringLiteral(".mp3"), id);
        j.lyrics = QStringLiteral("夜空的歌词");
        j.state = QStringLiteral("预检通过");
        j.detail = QStringLiteral("等待上传");
        j.accountID = account;
        j.musicianID = musician;
        return j;
    }

    void seed(const FanqieUploadJobList &jobs)
    {
        // The store has no public writer: tests put their jobs in place as a load would.
        const_cast<FanqieJobStore &>(manager->jobStore()).reset(jobs);
        manager->persist();
    }
    FanqieJobStore &store() { return const_cast<FanqieJobStore &>(manager->jobStore()); }
    const FanqieUploadJob &stored(const QString &id) const { return *manager->jobStore().find(id); }
    FanqieUploadJobList onDisk() const { return readFanqieUploadJobsFile(FanqieUploadManager::jobsURL()).value_or(FanqieUploadJobList{}); }
    std::optional<FanqieUploadJob> onDisk(const QString &id) const
    {
        for (const FanqieUploadJob &j : onDisk())
            if (j.id == id)
                return j;
        return std::nullopt;
    }

    IsolatedHome home;
    TestClock clock;
    std::shared_ptr<PageHandlerSession> session;
    FanqieUploadManager::Factories factories;
    std::unique_ptr<FanqieUploadManager> manager;
    QString songFolder;

private:
    std::optional<QJsonValue> answer(const QString &script)
    {
        if (page)
            if (std::optional<QJsonValue> v = page(script))
                return v;
        if (script == u"location.href")
            return QJsonValue(uploadPage);
        if (script.contains(QStringLiteral("点击添加歌曲")))
            return QJsonValue(true);
        return QJsonValue(QJsonValue::Null);
    }

};

} // namespace hv::test
