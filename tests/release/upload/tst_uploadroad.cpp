// Real songs on the release road in headless Chromium against the creator-site stand-in: a fast batch
// of three fills one window and goes on to the signed contract; Chromium killed mid-batch restarts the
// batch in a new Chromium; a single song waits staged; the Chrome button after Chromium was killed.

#include "CreatorSiteStandin.h"
#include "TestSupport.h"
#include "base/Settings.h"
#include "release/browser/ChromeUploadSession.h"
#include "release/model/FanqieUploadManager.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QtTest>
#include <csignal>

using namespace hv;
using namespace hv::test;

namespace {

const QString account = QStringLiteral("6a1f0c2e-8b3d-4e5f-a617-28394a5b6c7d");
const QString fastDetail = QStringLiteral("快速模式：素材已交给网页，后台上传继续；词曲与歌手 ID 已绑定");
const QString stableDetail = QStringLiteral("音频、歌词与封面已由番茄网页确认；词曲本人署名、歌手 ID 绑定已回读核验");

bool alive(qint64 pid) { return QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }

} // namespace

class TestUploadRoad : public QObject
{
    Q_OBJECT

    std::unique_ptr<IsolatedHome> m_home;
    std::unique_ptr<CreatorSiteStandin> m_site;
    std::shared_ptr<ChromeUploadSession> m_chrome;
    std::unique_ptr<FanqieUploadManager> m_manager;
    QSet<qint64> m_pids;

    void track()
    {
        if (m_chrome && m_chrome->processID())
            m_pids.insert(*m_chrome->processID());
    }

    void killChromium()
    {
        track();
        for (qint64 pid : std::as_const(m_pids))
            if (alive(pid))
                ::kill(pid_t(pid), SIGKILL);
        QDeadlineTimer gone(10000);
        for (qint64 pid : std::as_const(m_pids))
            while (alive(pid) && !gone.hasExpired())
                QTest::qWait(50);
    }

    FanqieUploadJobList seed(const QStringList &titles)
    {
        FanqieUploadJobList jobs;
        QImage cover(1440, 1440, QImage::Format_RGB32);
        for (const QString &title : titles) {
            const QString folder = m_home->path() + QStringLiteral("/songs/") + title;
            // Each song its own audio: the preflight refuses the same audio twice in an account.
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
            j.musicianID = QStringLiteral("7100000000100");
            jobs.append(j);
        }
        const_cast<FanqieJobStore &>(m_manager->jobStore()).reset(jobs);
        m_manager->persist();
        return jobs;
    }

    const FanqieUploadJob &stored(const QString &id) const { return *m_manager->jobStore().find(id); }

    int nextPresses() const
    {
        int n = 0;
        for (const QJsonValue &e : m_site->events(QStringLiteral("press")))
            n += e[QStringLiteral("button")].toString() == u"next" ? 1 : 0;
        return n;
    }

