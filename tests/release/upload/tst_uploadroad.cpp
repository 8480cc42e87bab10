// Real songs on the release road in headless Chromium against the creator-site stand-in: a fast batch
// of three fills one window and goes on to the signed contract; a fast song whose audio the site never
// takes is left for checking; Chromium killed mid-batch restarts the
// batch in a new Chromium; the Chrome button after Chromium was killed.

#include "StandinManagerFixture.h"

#include <QTimer>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {

const QString fastDetail = QStringLiteral("快速模式：素材已交给网页，后台上传继续；词曲与歌手 ID 已绑定");
const QString stableDetail = QStringLiteral("音频、歌词与封面已由番茄网页确认；词曲本人署名、歌手 ID 绑定已回读核验");

} // namespace

class TestUploadRoad : public QObject
{
    Q_OBJECT

    std::unique_ptr<StandinManagerFixture> f;
    FanqieUploadManager *m = nullptr;

    FanqieUploadJobList seed(const QStringList &titles)
    {
        const FanqieUploadJobList jobs = f->songs(titles);
        f->seed(jobs);
        return jobs;
    }
    const FanqieUploadJob &stored(const QString &id) const { return f->stored(id); }

private slots:
    void init()
    {
        f = std::make_unique<StandinManagerFixture>();
        f->site.setScenario({{QStringLiteral("esign"), false}});
        m = &f->start();
    }

    void cleanup()
    {
        m = nullptr;
        f.reset();
    }

    void threeFastSongsFillOneWindowAndAreSigned()
    {
        const FanqieUploadJobList jobs = seed({QStringLiteral("夜空"), QStringLiteral("晚风"), QStringLiteral("星河")});
        QVERIFY(m->fastReleaseMode());
        QStringList progress;
        connect(m, &FanqieUploadManager::batchProgressChanged, this, [&] { progress << m->batchProgress(); });
        // What the jobs file says at the moment the site records the Next press.
        FanqieUploadJobList atPress;
        connect(&f->site, &CreatorSiteStandin::eventReceived, this, [&](const QJsonObject &e) {
            if (e[QStringLiteral("type")].toString() == u"press" && e[QStringLiteral("button")].toString() == u"next")
                atPress = readFanqieUploadJobsFile(FanqieUploadManager::jobsURL()).value_or(FanqieUploadJobList{});
        });
        m->startBatchUpload(std::nullopt, std::nullopt);
        QVERIFY2(m->isWorking(), qPrintable(m->message()));
        QTRY_VERIFY_WITH_TIMEOUT(!m->isWorking(), 240000);
        f->track();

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
        QCOMPARE(f->nextPresses(), 1);
        for (int i = 0; i < 3; ++i)
            f->checkRow(i, jobs.at(i));
        for (const FanqieUploadJob &j : jobs)
            QCOMPARE(stored(j.id).state, QStringLiteral("已提交"));
        QCOMPARE(f->site.events(QStringLiteral("sign")).size(), 1);
        // A fully released batch removes the folders its fast songs kept.
        QVERIFY(m->deferredUploadFolders().isEmpty());
    }

    // The fast mode still waits for the page to take each file: an audio slot that stays empty fails
    // its song's step, which is left for checking, and the batch pauses with nothing else uploaded.
    void aSlotThatNeverTakesItsFileStopsTheFastSong()
    {
        const FanqieUploadJobList jobs = seed({QStringLiteral("夜空"), QStringLiteral("晚风")});
        f->site.setScenario({{QStringLiteral("esign"), false}, {QStringLiteral("ignoresFiles"), QJsonObject{{QStringLiteral("audio"), true}}}});
        QVERIFY(m->fastReleaseMode());
        m->startBatchUpload(std::nullopt, std::nullopt);
        QVERIFY2(m->isWorking(), qPrintable(m->message()));
        QTRY_VERIFY_WITH_TIMEOUT(!m->isWorking(), 120000);
        f->track();
        const FanqieUploadJob &first = stored(jobs.at(0).id);
        QCOMPARE(first.state, QStringLiteral("待核对"));
        QVERIFY2(first.detail.startsWith(QStringLiteral("正在上传歌曲音频失败；本批已暂停，请核对网页草稿后继续：")), qPrintable(first.detail));
        QVERIFY2(first.detail.endsWith(QStringLiteral(" 交给网页后 20 秒内上传槽仍为空，请在网页检查")), qPrintable(first.detail));
        QCOMPARE(stored(jobs.at(1).id).state, QStringLiteral("预检通过"));
        QVERIFY(!f->site.events(QStringLiteral("file-ignored")).isEmpty());
        QVERIFY(f->site.events(QStringLiteral("file")).isEmpty());
        QCOMPARE(f->nextPresses(), 0);
    }

