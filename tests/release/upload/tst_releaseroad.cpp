// The whole road of one batch in real headless Chromium against the creator-site stand-in: the
// manager's real session opens the batch's window, each song's row is prepared and bound, the batch
// goes to authorization, the contract is checked and signed once, and the jobs are booked.

#include "CreatorSiteStandin.h"
#include "TestSupport.h"
#include "base/Settings.h"
#include "release/browser/ChromeUploadSession.h"
#include "release/model/FanqieUploadManager.h"
#include "release/model/ReleaseReceiptStore.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QScopeGuard>
#include <QJsonDocument>
#include <QtTest>
#include <csignal>

using namespace hv;
using namespace hv::test;

namespace {
const QString account = QStringLiteral("6a1f0c2e-8b3d-4e5f-a617-28394a5b6c7d");
}

class TestReleaseRoad : public QObject
{
    Q_OBJECT

private slots:
    void threeSongsAreSignedOnceAndBooked_data()
    {
        QTest::addColumn<bool>("withoutLocale");
        QTest::newRow("started with a UTF-8 locale") << false;
        // As from a plain server shell, a service or cron: the account browser still gets a UTF-8 one.
        QTest::newRow("started without a locale") << true;
    }

    void threeSongsAreSignedOnceAndBooked()
    {
        QFETCH(bool, withoutLocale);
        std::optional<WithoutLocale> shell;
        if (withoutLocale)
            shell.emplace();
        IsolatedHome home;
        CreatorSiteStandin site;
        // The materials themselves are another step's; the site here takes the rows without them.
        site.setScenario({{QStringLiteral("validateRows"), false}, {QStringLiteral("esign"), false}});
        Settings settings;
        settings.setString(QStringLiteral("fanqieSiteHost"), QStringLiteral("fanqie.test"));
        settings.setString(QStringLiteral("fanqieSiteScheme"), QStringLiteral("http"));
        settings.setInteger(QStringLiteral("fanqieSitePort"), site.port());
        settings.setString(QStringLiteral("esignHost"), QStringLiteral("esign.test"));
        settings.setString(QStringLiteral("chromiumPath"), QStringLiteral(HV_TEST_SOURCE_DIR "/../scripts/chromium-wrapper"));
        settings.sync();

        std::shared_ptr<ChromeUploadSession> chrome;
        FanqieUploadManager *managerRef = nullptr;
        FanqieUploadManager::Factories factories;
        factories.chromeSession = [&](const QString &id) {
            chrome = std::make_shared<ChromeUploadSession>(id);
            return chrome;
        };
        factories.songMaterials = [&](FanqieUploadJob job, bool) -> QCoro::Task<> {
            co_await managerRef->prepareForm(job, true);
            co_await managerRef->prepareForm(job, false);
        };
        // Whatever the outcome, the browser this test started is ended: Browser.close, then by pid.
        const auto endBrowser = qScopeGuard([&] {
            if (!chrome)
                return;
            const std::optional<qint64> pid = chrome->processID();
            await(chrome->closeBrowser(), 10000);
            (void)QTest::qWaitFor([&] { return !pid || !QFile::exists(QStringLiteral("/proc/%1").arg(*pid)); }, 5000);
            if (pid && QFile::exists(QStringLiteral("/proc/%1").arg(*pid)))
                ::kill(pid_t(*pid), SIGKILL);
        });
        auto manager = std::make_unique<FanqieUploadManager>(factories);
        managerRef = manager.get();
        manager->setSelectedAccountID(account);
        manager->setSelectedMusicianID(QStringLiteral("7100000000100"));
        manager->setArtist(QStringLiteral("林晚星"));
        manager->setMusicianCandidates({FanqieMusician{QStringLiteral("7100000000100"), QStringLiteral("林晚星"), {}, {}}});

        const QString folder = home.path() + QStringLiteral("/songs");
        QImage cover(1440, 1440, QImage::Format_RGB32);
        cover.fill(Qt::darkBlue);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(cover.save(folder + QStringLiteral("/封面.jpg"), "JPEG"));
        FanqieUploadJobList jobs;
        for (const QString &title : {QStringLiteral("夜空"), QStringLiteral("晚风"), QStringLiteral("星河")}) {
            FanqieUploadJob j;
            j.id = QStringLiteral("job-") + title;
            j.recordID = QStringLiteral("rec-") + title;
            j.title = title;
            j.audioPath = makeTaggedAudio(folder, title + QStringLiteral(".mp3"), title);
            j.lyrics = QStringLiteral("歌词");
            j.state = QStringLiteral("预检通过");
            j.detail = QStringLiteral("等待上传");
            j.accountID = account;
            j.musicianID = QStringLiteral("7100000000100");
            jobs.append(j);
        }
        const_cast<FanqieJobStore &>(manager->jobStore()).reset(jobs);
        manager->persist();

        manager->startBatchUpload(std::nullopt, std::nullopt);
        QVERIFY(manager->isWorking());
        QTRY_VERIFY_WITH_TIMEOUT(!manager->isWorking(), 240000);

        QCOMPARE(manager->batchProgress(), QStringLiteral("3 首发行完成 · 官网合同已开始生成"));
        QCOMPARE(manager->message(), QStringLiteral("3 首发行完成 · 官网合同已开始生成"));
        const auto receipts = ReleaseReceiptStore::read(FanqieUploadManager::receiptsURL()).receipts;
        QHash<QString, QString> workByTitle;
        for (const QJsonValue &w : site.works())
            workByTitle.insert(w[QStringLiteral("title")].toString(), w[QStringLiteral("id")].toString());
        const FanqieUploadJobList booked = readFanqieUploadJobsFile(FanqieUploadManager::jobsURL()).value_or(FanqieUploadJobList{});
        QCOMPARE(booked.size(), 3);
        for (const FanqieUploadJob &j : booked) {
            QCOMPARE(j.state, QStringLiteral("已提交"));
            QCOMPARE(j.detail, QStringLiteral("发行完成：官网已确认签署并显示合同生成中；最终审核以官网为准"));
            QCOMPARE(receipts.value(j.id), ReleaseReceiptStore::confirmed);
            QCOMPARE(j.officialWorkID, workByTitle.value(j.title));
            QCOMPARE(j.artistBindingIDs->value(QStringLiteral("singer_id_list")), QStringList{QStringLiteral("7100000000100")});
        }
        QCOMPARE(site.events(QStringLiteral("sign")).size(), 1);
        QVERIFY(!QFileInfo::exists(home.configHome() + QStringLiteral("/chromium")));
        const auto list = await(chrome->endpointJson(QStringLiteral("/json/list")), 20000);
        QVERIFY(list.value);
        for (const QJsonValue &target : list.value->toArray())
            QVERIFY2(!target[QStringLiteral("url")].toString().contains(QStringLiteral("uploadProduct")),
                     qPrintable(target[QStringLiteral("url")].toString()));

    }
};

QTEST_GUILESS_MAIN(TestReleaseRoad)
#include "tst_releaseroad.moc"