    void checkRow(int row, const FanqieUploadJob &job)
    {
        const QJsonObject files = m_site->row(row)[QStringLiteral("files")].toObject();
        QCOMPARE(files[QStringLiteral("audio")][QStringLiteral("name")].toString(), job.title + QStringLiteral(".mp3"));
        QCOMPARE(qint64(files[QStringLiteral("audio")][QStringLiteral("size")].toInt()), QFileInfo(job.audioPath).size());
        QCOMPARE(files[QStringLiteral("lyric")][QStringLiteral("name")].toString(), job.title + QStringLiteral(".txt"));
        QCOMPARE(qint64(files[QStringLiteral("lyric")][QStringLiteral("size")].toInt()), job.lyrics.toUtf8().size());
        QCOMPARE(files[QStringLiteral("cover")][QStringLiteral("name")].toString(), QStringLiteral("封面.jpg"));
    }

private slots:
    void init()
    {
        m_home = std::make_unique<IsolatedHome>();
        m_site = std::make_unique<CreatorSiteStandin>();
        m_site->setScenario({{QStringLiteral("esign"), false}});
        Settings settings;
        settings.setString(QStringLiteral("fanqieSiteHost"), QStringLiteral("fanqie.test"));
        settings.setString(QStringLiteral("fanqieSiteScheme"), QStringLiteral("http"));
        settings.setInteger(QStringLiteral("fanqieSitePort"), m_site->port());
        settings.setString(QStringLiteral("esignHost"), QStringLiteral("esign.test"));
        settings.setString(QStringLiteral("chromiumPath"), QStringLiteral(HV_TEST_SOURCE_DIR "/../scripts/chromium-wrapper"));
        settings.sync();
        FanqieUploadManager::Factories factories;
        factories.chromeSession = [this](const QString &id) {
            m_chrome = std::make_shared<ChromeUploadSession>(id);
            return m_chrome;
        };
        m_manager = std::make_unique<FanqieUploadManager>(factories);
        m_manager->setSelectedAccountID(account);
        m_manager->setSelectedMusicianID(QStringLiteral("7100000000100"));
        m_manager->setArtist(QStringLiteral("林晚星"));
        m_manager->setMusicianCandidates({FanqieMusician{QStringLiteral("7100000000100"), QStringLiteral("林晚星"), {}, {}}});
    }

    void cleanup()
    {
        track();
        if (m_chrome)
            await(m_chrome->closeBrowser(), 10000);
        killChromium();
        m_manager.reset();
        m_chrome.reset();
        m_pids.clear();
        m_site.reset();
        m_home.reset();
    }

    void threeFastSongsFillOneWindowAndAreSigned()
    {
        const FanqieUploadJobList jobs = seed({QStringLiteral("夜空"), QStringLiteral("晚风"), QStringLiteral("星河")});
        QVERIFY(m_manager->fastReleaseMode());
        QStringList progress;
        connect(m_manager.get(), &FanqieUploadManager::batchProgressChanged, this, [&] { progress << m_manager->batchProgress(); });
        // What the jobs file says at the moment the site records the Next press.
        FanqieUploadJobList atPress;
        connect(m_site.get(), &CreatorSiteStandin::eventReceived, this, [&](const QJsonObject &e) {
            if (e[QStringLiteral("type")].toString() == u"press" && e[QStringLiteral("button")].toString() == u"next")
                atPress = readFanqieUploadJobsFile(FanqieUploadManager::jobsURL()).value_or(FanqieUploadJobList{});
        });
        m_manager->startBatchUpload(std::nullopt, std::nullopt);
        QVERIFY2(m_manager->isWorking(), qPrintable(m_manager->message()));
        QTRY_VERIFY_WITH_TIMEOUT(!m_manager->isWorking(), 240000);
        track();

        QCOMPARE(progress.join(u'|'), (QStringList{QStringLiteral("正在准备 0/3"), QStringLiteral("正在上传 1/3：夜空"), QStringLiteral("正在上传 2/3：晚风"),
                                        QStringLiteral("正在上传 3/3：星河"), QStringLiteral("3 首素材上传完成，正在进入授权步骤"),
                                        QStringLiteral("本批发行完成 · 官网合同已开始生成"), QStringLiteral("3 首发行完成 · 官网合同已开始生成")})
                                       .join(u'|'));
        QCOMPARE(atPress.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(atPress.at(i).materialSubmissionStarted, true);
            QCOMPARE(atPress.at(i).state, QStringLiteral("待网页提交"));
            QCOMPARE(atPress.at(i).detail, i < 2 ? fastDetail : stableDetail);
        }
        QCOMPARE(nextPresses(), 1);
        for (int i = 0; i < 3; ++i)
            checkRow(i, jobs.at(i));
        for (const FanqieUploadJob &j : jobs)
            QCOMPARE(stored(j.id).state, QStringLiteral("已提交"));
        QCOMPARE(m_site->events(QStringLiteral("sign")).size(), 1);
        // A fully released batch removes the folders its fast songs kept.
        QVERIFY(m_manager->deferredUploadFolders().isEmpty());
    }

