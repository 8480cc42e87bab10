// Recovering an interrupted batch over a scripted page: every branch, each failure text, and the
// one failure handler's deferral.

#include "../upload/UploadFixture.h"
#include "release/queue/QueueScripts.h"

#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {

// What the batch's page shows.
struct Page
{
    // False makes the session report no page for the batch, so recovery has to fail or go by what
    // the jobs themselves carry.
    bool found = true;
    // With the two entries empty and "contract-generating", the first read gets the empty state
    // and each later one "contract-generating". The list must keep at least one entry, because the
    // read index is capped at size - 1.
    QStringList contractStates{QString()}; // answered in turn, the last one from then on
    // Equal to the uploadBatchID that stagedBatch() gives both jobs, so by default the page
    // belongs to the batch. Without a value the script is answered with JSON null, not with an
    // empty string.
    std::optional<QString> storedTag = QStringLiteral("T");
    QStringList filled;
    std::optional<QString> rejectedTag;
    QStringList authorization;
    QStringList inputs;
    QString path = QStringLiteral("/creator/music/finished/ugc/uploadProduct");
    bool emptyNewForm = false;
    QString href = UploadFixture::uploadPage;
};

using PageChange = std::function<void(Page &)>;
using Operation = std::function<void(FanqieUploadManager &, const FanqieUploadJobList &)>;
using JobChange = std::function<void(FanqieUploadJobList &)>;

// Expected where nothing shown can be tied to the batch: no stored tag, another host, a form that
// is not new, a foreign title or a path other than the upload page.
const QString unconfirmed = QStringLiteral("未找到可确认的本批素材草稿，请核对官网作品记录；保留已提交状态，避免重复发行");
// Expected where a filled form is there, but its titles or the jobs' own state and started flags
// do not prove that pressing Next is still due.
const QString proofMissing = QStringLiteral("原批次身份、素材或提交阶段尚未确认；已保留页面，禁止整批重传，请核对官网记录");

// Two songs of batch T on the page, waiting for its submission; started: its Next was pressed.
FanqieUploadJobList stagedBatch(const UploadFixture &f, bool started)
{
    // The rows below refer to these two titles and to this order: jobs[0] is 甲歌 and jobs[1] is 乙歌.
    FanqieUploadJobList batch{f.job(QStringLiteral("job-1"), QStringLiteral("rec-1"), QStringLiteral("甲歌")),
                              f.job(QStringLiteral("job-2"), QStringLiteral("rec-2"), QStringLiteral("乙歌"))};
    for (FanqieUploadJob &j : batch) {
        j.state = QStringLiteral("待网页提交");
        j.uploadBatchID = QStringLiteral("T");
        // The flag is optional and has three readings: true, false and unset. Here it gets a
        // definite value; one row of branches_data() resets it to cover the third.
        j.materialSubmissionStarted = started;
    }
    return batch;
}

} // namespace

// Has to stand outside the unnamed namespace, since the macro specializes a Qt template, and
// before the QtTest column that carries an Operation from the data function to QFETCH.
Q_DECLARE_METATYPE(Operation)

