// The automatic release queue over a scripted browser: which job is probed, what the probe's
// answer leads to, and what waits while a probe runs.

#include "QueueFixture.h"
#include "release/queue/QueueScripts.h"

#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {

using Setup = std::function<void(UploadFixture &, FanqieUploadJobList &, QSet<QString> &excluded)>;

// The fixture is handed whole script texts, so a probe is recognised by comparing with this text,
// both when answering it and when counting it in f.session->scripts.
const QString probe() { return queuescripts::script(QStringLiteral("upload-form-probe")); }

// Brings the manager to the state in which a tick may pick a job: account and musician known, a
// musician name set, the queue on. Rows of pick_data take one of these away again to show that
// nothing is probed without it.
void queueOn(UploadFixture &f)
{
    knowAccount(f);
    f.manager->setArtist(musicianName);
    f.manager->setAutomaticQueue(true);
}

} // namespace

// Drives the queue one tick at a time through processAutomaticQueue, with f.page answering the
// scripts that the manager runs in the browser. A tick only starts a probe; the answer arrives
// later through the event loop and may lead to an upload, which f.uploads records. The tests
// therefore wait until neither a probe nor an upload is under way before they read the job's state
// from disk. The last test calls upload directly and expects a refusal.
class TestAutomaticQueue : public QObject
{
    Q_OBJECT

private slots:
    // A row's setup gets the two waiting jobs rec-1 and rec-2 before they are seeded, so it can
    // change the manager, the list or the set of excluded records.
    void pick_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("uploaded"); // empty: nothing probed
        QTest::addColumn<QString>("after");