    void chromiumKilledDuringTheSecondSongRestartsInANewChromium()
    {
        const FanqieUploadJobList jobs = seed({QStringLiteral("夜空"), QStringLiteral("晚风"), QStringLiteral("星河")});
        bool killed = false;
        FanqieUploadJobList afterFailure;
        connect(m, &FanqieUploadManager::batchProgressChanged, this, [&] {
            const QString now = m->batchProgress();
            if (!killed && now.startsWith(QStringLiteral("正在上传 2/3"))) {
                killed = true;
                f->killChromium();
            }
            if (now == u"已上传 1/3 首，遇到问题")
                afterFailure = m->jobs();
        });
        m->startBatchUpload(std::nullopt, std::nullopt);
        QVERIFY2(m->isWorking(), qPrintable(m->message()));
        QTRY_VERIFY_WITH_TIMEOUT(!afterFailure.isEmpty(), 120000);
        const QSet<qint64> first = f->pids;
        for (const FanqieUploadJob &j : std::as_const(afterFailure)) {
            QCOMPARE(j.state, QStringLiteral("待重试"));
            QCOMPARE(j.detail, QStringLiteral("浏览器关闭或刷新中断了本批，尚未进入合同提交；点击重试会打开独立上传页，其他新批次不受影响"));
            QVERIFY(!j.releaseMark);
        }
        QCOMPARE(m->uploadRetryCounts().value(FanqieUploadManager::batchKey({QStringLiteral("job-夜空"), QStringLiteral("job-晚风"), QStringLiteral("job-星河")})), 1);

        // The restart opens a new Chromium and carries the batch to the end.
        QTRY_VERIFY_WITH_TIMEOUT(!m->isWorking(), 240000);
        f->track();
        QVERIFY(f->pids.size() > first.size());
        for (const FanqieUploadJob &j : jobs)
            QCOMPARE(stored(j.id).state, QStringLiteral("已提交"));
        QCOMPARE(f->site.events(QStringLiteral("sign")).size(), 1);
    }

    // The program and its Chromium end the moment the site has made the batch (both works 待授权),
    // before its answer reached anyone. At the next start the jobs say the site may hold them, and
    // 发行预检 with 一键开始批量上传 finds the works on the works list, shows them and sends nothing again.
    void aBatchCutAtTheSitesConfirmIsFoundAndNeverSentAgain()
    {
        const FanqieUploadJobList jobs = seed({QStringLiteral("夜空"), QStringLiteral("晚风")});
        bool cut = false;
        connect(&f->site, &CreatorSiteStandin::batchMade, this, [&] {
            if (cut)
                return;
            cut = true;
            m = nullptr;
            f->manager.reset(); // the program is gone at once: nothing of it sees the answer
            QTimer::singleShot(0, this, [this] { f->killChromium(); });
        });
        m->startBatchUpload(std::nullopt, std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(cut && !f->manager, 240000);
        f->killChromium();
        QCOMPARE(f->site.batches().size(), 1);
        const int files = f->site.events(QStringLiteral("file")).size();
        QCOMPARE(files, 6);

        m = &f->start();
        for (const FanqieUploadJob &j : jobs) {
            QCOMPARE(stored(j.id).state, QStringLiteral("待核对"));
            QVERIFY(stored(j.id).detail.contains(QStringLiteral("官网可能已有本曲作品")));
        }
        m->runPreflight(std::nullopt, std::nullopt);
        m->startBatchUpload(std::nullopt, std::nullopt);
        QVERIFY2(m->isWorking(), qPrintable(m->message()));
        QTRY_VERIFY_WITH_TIMEOUT(!m->isWorking(), 120000);
        f->track();
        QCOMPARE(m->message(), QStringLiteral("番茄作品列表已有本批 2 首作品；不会重新上传，请在官网完成授权后同步官网状态"));
        const QJsonArray works = f->site.batches().first()[QStringLiteral("works")].toArray();
        for (int i = 0; i < 2; ++i) {
            const FanqieUploadJob &j = stored(jobs.at(i).id);
            QVERIFY2(j.detail.contains(QStringLiteral("作品 ID ") + works.at(i)[QStringLiteral("id")].toString() + QStringLiteral("（待授权）")),
                     qPrintable(j.detail));
            QVERIFY(!j.isReleased());
        }
        QCOMPARE(f->site.batches().size(), 1);
        QCOMPARE(f->site.events(QStringLiteral("file")).size(), files);
        QCOMPARE(f->nextPresses(), 1);
    }

    void theChromeButtonLaunchesAgainAfterChromiumWasKilled()
    {
        // The musician collection the button starts writes its own texts afterwards: keep them all.
        const QString connected = QStringLiteral("已连接当前账号专属 Chrome，正在检查已保存的登录状态。");
        QStringList messages;
        connect(m, &FanqieUploadManager::messageChanged, this, [&] { messages << m->message(); });
        m->openUploadPageInChrome();
        QTRY_VERIFY_WITH_TIMEOUT(messages.contains(connected), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!m->isWorking(), 60000);
        f->track();
        const QSet<qint64> first = f->pids;
        QVERIFY(!first.isEmpty());
        f->killChromium();
        messages.clear();
        m->setChromeConnected(false);
        m->openUploadPageInChrome();
        QTRY_VERIFY_WITH_TIMEOUT(messages.contains(connected), 60000);
        f->track();
        QVERIFY(f->pids.size() > first.size());
        QVERIFY(m->chromeConnected());
        QTRY_VERIFY_WITH_TIMEOUT(!m->isWorking(), 60000);
    }
};

QTEST_GUILESS_MAIN(TestUploadRoad)
#include "tst_uploadroad.moc"