class TestBatchRecovery : public QObject
{
    Q_OBJECT

private slots:
    // Each row starts from a default Page and an unstarted batch, then changes just what its
    // branch depends on. Where a row expects a failure text it also expects no Next press, no
    // contract preparation and untouched jobs.
    void branches_data()
    {
        QTest::addColumn<PageChange>("pageChange");
        QTest::addColumn<JobChange>("jobChange");
        QTest::addColumn<QString>("message");    // empty: the message the called step left
        QTest::addColumn<QString>("bookedDetail"); // empty: not booked
        // This count and the next are numbers of scripts run on the page, so they show what
        // recovery did there, not only what it reported.
        QTest::addColumn<int>("nextPresses");
        QTest::addColumn<int>("contractPreparations");

        const JobChange keep = [](FanqieUploadJobList &) {};
        const PageChange generating = [](Page &p) { p.contractStates = {QStringLiteral("contract-generating")}; };
        // The detail tells two booking paths apart: this text belongs to a contract found at the
        // first look, while the row with a contract started meanwhile expects another one.
        const QString bookedOnPage = QStringLiteral("已恢复：本批官网合同已开始生成");
        const QString done = QStringLiteral("本批已完成，已同步官网合同生成状态");

        QTest::newRow("contract generating: booked") << generating << keep << done << bookedOnPage << 0 << 0;
        QTest::newRow("contract ready: booked")
            << PageChange([](Page &p) { p.contractStates = {QStringLiteral("contract-ready")}; }) << keep << done << bookedOnPage << 0 << 0;
        // The contract state alone is no proof: without a stored tag the generating contract could
        // belong to some other batch.
        QTest::newRow("generating but no tag stored: not booked from the page")
            << PageChange([](Page &p) {
                   p.contractStates = {QStringLiteral("contract-generating")};
                   p.storedTag.reset();
               })
            << keep << unconfirmed << QString() << 0 << 0;
        // Tag and contract state both fit here and the path is the usual one; the host in the
        // address is what keeps the jobs from being booked.
        QTest::newRow("generating on another site: nothing booked")
            << PageChange([](Page &p) {
                   p.contractStates = {QStringLiteral("contract-generating")};
                   p.href = QStringLiteral("https://www.fanqie.test.example/creator/music/finished/ugc/uploadProduct");
               })
            << keep << unconfirmed << QString() << 0 << 0;
        // The form lists 乙歌 before 甲歌, the reverse of the jobs, so titles must be compared without
        // regard to order. No job is marked as started, hence one press is allowed.
        QTest::newRow("form in another order: Next once more")
            << PageChange([](Page &p) { p.filled = {QStringLiteral("乙歌"), QStringLiteral("甲歌")}; }) << keep << QString() << QString() << 1 << 0;
        QTest::newRow("form missing a title")
            << PageChange([](Page &p) { p.filled = {QStringLiteral("甲歌")}; }) << keep << proofMissing << QString() << 0 << 0;
        // Two entries, both known titles, yet 乙歌 is absent. Comparing only the number of titles,
        // or only whether each one is known, would let this form through.
        QTest::newRow("form with a title twice")
            << PageChange([](Page &p) { p.filled = {QStringLiteral("甲歌"), QStringLiteral("甲歌")}; }) << keep << proofMissing << QString() << 0 << 0;
        // One started job is enough to make the whole batch count as started. The rejected notice
        // lifts that only because its tag T is the batch's own: the site refused the earlier
        // press, so a new one cannot release the songs twice.
        QTest::newRow("started, rejected notice of this batch: Next again")
            << PageChange([](Page &p) {
                   p.filled = {QStringLiteral("甲歌"), QStringLiteral("乙歌")};
                   p.rejectedTag = QStringLiteral("T");
               })
            << JobChange([](FanqieUploadJobList &jobs) { jobs[0].materialSubmissionStarted = true; }) << QString() << QString() << 1 << 0;
        // Same form and same started job as the row above, but no notice. The earlier press may
        // have reached the site, so recovery must stop instead of pressing again.
        QTest::newRow("started without the notice")
            << PageChange([](Page &p) { p.filled = {QStringLiteral("甲歌"), QStringLiteral("乙歌")}; })
            << JobChange([](FanqieUploadJobList &jobs) { jobs[0].materialSubmissionStarted = true; }) << proofMissing << QString() << 0 << 0;
        // jobs[0] still says false; the missing value on jobs[1] alone blocks the press. Reading
        // unset as "not started" would risk a second submission.
        QTest::newRow("an unset flag counts as started")
            << PageChange([](Page &p) { p.filled = {QStringLiteral("甲歌"), QStringLiteral("乙歌")}; })
            << JobChange([](FanqieUploadJobList &jobs) { jobs[1].materialSubmissionStarted.reset(); }) << proofMissing << QString() << 0 << 0;
        // A job already at 合同预览 contradicts a page that still shows the form, so the press is
        // refused although the titles match and nothing is marked as started.
        QTest::newRow("a job in the contract preview while the form shows")
            << PageChange([](Page &p) { p.filled = {QStringLiteral("甲歌"), QStringLiteral("乙歌")}; })
            << JobChange([](FanqieUploadJobList &jobs) { jobs[1].state = QStringLiteral("合同预览"); }) << proofMissing << QString() << 0 << 0;
        // 甲歌 fits and 丙歌 does not: one matching title must not be enough to accept the
        // authorization page.
        QTest::newRow("authorization of other songs")
            << PageChange([](Page &p) { p.authorization = {QStringLiteral("甲歌"), QStringLiteral("丙歌")}; }) << keep
            << "官网合同与本批身份或歌曲不一致，已保留现场" << QString() << 0 << 0;
        // Here both titles fit, but the page stores tag U while the jobs carry T. The same songs
        // in a different batch are still a mismatch.
        QTest::newRow("authorization of another tag")
            << PageChange([](Page &p) {
                   p.authorization = {QStringLiteral("甲歌"), QStringLiteral("乙歌")};
                   p.storedTag = QStringLiteral("U");
               })
            << keep << "官网合同与本批身份或歌曲不一致，已保留现场" << QString() << 0 << 0;
        // The contract state stays empty on each read, so recovery goes on to prepare the contract
        // and takes over both job IDs for authorization.
        QTest::newRow("authorization: the contract is prepared")
            << PageChange([](Page &p) { p.authorization = {QStringLiteral("乙歌"), QStringLiteral("甲歌")}; }) << keep << QString() << QString() << 0 << 1;
        // The first read finds no contract, so recovery moves on to the authorization titles; a
        // later read finds it generating. The jobs are then booked and the preparation, which
        // would act on a contract already under way, is skipped.
        QTest::newRow("authorization, contract started meanwhile: booked")
            << PageChange([](Page &p) {
                   p.authorization = {QStringLiteral("乙歌"), QStringLiteral("甲歌")};
                   p.contractStates = {QString(), QStringLiteral("contract-generating")};
               })
            << keep << done << "已恢复：官网合同已开始生成" << 0 << 0;
        // A title of only a blank and a line break counts as empty, like the first one. The form
        // is recognised as new and empty, yet it gets its own text and no upload, as the songs'
        // progress on the site is unknown.
        QTest::newRow("an empty new form of this batch")
            << PageChange([](Page &p) {
                   p.inputs = {QString(), QStringLiteral(" \n")};
                   p.emptyNewForm = true;
               })
            << keep << "本批官网进度未确认，已保留页面；不会整批重传，请核对官网作品和合同记录" << QString() << 0 << 0;
        QTest::newRow("a form of this batch, not new")
            << PageChange([](Page &p) { p.inputs = {QStringLiteral("甲歌"), QString()}; }) << keep << unconfirmed << QString() << 0 << 0;
        // The page claims an empty new form, but an input holds 丙歌. The titles must be checked
        // too, not just that claim.
        QTest::newRow("a form holding another title")
            << PageChange([](Page &p) {
                   p.inputs = {QStringLiteral("丙歌")};
                   p.emptyNewForm = true;
               })
            << keep << unconfirmed << QString() << 0 << 0;
        QTest::newRow("the form off the upload path")
            << PageChange([](Page &p) {
                   p.inputs = {QString()};
                   p.emptyNewForm = true;
                   p.path = QStringLiteral("/creator/music/finished/ugc");
               })
            << keep << unconfirmed << QString() << 0 << 0;
        QTest::newRow("no page, no work IDs") << PageChange([](Page &p) { p.found = false; }) << keep
                                              << "未找到唯一的本批页面或已绑定的官网回执" << QString() << 0 << 0;
    }