        const Setup keep = [](UploadFixture &, FanqieUploadJobList &, QSet<QString> &) {};
        QTest::newRow("the first waiting job") << keep << "rec-1-0" << "待网页提交";
        QTest::newRow("queue off") << Setup([](UploadFixture &f, FanqieUploadJobList &, QSet<QString> &) { f.manager->setAutomaticQueue(false); })
                                   << "" << "";
        // The name set by queueOn stays, so this shows that a name alone does not let the queue
        // start.
        QTest::newRow("a musician name without id")
            << Setup([](UploadFixture &f, FanqieUploadJobList &, QSet<QString> &) { f.manager->setSelectedMusicianID(QString()); }) << "" << "";
        QTest::newRow("no musician name")
            << Setup([](UploadFixture &f, FanqieUploadJobList &, QSet<QString> &) { f.manager->setArtist(QString()); }) << "" << "";
        // requireLogin reads the works list with a login page in the browser, which puts the
        // account among those that must log in.
        QTest::newRow("the account must log in") << Setup([](UploadFixture &f, FanqieUploadJobList &, QSet<QString> &) { requireLogin(f); })
                                                 << "" << "";
        // The set holds record ids, not job ids: "rec-1" shuts out the job rec-1-0, and the next
        // one is taken.
        QTest::newRow("a daily record is passed over")
            << Setup([](UploadFixture &, FanqieUploadJobList &, QSet<QString> &excluded) { excluded << QStringLiteral("rec-1"); }) << "rec-2-0" << "待网页提交";
        QTest::newRow("paused, released mark, empty lyrics passed over; a space taken")
            << Setup([](UploadFixture &f, FanqieUploadJobList &jobs, QSet<QString> &) {
                   // The list becomes rec-1 paused, rec-2 released, rec-3 without lyrics and rec-4
                   // with one space. The first three are passed over in turn, so rec-4-0 is the
                   // one probed.
                   jobs[0].automaticUploadPaused = true;
                   jobs[1].releaseMark = FanqieUploadJob::releasedMark;
                   FanqieUploadJob empty = songJob(f, "rec-3", 0, "待上传");
                   empty.lyrics = QString();
                   FanqieUploadJob space = songJob(f, "rec-4", 0, "待上传");
                   space.lyrics = QStringLiteral(" ");
                   jobs << empty << space;
               })
            << "rec-4-0" << "资料不全"; // taken, then stopped by the upload's own check
        QTest::newRow("only 待上传 is taken")
            << Setup([](UploadFixture &, FanqieUploadJobList &jobs, QSet<QString> &) { jobs[0].state = QStringLiteral("预检通过"); }) << "rec-2-0" << "待网页提交";
        // One job in this state holds back the whole queue: rec-1 and rec-2 are still waiting and
        // stand before it, yet neither is probed.
        QTest::newRow("a job in 处理中 is an unresolved draft")
            << Setup([](UploadFixture &f, FanqieUploadJobList &jobs, QSet<QString> &) { jobs << songJob(f, "rec-9", 0, "处理中"); }) << "" << "";
        QTest::newRow("a paused one is not")
            << Setup([](UploadFixture &f, FanqieUploadJobList &jobs, QSet<QString> &) {
                   // The same job as in the row before, but paused: it no longer holds the queue
                   // back, and rec-1 is taken as usual.
                   FanqieUploadJob paused = songJob(f, "rec-9", 0, "处理中");
                   paused.automaticUploadPaused = true;
                   jobs << paused;
               })
            << "rec-1-0" << "待网页提交";
    }

    void pick()
    {
        QFETCH(Setup, setup);
        QFETCH(QString, uploaded);
        QFETCH(QString, after);
        UploadFixture f;
        queueOn(f);
        FanqieUploadJobList jobs{songJob(f, "rec-1", 0, "待上传"), songJob(f, "rec-2", 0, "待上传")};
        QSet<QString> excluded;
        setup(f, jobs, excluded);
        // Seeding comes after the setup because the rows edit the local list; a later change to it
        // would not be part of what is seeded.
        f.seed(jobs);
        // JSON true for the probe means that the upload form is open. This replaces the page
        // handler, so it has to come after setups that use one of their own, such as requireLogin.
        f.page = [](const QString &s) -> std::optional<QJsonValue> {
            return s == probe() ? std::optional<QJsonValue>(QJsonValue(true)) : std::nullopt;
        };
        f.manager->processAutomaticQueue(excluded);
        if (uploaded.isEmpty()) {
            QVERIFY(!f.manager->autoProbeInFlight());
            // Lets work that the tick may have queued run first, so that a count of 0 means no
            // probe and not merely none yet.
            QCoreApplication::processEvents();
            QCOMPARE(f.session->scripts.count(probe()), 0);
            return;
        }
        // Both conditions are needed, since a probe with a good answer is followed by the upload.
        QTRY_VERIFY(!f.manager->isWorking() && !f.manager->autoProbeInFlight());
        QCOMPARE(f.session->scripts.count(probe()), 1);
        QCOMPARE(f.onDisk(uploaded)->state, after);
        if (after == u"待网页提交") {
            QCOMPARE(f.uploads.size(), 1);
            QCOMPARE(f.uploads.first().first, uploaded);
            QCOMPARE(f.uploads.first().second, false);
        }
    }

    // An upload needs two things: the JSON value true from the probe and a page address on the
    // configured site. Each row but the first breaks one of them or lets the probe fail.
    void probeAnswer_data()
    {
        QTest::addColumn<QJsonValue>("answer");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<QString>("href");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("uploads");

        QTest::newRow("form open") << QJsonValue(true) << false << UploadFixture::uploadPage << true << true;
        QTest::newRow("form closed") << QJsonValue(false) << false << UploadFixture::uploadPage << true << false;
        // The text "true" is not the boolean true, so it does not count as an open form.
        QTest::newRow("a truthy text") << QJsonValue(QStringLiteral("true")) << false << UploadFixture::uploadPage << true << false;
        QTest::newRow("a look-alike site") << QJsonValue(true) << false
                                           << "https://www.fanqie.test.example/creator/music/finished/ugc/uploadProduct" << true << false;
        QTest::newRow("another port") << QJsonValue(true) << false
                                      << "https://www.fanqie.test:8443/creator/music/finished/ugc/uploadProduct" << true << false;
        // Only the failed probe marks Chrome as not connected; a closed form or a wrong address
        // leaves the connection as it was.
        QTest::newRow("the probe throws") << QJsonValue() << true << UploadFixture::uploadPage << false << false;
    }

    void probeAnswer()
    {
        QFETCH(QJsonValue, answer);
        QFETCH(bool, throws);
        QFETCH(QString, href);
        QFETCH(bool, connected);
        QFETCH(bool, uploads);
        UploadFixture f;
        queueOn(f);
        f.seed({songJob(f, "rec-1", 0, "待上传")});
        // Set until the first probe has been answered. It splits the script: the probe gets the
        // row's answer once, and after that the page address gets the row's href.
        bool probing = true;
        f.page = [&](const QString &s) -> std::optional<QJsonValue> {
            if (s == probe() && probing) {
                probing = false;
                if (throws)
                    throw ChromeSessionFailure::ofMessage(QStringLiteral("页面已关闭"));
                return answer;
            }
            // The row's address is given only between the probe and the first recorded upload, so
            // it bears on the decision to upload and not on the later steps.
            if (s == u"location.href" && !probing && f.uploads.isEmpty())
                return QJsonValue(href);
            return std::nullopt;
        };
        f.manager->processAutomaticQueue({});
        // The tick marks the probe as running before it returns, which is what lets a second tick
        // see it.
        QVERIFY(f.manager->autoProbeInFlight());
        QTRY_VERIFY(!f.manager->autoProbeInFlight());
        QTRY_VERIFY(!f.manager->isWorking());
        QCOMPARE(f.uploads.size(), uploads ? 1 : 0);
        if (!uploads) {
            QCOMPARE(f.manager->chromeConnected(), connected);
            // A refused job keeps its waiting state, so a later tick can pick it again.
            QCOMPARE(f.onDisk(QStringLiteral("rec-1-0"))->state, QStringLiteral("待上传"));
        }
    }

    // While a probe runs: a tick does nothing, the account stays, and the scheduler waits.
    void aProbeHoldsTheQueue()
    {
        UploadFixture f;
        queueOn(f);
        FanqieAccount other = knownAccount(QStringLiteral("other-account"));
        // The second account is made known so that the refused switch below is due to the probe
        // and not to an unknown id.
        f.manager->setAccounts({knownAccount(), other});
        f.seed({songJob(f, "rec-1", 0, "待上传")});
        f.manager->processAutomaticQueue({});
        QVERIFY(f.manager->autoProbeInFlight());
        // This tick must not start a second probe; the count of 1 at the end of the test proves
        // it.
        f.manager->processAutomaticQueue({});
        f.manager->selectAccount(other.id);
        QCOMPARE(f.manager->selectedAccountID(), UploadFixture::account);
        DailyBatch d = dailyBatch();
        // The daily scheduler gets a batch that is ready to go, but while the probe runs it only
        // reports that it is waiting in the queue.
        f.manager->processDailyUploads({d.plan.id}, {d.plan}, {d.run}, d.records);
        QCOMPARE(f.manager->dailyUploadStatus(), QStringLiteral("发行排队中，等待当前批次完成"));
        QTRY_VERIFY(!f.manager->autoProbeInFlight());
        QCOMPARE(f.session->scripts.count(probe()), 1);
    }

    // A job whose materials may already be on the site, or that has a receipt, is not uploaded again.
    void singleUploadRefusesPossiblySubmittedJobs()
    {
        UploadFixture f;
        FanqieUploadJob flagged = songJob(f, "rec-1", 0, "待上传");
        flagged.materialSubmissionStarted = true;
        FanqieUploadJob receipted = songJob(f, "rec-2", 0, "待上传");
        f.seed({flagged, receipted});
        // The receipt is saved under the job's id. The job itself still says 待上传 with no
        // submission started, so upload has to look at the saved receipts to refuse it.
        f.manager->saveReceipts({{receipted.id, QStringLiteral("pending")}});
        for (const FanqieUploadJob &job : {flagged, receipted}) {
            f.manager->upload(job);
            QCOMPARE(f.manager->message(), QStringLiteral("请先核对当前上传草稿；已提交的歌曲不会再次上传"));
            QVERIFY(!f.manager->isWorking());
        }
        // Gives work queued by upload a chance to run before checking that no page was opened.
        QCoreApplication::processEvents();
        QVERIFY(f.session->openedPages.isEmpty());
    }
};

// A QCoreApplication is enough here: the tests need an event loop for the pending probes and
// uploads, but no display.
QTEST_GUILESS_MAIN(TestAutomaticQueue)
#include "tst_automaticqueue.moc"