    void chromiumKilledDuringTheSecondSongRestartsInANewChromium()
    {
        const FanqieUploadJobList jobs = seed({QStringLiteral("夜空"), QStringLiteral("晚风"), QStringLiteral("星河")});
        bool killed = false;
        FanqieUploadJobList afterFailure;
        connect(m_manager.get(), &FanqieUploadManager::batchProgressChanged, this, [&] {
            const QString now = m_manager->batchProgress();
            if (!killed && now.startsWith(QStringLiteral("正在上传 2/3"))) {
                killed = true;
                killChromium();
            }
            if (now == u"已上传 1/3 首，遇到问题")
                afterFailure = m_manager->jobs();
        });
        m_manager->startBatchUpload(std::nullopt, std::nullopt);
        QVERIFY2(m_manager->isWorking(), qPrintable(m_manager->message()));
        QTRY_VERIFY_WITH_TIMEOUT(!afterFailure.isEmpty(), 120000);
        const QSet<qint64> first = m_pids;
        for (const FanqieUploadJob &j : std::as_const(afterFailure)) {
            QCOMPARE(j.state, QStringLiteral("待重试"));
            QCOMPARE(j.detail, QStringLiteral("浏览器关闭或刷新中断了本批，尚未进入合同提交；点击重试会打开独立上传页，其他新批次不受影响"));
            QVERIFY(!j.releaseMark);
        }
        QCOMPARE(m_manager->uploadRetryCounts().value(FanqieUploadManager::batchKey({QStringLiteral("job-夜空"), QStringLiteral("job-晚风"), QStringLiteral("job-星河")})), 1);

        // The restart opens a new Chromium and carries the batch to the end.
        QTRY_VERIFY_WITH_TIMEOUT(!m_manager->isWorking(), 240000);
        track();
        QVERIFY(m_pids.size() > first.size());
        for (const FanqieUploadJob &j : jobs)
            QCOMPARE(stored(j.id).state, QStringLiteral("已提交"));
        QCOMPARE(m_site->events(QStringLiteral("sign")).size(), 1);
    }

    void aSingleSongWaitsStagedWithoutAutomaticSubmission()
    {
        const FanqieUploadJobList jobs = seed({QStringLiteral("夜空")});
        QVERIFY(!m_manager->automaticSubmit());
        m_manager->upload(jobs.first());
        QVERIFY(m_manager->isWorking());
        QTRY_VERIFY_WITH_TIMEOUT(!m_manager->isWorking(), 180000);
        track();
        QCOMPARE(stored(jobs.first().id).state, QStringLiteral("待网页提交"));
        QCOMPARE(m_manager->message(), QStringLiteral("《夜空》版本 1 素材已上传到番茄网页"));
        checkRow(0, jobs.first());
        QCOMPARE(nextPresses(), 0);
        QVERIFY(!stored(jobs.first().id).uploadBatchID);
    }

    void theChromeButtonLaunchesAgainAfterChromiumWasKilled()
    {
        // The musician collection the button starts writes its own texts afterwards: keep them all.
        const QString connected = QStringLiteral("已连接当前账号专属 Chrome，正在检查已保存的登录状态。");
        QStringList messages;
        connect(m_manager.get(), &FanqieUploadManager::messageChanged, this, [&] { messages << m_manager->message(); });
        m_manager->openUploadPageInChrome();
        QTRY_VERIFY_WITH_TIMEOUT(messages.contains(connected), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_manager->isWorking(), 60000);
        track();
        const QSet<qint64> first = m_pids;
        QVERIFY(!first.isEmpty());
        killChromium();
        messages.clear();
        m_manager->setChromeConnected(false);
        m_manager->openUploadPageInChrome();
        QTRY_VERIFY_WITH_TIMEOUT(messages.contains(connected), 60000);
        track();
        QVERIFY(m_pids.size() > first.size());
        QVERIFY(m_manager->chromeConnected());
        QTRY_VERIFY_WITH_TIMEOUT(!m_manager->isWorking(), 60000);
    }
};

QTEST_GUILESS_MAIN(TestUploadRoad)
#include "tst_uploadroad.moc"