    void branches()
    {
        QFETCH(PageChange, pageChange);
        QFETCH(JobChange, jobChange);
        QFETCH(QString, message);
        QFETCH(QString, bookedDetail);
        QFETCH(int, nextPresses);
        QFETCH(int, contractPreparations);
        UploadFixture f;
        Page page;
        // Both changes run before the batch is seeded and recovery starts. The hooks below capture
        // page and contractReads by reference, so the operation has to end inside this function.
        pageChange(page);
        FanqieUploadJobList batch = stagedBatch(f, false);
        jobChange(batch);
        f.seed(batch);
        int contractReads = 0;
        f.session->batchPage = [&](const QStringList &, const std::optional<QString> &) { return page.found; };
        // Scripts are recognised by their exact text, which queuescripts supplies by name; a
        // script that matches no case gets no answer from this hook.
        f.page = [&](const QString &s) -> std::optional<QJsonValue> {
            using queuescripts::script;
            const auto list = [](const QStringList &l) { return QJsonValue(QJsonArray::fromStringList(l)); };
            if (s == u"location.href")
                return QJsonValue(page.href);
            if (s == script(QStringLiteral("contract-state")))
                return QJsonValue(page.contractStates.at(std::min<qsizetype>(contractReads++, page.contractStates.size() - 1)));
            if (s == script(QStringLiteral("stored-batch-tag")))
                return page.storedTag ? QJsonValue(*page.storedTag) : QJsonValue(QJsonValue::Null);
            if (s == script(QStringLiteral("rejected-batch-tag")))
                return page.rejectedTag ? QJsonValue(*page.rejectedTag) : QJsonValue(QJsonValue::Null);
            if (s == script(QStringLiteral("filled-form-titles")))
                return list(page.filled);
            if (s == script(QStringLiteral("authorization-titles")))
                return list(page.authorization);
            if (s == script(QStringLiteral("all-title-inputs")))
                return list(page.inputs);
            if (s == script(QStringLiteral("page-path")))
                return QJsonValue(page.path);
            if (s == script(QStringLiteral("empty-new-form")))
                return QJsonValue(page.emptyNewForm);
            return std::nullopt;
        };
        // The flag is raised before the call, so the wait below cannot pass until something has
        // lowered it again.
        f.manager->setIsWorking(true);
        f.manager->recoverInterruptedBatch(batch, {QStringLiteral("job-1"), QStringLiteral("job-2")}, false);
        QTRY_VERIFY(!f.manager->isWorking());

        if (!message.isEmpty())
            QCOMPARE(f.manager->message(), message);
        QCOMPARE(f.session->count(QStringLiteral("window.hvUploader.advanceFromFiles(expectedCount)")), nextPresses);
        QCOMPARE(f.session->count(QStringLiteral("map(el => el.textContent.trim())")), contractPreparations);
        // No branch may upload a file or attach one to the page, not even those that press Next
        // again.
        QVERIFY(f.uploads.isEmpty());
        QVERIFY(f.session->attached.isEmpty());
        if (contractPreparations > 0)
            QCOMPARE(f.manager->authorizationJobIDs(), (QStringList{QStringLiteral("job-1"), QStringLiteral("job-2")}));
        for (const FanqieUploadJob &j : batch) {
            const std::optional<FanqieUploadJob> stored = f.onDisk(j.id);
            // Compared in full only when recovery did nothing on the page: after a Next press or a
            // contract preparation the stored jobs may rightly differ from the seeded ones.
            if (bookedDetail.isEmpty()) {
                if (nextPresses == 0 && contractPreparations == 0)
                    QCOMPARE(*stored, j); // a failure changes no job
                continue;
            }
            QCOMPARE(stored->state, QStringLiteral("已提交"));
            QCOMPARE(stored->releaseMark, std::optional<QString>(FanqieUploadJob::releasedMark));
            QCOMPARE(stored->detail, bookedDetail);
            QCOMPARE(f.manager->submissionReceipts().value(j.id), QStringLiteral("confirmed"));
        }
        // Booking also ends the work on the page: it is closed once, and no job stays listed for
        // authorization, so a later step cannot pick up the finished batch.
        if (!bookedDetail.isEmpty()) {
            QCOMPARE(f.session->closedUploadPages, 1);
            QVERIFY(f.manager->authorizationJobIDs().isEmpty());
            QVERIFY(!f.manager->contractReady());
        }
    }

