// One song released on its own in headless Chromium against the creator-site stand-in, all rows in one
// browser: staged without automatic submission; with it, every staged song flagged at the Next press,
// only this one taking the authorization step and on to the signed contract; a disabled Next; and Chromium killed in the contract step,
// after which neither that song nor a flagged one goes up again.

#include "StandinManagerFixture.h"

#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {

const QString uploadPath = QStringLiteral("/creator/music/finished/ugc/uploadProduct");
const QString stagedDetail = QStringLiteral("番茄网页显示素材上传完成；请核对资料并完成提交与授权");

} // namespace

class TestSingleUploadRoad : public QObject
{
    Q_OBJECT

    StandinManagerFixture f;
    FanqieUploadManager *m = nullptr;

    // Earlier staged songs, then the one to upload, last.
    FanqieUploadJobList seed(const QStringList &staged, const QString &title)
    {
        FanqieUploadJobList jobs = f.songs(QStringList(staged) << title);
        for (int i = 0; i < staged.size(); ++i) {
            jobs[i].state = QStringLiteral("待网页提交");
            jobs[i].detail = stagedDetail;
        }
        f.seed(jobs);
        return jobs;
    }

private slots:
    void initTestCase() { m = &f.start(); }
    void cleanupTestCase() { f.endChromium(); }
    void init()
    {
        f.site.resetState();
        f.site.setScenario({{QStringLiteral("esign"), false}});
    }

    void aSingleSong_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<QStringList>("staged");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("next");   // the scenario's Next button, "" for an enabled one
        QTest::addColumn<QString>("state");  // of the uploaded song
        QTest::addColumn<QString>("detail"); // its start
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("presses");