    // The program ended at the site's confirm step: the site made the batch (both works 待授权) and
    // no answer came back. The next start shows the jobs as possibly on the site; every path that can
    // upload finds the works on the works list instead, shows them, and sends nothing.
    void aBatchCutAtTheConfirmStepIsNeverSentAgain_data()
    {
        QTest::addColumn<Operation>("operation");
        // False marks the paths that refuse before asking the site; for them the test ends after
        // checking that nothing was sent.
        QTest::addColumn<bool>("looksOnSite"); // the path reads the works list (else it refuses at once)
        using M = FanqieUploadManager;
        using L = FanqieUploadJobList;
        // The second call follows at once, without waiting for the first to finish, as when both
        // buttons are pressed quickly.
        QTest::newRow("发行预检 and 一键开始批量上传") << Operation([](M &m, const L &) {
            m.runPreflight(std::nullopt, std::nullopt);
            m.startBatchUpload(std::nullopt, std::nullopt);
        }) << true;
        QTest::newRow("启动发行 of the same songs") << Operation([](M &m, const L &jobs) {
            m.startBatchUpload(M::IDSet({jobs[0].recordID, jobs[1].recordID}), M::IDSet({jobs[0].id, jobs[1].id}));
        }) << true;
        // Preparing the drafts again must not clear what marks these jobs as possibly on the site,
        // or the upload behind it would send them a second time.
        QTest::newRow("已核对，重新准备, then 发行预检 and 一键开始批量上传") << Operation([](M &m, const L &) {
            m.restartUnsubmittedDrafts();
            m.runPreflight(std::nullopt, std::nullopt);
            m.startBatchUpload(std::nullopt, std::nullopt);
        }) << true;
        QTest::newRow("single song") << Operation([](M &m, const L &jobs) { m.upload(jobs[0]); }) << false;
        QTest::newRow("automatic queue") << Operation([](M &m, const L &) {
            m.setAutomaticQueue(true);
            m.processAutomaticQueue({});
        }) << false;
    }
    void aBatchCutAtTheConfirmStepIsNeverSentAgain()
    {
        QFETCH(Operation, operation);
        QFETCH(bool, looksOnSite);
        UploadFixture f;
        FanqieUploadJobList batch = stagedBatch(f, true);
        f.seed(batch);
        // The jobs are written as started and waiting for submission; the start-up after this
        // turns them into paused 待核对 jobs, as the loop below checks.
        f.restart();
        for (const FanqieUploadJob &j : batch) {
            const FanqieUploadJob &started = f.stored(j.id);
            QCOMPARE(started.state, QStringLiteral("待核对"));
            QVERIFY(started.isPaused());
            QVERIFY(started.detail.contains(QStringLiteral("官网可能已有本曲作品")));
        }

        // Chrome was gone with the program: no batch page, only the works list.
        f.session->batchPage = [](const QStringList &, const std::optional<QString> &) { return false; };
        f.page = [](const QString &s) -> std::optional<QJsonValue> {
            using queuescripts::script;
            if (s == script(QStringLiteral("page-path")))
                return QJsonValue(QStringLiteral("/creator/music/finished/ugc"));
            // The third row has a title the batch lacks. It must not be counted, which is why the
            // message below speaks of 2 works although the list holds 3.
            if (s == script(QStringLiteral("works-rows")))
                return QJsonValue(QJsonArray{
                    QJsonObject{{"id", "7300000000001"}, {"state", "待授权"}, {"title", "甲歌"}},
                    QJsonObject{{"id", "7300000000002"}, {"state", "待授权"}, {"title", "乙歌"}},
                    QJsonObject{{"id", "7300000000003"}, {"state", "已上架"}, {"title", "别的歌"}}});
            return std::nullopt;
        };
        // batch is still the copy from before the restart. The single-song path is thus handed a
        // job in state 待网页提交, while the manager holds the same job as 待核对.
        operation(*f.manager, batch);
        QTRY_VERIFY(!f.manager->isWorking());
        QVERIFY(f.uploads.isEmpty());
        QCOMPARE(f.session->count(QStringLiteral("advanceFromFiles")), 0);
        if (!looksOnSite)
            return;
        QCOMPARE(f.manager->message(), QStringLiteral("番茄作品列表已有本批 2 首作品；不会重新上传，请在官网完成授权后同步官网状态"));
        // Each job must name its own work ID, matched by title: 甲歌 gets the one ending in 1 and 乙歌
        // the one ending in 2.
        QCOMPARE(f.onDisk(QStringLiteral("job-1"))->detail,
                 QStringLiteral("番茄作品列表已有本曲：作品 ID 7300000000001（待授权）；不会重新上传，请在官网完成授权后同步官网状态"));
        QCOMPARE(f.onDisk(QStringLiteral("job-2"))->detail,
                 QStringLiteral("番茄作品列表已有本曲：作品 ID 7300000000002（待授权）；不会重新上传，请在官网完成授权后同步官网状态"));
        QCOMPARE(f.session->closedUploadPages, 1);
        // A second press finds them again and still sends nothing.
        f.manager->startBatchUpload(std::nullopt, std::nullopt);
        QTRY_VERIFY(!f.manager->isWorking());
        QVERIFY(f.uploads.isEmpty());
    }

    void failureHandler_data()
    {
        // Handed to recoverInterruptedBatch() as its last argument. Failure text and page are the
        // same in each row, so differences in the stored jobs come from this flag and the states.
        QTest::addColumn<bool>("scheduled");
        QTest::addColumn<QStringList>("states");
        QTest::addColumn<bool>("deferred");

        QTest::newRow("scheduled, a live job") << true << QStringList{"已取消", "等待授权"} << true;
        // Nothing is left to retry when one job is cancelled and the other is on sale, so even a
        // scheduled run sets no retry time.
        QTest::newRow("scheduled, every job finished") << true << QStringList{"已取消", "已上架"} << false;
        QTest::newRow("manual") << false << QStringList{"等待授权", "待网页提交"} << false;
    }

    void failureHandler()
    {
        QFETCH(bool, scheduled);
        QFETCH(QStringList, states);
        QFETCH(bool, deferred);
        UploadFixture f;
        FanqieUploadJobList batch{f.job(QStringLiteral("job-1"), QStringLiteral("rec-1"), QStringLiteral("甲歌")),
                                  f.job(QStringLiteral("job-2"), QStringLiteral("rec-2"), QStringLiteral("乙歌"))};
        for (int i = 0; i < 2; ++i)
            batch[i].state = states.at(i);
        f.seed(batch);
        f.session->batchPage = [](const QStringList &, const std::optional<QString> &) { return false; };
        f.manager->setIsWorking(true);
        f.manager->recoverInterruptedBatch(batch, {QStringLiteral("job-1"), QStringLiteral("job-2")}, scheduled);
        QTRY_VERIFY(!f.manager->isWorking());
        const QString text = QStringLiteral("未找到唯一的本批页面或已绑定的官网回执");
        QCOMPARE(f.manager->message(), text);
        for (int i = 0; i < 2; ++i) {
            const FanqieUploadJob stored = *f.onDisk(batch[i].id);
            QCOMPARE(stored.state, states.at(i));
            // In the first row job-1 is 已取消 and keeps its detail without a retry time, while job-2
            // at 等待授权 gets the prefixed text and a time. Deferral is decided per job, and the
            // state itself does not change in either case.
            const bool live = states.at(i) != u"已取消" && states.at(i) != u"已上架";
            QCOMPARE(stored.detail, deferred && live ? QStringLiteral("等待核对官网回执，保留原批次：") + text : batch[i].detail);
            QCOMPARE(stored.automaticRetryAfter.has_value(), deferred && live);
        }
    }
};

// Supplies main() with an event loop but no GUI, which the QTRY waits need. The moc include after
// it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestBatchRecovery)
#include "tst_batchrecovery.moc"