        QTest::newRow("without automatic submission")
            << false << QStringList{} << "夜空" << QString() << "待网页提交" << stagedDetail << "《夜空》版本 1 素材已上传到番茄网页" << 0;
        QTest::newRow("automatic, two songs staged before")
            << true << QStringList{QStringLiteral("甲"), QStringLiteral("乙")} << "晚风" << QString() << "已提交"
            << "发行完成：官网已确认签署并显示合同生成中；最终审核以官网为准" << "发行完成 · 官网合同已开始生成" << 1;
        QTest::newRow("automatic, Next disabled")
            << true << QStringList{} << "星河" << QStringLiteral("disabled-attr") << "待网页提交"
            << "素材已上传；自动进入授权未确认：未确认进入番茄授权步骤：next-button-disabled"
            << "上传表单处理失败：未确认进入番茄授权步骤：next-button-disabled" << 0;
    }

    void aSingleSong()
    {
        QFETCH(bool, automatic);
        QFETCH(QStringList, staged);
        QFETCH(QString, title);
        QFETCH(QString, next);
        QFETCH(QString, state);
        QFETCH(QString, detail);
        QFETCH(QString, message);
        QFETCH(int, presses);
        if (!next.isEmpty())
            f.site.setScenarioValue(QStringLiteral("next"), next);
        m->setAutomaticSubmit(automatic);
        // Each row its own song: a receipt stays with its job id.
        const FanqieUploadJobList jobs = seed(staged, title);
        const QString id = jobs.last().id;
        // What the jobs file says when the site records the Next press.
        FanqieUploadJobList atPress;
        QObject scope; // the hook ends with this row, however it ends
        connect(&f.site, &CreatorSiteStandin::eventReceived, &scope, [&](const QJsonObject &e) {
            if (e[QStringLiteral("type")].toString() == u"press" && e[QStringLiteral("button")].toString() == u"next")
                atPress = readFanqieUploadJobsFile(FanqieUploadManager::jobsURL()).value_or(FanqieUploadJobList{});
        });
        // The jobs as they stand when the song first waits for authorization.
        FanqieUploadJobList atAuthorization;
        connect(&m->jobStore(), &FanqieJobStore::changed, &scope, [&] {
            const FanqieUploadJob *j = m->jobStore().find(id);
            if (atAuthorization.isEmpty() && j && j->state == u"等待授权")
                atAuthorization = m->jobStore().jobs();
        });
        m->upload(jobs.last());
        QVERIFY2(m->isWorking(), qPrintable(m->message()));
        QTRY_VERIFY_WITH_TIMEOUT(!m->isWorking(), 180000);
        f.track();

        QCOMPARE(f.stored(id).state, state);
        QVERIFY2(f.stored(id).detail.startsWith(detail), qPrintable(f.stored(id).detail));
        QCOMPARE(m->message(), message);
        f.checkRow(0, jobs.last());
        QCOMPARE(f.nextPresses(), presses);
        QVERIFY(!f.stored(id).uploadBatchID);
        // Songs staged before stay staged; each was marked as handed to the site before the press.
        for (const QString &title : std::as_const(staged))
            QCOMPARE(f.stored(QStringLiteral("job-") + title).state, QStringLiteral("待网页提交"));
        if (presses) {
            QCOMPARE(atPress.size(), jobs.size());
            for (const FanqieUploadJob &j : std::as_const(atPress))
                QCOMPARE(j.materialSubmissionStarted, true);
            // Only this song took the authorization step; the staged ones waited as they were.
            QCOMPARE(atAuthorization.size(), jobs.size());
            for (const FanqieUploadJob &j : std::as_const(atAuthorization))
                QCOMPARE(j.state, j.id == id ? QStringLiteral("等待授权") : QStringLiteral("待网页提交"));
        }
        if (!next.isEmpty())
            QCOMPARE(f.stored(id).materialSubmissionStarted, true); // the flag stays: the page may have the materials
    }

    // Last: it kills the shared browser.
    void chromiumKilledInTheContractStepLeavesTheSongWaitingForAuthorization()
    {
        // The contract preview takes long enough to kill the browser while it is awaited.
        f.site.setScenarioValue(QStringLiteral("previewDelayMs"), 120000);
        m->setAutomaticSubmit(true);
        FanqieUploadJobList jobs = f.songs({QStringLiteral("旧歌"), QStringLiteral("月光")});
        jobs[0].state = QStringLiteral("待重试");
        jobs[0].materialSubmissionStarted = true;
        f.seed(jobs);
        const QString id = jobs[1].id;
        m->upload(jobs[1]);
        QTRY_COMPARE_WITH_TIMEOUT(f.stored(id).state, QStringLiteral("等待授权"), 180000);
        f.killChromium();
        QTRY_VERIFY_WITH_TIMEOUT(!m->isWorking(), 60000);
        QCOMPARE(f.stored(id).state, QStringLiteral("等待授权"));
        QVERIFY2(f.stored(id).detail.startsWith(QStringLiteral("上传结果不确定，请核对网页草稿后继续：")), qPrintable(f.stored(id).detail));
        QCOMPARE(f.stored(id).materialSubmissionStarted, true);

        // Neither this song nor one flagged earlier goes up again: refused at once, no browser, no page.
        const int loads = f.site.pageLoads(uploadPath);
        const QSet<qint64> before = f.pids;
        for (const FanqieUploadJob &j : std::as_const(jobs)) {
            m->setMessage({});
            m->upload(f.stored(j.id));
            QVERIFY(!m->isWorking());
            QCOMPARE(m->message(), QStringLiteral("请先核对当前上传草稿；已提交的歌曲不会再次上传"));
        }
        QCoreApplication::processEvents();
        f.track();
        QCOMPARE(f.pids, before);
        QCOMPARE(f.site.pageLoads(uploadPath), loads);
        QCOMPARE(f.stored(jobs[0].id).state, QStringLiteral("待重试"));
    }
};

QTEST_GUILESS_MAIN(TestSingleUploadRoad)
#include "tst_singleuploadroad.moc"
