// A release batch over a scripted browser: start and job selection, the song loop, pause, skip,
// restart and the step to authorization with its durable submission flags.

#include "UploadFixture.h"

#include <QSignalSpy>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {

// Matched as a substring, because the script that reaches the page carries more text, such as the
// argument list at its end. The tests use it to answer the press of Next, and to count presses
// when none may happen.
const QString advanceCall = QStringLiteral("window.hvUploader.advanceFromFiles(expectedCount)");

using Change = std::function<void(FanqieUploadJob &)>;

} // namespace

// Each test seeds jobs, scripts the browser through f.page and the upload step through f.onUpload,
// and starts the manager. Refusals are checked straight after the call. Real runs need the event
// loop, so those tests wait until isWorking() drops before they read the results. In a page
// callback, std::nullopt means that the test has no answer of its own for that script.
class TestBatchUpload : public QObject
{
    Q_OBJECT

    // Two ready songs, job-a of rec-1 and job-b of rec-2, each changed by its own change first.
    static void seedTwo(UploadFixture &f, const QList<Change> &changes)
    {
        FanqieUploadJob a = f.job(QStringLiteral("job-a"), QStringLiteral("rec-1"), QStringLiteral("甲歌"));
        FanqieUploadJob b = f.job(QStringLiteral("job-b"), QStringLiteral("rec-2"), QStringLiteral("乙歌"));
        // Both entries are read without a size check, so a data row must list two changes. A row
        // that leaves a job alone passes a change that does nothing.
        changes[0](a);
        changes[1](b);
        f.seed({a, b});
    }

private slots:
    // Most rows spoil both jobs, since one ready job would be enough to start a batch. The rows
    // with a draft, an old batch or possibly submitted materials spoil just one, because there a
    // single job must hold back the ready one as well.
    void startRefusals_data()
    {
        QTest::addColumn<QList<Change>>("changes"); // applied to job-a, job-b
        QTest::addColumn<bool>("scheduled");
        QTest::addColumn<QString>("message");

        // The general refusal, expected whenever selection and preflight together leave no job. It
        // therefore covers skipped jobs as well as failed ones.
        const QString none = QStringLiteral("当前账号没有预检通过的歌曲，请查看每首歌的预检问题");
        const QString progress = QStringLiteral("本批有未确认的官网进度，请使用继续执行恢复原页面；禁止重新上传");
        const QString signing = QStringLiteral("本批签约身份或公司主体不一致，请分别发行。");
        const Change keep = [](FanqieUploadJob &) {};
        // The time lies 60 seconds in the past on purpose. A check that compared it with the
        // current time would let the job through, while the row expects a refusal as soon as any
        // time is set.
        const Change retryLater = [](FanqieUploadJob &j) { j.automaticRetryAfter = QDateTime::currentDateTimeUtc().addSecs(-60); };
        const Change paused = [](FanqieUploadJob &j) { j.automaticUploadPaused = true; };
        const Change otherMusician = [](FanqieUploadJob &j) { j.musicianID = QStringLiteral("7100000000999"); };
        const Change oldBatch = [](FanqieUploadJob &j) { j.uploadBatchID = QStringLiteral("OLD"); };
        // With this flag the press of Next may already have gone out, so a fresh upload could
        // submit the same song twice.
        const Change started = [](FanqieUploadJob &j) { j.materialSubmissionStarted = true; };
        const Change company = [](FanqieUploadJob &j) { j.signingIdentity = QStringLiteral("company"); j.signingCompany = QStringLiteral("甲"); };
        // Differs from the change above in the company alone, so that the two-companies row cannot
        // be refused for its identity.
        const Change company2 = [](FanqieUploadJob &j) { j.signingIdentity = QStringLiteral("company"); j.signingCompany = QStringLiteral("乙"); };
        const Change partner = [](FanqieUploadJob &j) { j.signingIdentity = QStringLiteral("partner"); };
        const Change draft = [](FanqieUploadJob &j) { j.state = QStringLiteral("等待授权"); };
        // The path does not exist, which makes the preflight fail while the rest of the job stays
        // as the fixture built it.
        const Change noAudio = [](FanqieUploadJob &j) { j.audioPath = QStringLiteral("/nonexistent.mp3"); };

        QTest::newRow("an unresolved draft") << QList<Change>{draft, keep} << false
                                             << "存在待核对或待提交的网页草稿，请先处理，避免重复提交或混入本批次";
        QTest::newRow("retry time set, even past") << QList<Change>{retryLater, retryLater} << false << none;
        // The row needs a scheduled start: a manual batch accepts paused jobs, as
        // startStampsAndKeysTheBatch shows.
        QTest::newRow("scheduled skips paused jobs") << QList<Change>{paused, paused} << true << none;
        QTest::newRow("scheduled skips other musicians") << QList<Change>{otherMusician, otherMusician} << true << none;
        QTest::newRow("preflight fails") << QList<Change>{noAudio, noAudio} << false << none;
        // job-a is ready and carries no batch ID, yet it may not start alone. The old batch on
        // job-b blocks the whole start.
        QTest::newRow("old job already in a batch") << QList<Change>{keep, oldBatch} << false << progress;
        QTest::newRow("materials possibly submitted") << QList<Change>{started, keep} << false << progress;
        QTest::newRow("personal and company") << QList<Change>{keep, company} << false << signing;
        QTest::newRow("two companies") << QList<Change>{company, company2} << false << signing;
        // Both jobs agree here, so a check for equal identities alone would pass them. The value
        // itself must also be one that the manager accepts.
        QTest::newRow("an identity outside the three") << QList<Change>{partner, partner} << false << signing;
    }

    // There is no waiting in this test: a refusal has to be complete, message included, when
    // startBatchUpload returns.
    void startRefusals()
    {
        QFETCH(QList<Change>, changes);
        QFETCH(bool, scheduled);
        QFETCH(QString, message);
        UploadFixture f;
        seedTwo(f, changes);
        // A scheduled start has no flag of its own. It is recognised by record IDs given without
        // job IDs, and a manual one passes neither. The explicit IDSet gives both branches of the
        // conditional a common type, which a bare QSet and std::nullopt lack.
        f.manager->startBatchUpload(scheduled ? FanqieUploadManager::IDSet(QSet<QString>{QStringLiteral("rec-1"), QStringLiteral("rec-2")})
                                              : std::nullopt,
                                    std::nullopt);
        QCOMPARE(f.manager->message(), message);
        QVERIFY(!f.manager->isWorking());
        // A refused start must not stamp a new batch ID. OLD is allowed because one row seeds
        // job-b with it, and that value has to survive the refusal.
        QVERIFY(!f.stored(QStringLiteral("job-b")).uploadBatchID || f.stored(QStringLiteral("job-b")).uploadBatchID == u"OLD");
    }

    // Songs chosen again after their release: the line says so rather than sending the user to the
    // preflight problems; the preflight text stays when nothing was chosen or a match is not released.
    void chosenReleasedSaysSo_data()
    {
        QTest::addColumn<QList<Change>>("changes"); // applied to job-a (rec-1), job-b (rec-2)
        QTest::addColumn<QStringList>("records");   // empty: no record ids
        QTest::addColumn<QStringList>("jobs");      // empty: no job ids
        QTest::addColumn<QString>("message");

        const QString released = QStringLiteral("所选版本均已发行，无需重复发行");
        const QString none = QStringLiteral("当前账号没有预检通过的歌曲，请查看每首歌的预检问题");
        // A job counts as released by its mark or by its state. The two changes set one each, so
        // each way is tested without the other.
        const Change marked = [](FanqieUploadJob &j) { j.releaseMark = QStringLiteral("已发行"); };
        const Change listed = [](FanqieUploadJob &j) { j.state = QStringLiteral("已上架"); };
        const Change noAudio = [](FanqieUploadJob &j) { j.audioPath = QStringLiteral("/nonexistent.mp3"); };
        const Change keep = [](FanqieUploadJob &) {};

        QTest::newRow("chosen records, all marked") << QList<Change>{marked, marked} << QStringList{"rec-1", "rec-2"}
                                                    << QStringList{} << released;
        // job-b fails the preflight but was not chosen, so it must have no influence on the
        // message.
        QTest::newRow("chosen job on the site") << QList<Change>{listed, noAudio} << QStringList{} << QStringList{"job-a"}
                                                << released;
        // The records match both jobs and the job list matches job-a alone. job-b is ready and
        // unreleased, so this message can appear only if the two filters are intersected. With a
        // union, job-b would be uploaded.
        QTest::newRow("records and jobs, the match released") << QList<Change>{marked, keep} << QStringList{"rec-1", "rec-2"}
                                                              << QStringList{"job-a"} << released;
        // job-a is released and job-b fails its preflight. The user still has a problem to look at
        // in job-b, so the preflight text is the useful one.
        QTest::newRow("one match not released") << QList<Change>{marked, noAudio} << QStringList{}
                                                << QStringList{"job-a", "job-b"} << none;
        // Both jobs are released, but without a choice the text about chosen songs would make no
        // sense.
        QTest::newRow("nothing chosen") << QList<Change>{marked, marked} << QStringList{} << QStringList{} << none;
        // Guards the empty case: "all matches are released" is trivially true for no matches, and
        // must not be reported for an unknown ID.
        QTest::newRow("the choice matches no job") << QList<Change>{marked, marked} << QStringList{} << QStringList{"job-x"}
                                                   << none;
    }

    void chosenReleasedSaysSo()
    {
        QFETCH(QList<Change>, changes);
        QFETCH(QStringList, records);
        QFETCH(QStringList, jobs);
        QFETCH(QString, message);
        UploadFixture f;
        seedTwo(f, changes);
        const auto ids = [](const QStringList &list) {
            // An empty column becomes an unset filter and not an empty set, because an empty set
            // would mean a choice that matches nothing.
            return list.isEmpty() ? FanqieUploadManager::IDSet() : FanqieUploadManager::IDSet(QSet<QString>(list.begin(), list.end()));
        };
        f.manager->startBatchUpload(ids(records), ids(jobs));
        QCOMPARE(f.manager->message(), message);
        QVERIFY(!f.manager->isWorking());
    }

    // Setting the working flag by hand stands in for a running task. A second start has to leave
    // that task's status line alone and must not create a batch over it.
    void silentWhileWorking()
    {
        UploadFixture f;
        f.seed({f.job(QStringLiteral("job-a"), QStringLiteral("rec-1"), QStringLiteral("甲歌"))});
        f.manager->setIsWorking(true);
        f.manager->setMessage(QStringLiteral("原状态"));
        f.manager->startBatchUpload(std::nullopt, std::nullopt);
        QCOMPARE(f.manager->message(), QStringLiteral("原状态"));
        QVERIFY(!f.manager->batch());
    }

    // Looks at the batch right after the start, before the event loop has moved it on, then at the
    // jobs file and the tag sent to the page. The seeding order b, a, c differs from the ID order
    // so that the queue and the key can be told apart.
    void startStampsAndKeysTheBatch()
    {
        UploadFixture f;
        // Shares rec-1 with job-a, so that three jobs belong to only two records.
        FanqieUploadJob b = f.job(QStringLiteral("job-b"), QStringLiteral("rec-1"), QStringLiteral("乙歌"));
        // job-b is seeded first, so its flag decides the mode of the whole batch.
        b.fastReleaseMode = false;
        b.automaticUploadPaused = true; // a manual batch takes paused jobs
        b.signingCompany = QStringLiteral("甲");
        FanqieUploadJob a = f.job(QStringLiteral("job-a"), QStringLiteral("rec-1"), QStringLiteral("甲歌"));
        a.signingCompany = QStringLiteral("乙"); // "personal" jobs may carry different companies
        FanqieUploadJob c = f.job(QStringLiteral("job-c"), QStringLiteral("rec-2"), QStringLiteral("丙歌"));
        f.seed({b, a, c});
        f.manager->setIsWorking(false);
        // The test answers no script itself; what it checks first is already fixed when
        // startBatchUpload returns.
        f.page = [](const QString &) { return std::optional<QJsonValue>(); };
        f.manager->startBatchUpload(std::nullopt, std::nullopt);
        QVERIFY(f.manager->isWorking());
        QVERIFY(f.manager->batchRunning());
        QCOMPARE(f.manager->batchProgress(), QStringLiteral("正在准备 0/3"));
        QCOMPARE(f.manager->message(), QStringLiteral("预检通过 3 首 · 需补资料 0 首"));
        const UploadBatch *batch = f.manager->batch();
        // The key joins the sorted job IDs, so the same set of songs gives the same key whatever
        // its order. The checks below show that the queue keeps the seeded order, with job-b
        // first.
        QCOMPARE(batch->key, QStringLiteral("job-a|job-b|job-c"));
        QCOMPARE(batch->jobs.at(0).id, QStringLiteral("job-b"));
        QCOMPARE(batch->jobs.at(1).id, QStringLiteral("job-a"));
        QVERIFY(!batch->fast); // the first job's flag wins over the manager's default
        // Distinct records are counted: job-a and job-b share rec-1 and job-c has rec-2, which
        // makes 2 and not 3.
        QCOMPARE(batch->activeRecords.size(), 2);
        // Upper-case hex without braces is required. The default text of a QUuid is lower-case and
        // in braces, so it would not match.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")).match(batch->id).hasMatch());
        // Read from the file because the stamp must outlast the process. job-b was seeded as
        // paused, so its false shows that a manual start clears the pause.
        for (const FanqieUploadJob &j : f.onDisk()) {
            QCOMPARE(j.uploadBatchID, batch->id);
            QCOMPARE(j.materialSubmissionStarted, false);
            QCOMPARE(j.automaticUploadPaused, false);
            QCOMPARE(j.scheduledUpload, false);
        }
        // The tag goes to the page as a JSON string.
        QTRY_VERIFY(f.session->count(QStringLiteral("sessionStorage.setItem('hvReleaseBatchID', \"") + batch->id + QStringLiteral("\")")) == 1);
        // Lets the run end before the fixture goes out of scope.
        QTRY_VERIFY(!f.manager->isWorking());
    }

    // Follows a batch from the first upload through the press of Next to a contract check that
    // fails. The order that matters most is that the submission flags reach the disk before the
    // press does.
    void threeFastSongsReachAuthorization()
    {
        UploadFixture f;
        f.seed({f.job(QStringLiteral("job-1"), QStringLiteral("rec-1"), QStringLiteral("一")),
                f.job(QStringLiteral("job-2"), QStringLiteral("rec-2"), QStringLiteral("二")),
                f.job(QStringLiteral("job-3"), QStringLiteral("rec-3"), QStringLiteral("三"))});
        QList<std::optional<bool>> flagsAtPress;
        QString pressedWith;
        f.page = [&](const QString &script) -> std::optional<QJsonValue> {
            if (!script.contains(advanceCall))
                return std::nullopt;
            // Read from disk inside the callback, at the moment the page receives the press. These
            // are the flags that a process killed right now would find on its next start.
            for (const FanqieUploadJob &j : f.onDisk())
                flagsAtPress.append(j.materialSubmissionStarted);
            pressedWith = script;
            return QJsonValue(QStringLiteral("authorization"));
        };
        QStringList progress;
        // Collected from the signal because the intermediate lines are replaced too quickly to be
        // polled.
        connect(f.manager.get(), &FanqieUploadManager::batchProgressChanged, this, [&] { progress.append(f.manager->batchProgress()); });
        f.manager->startBatchUpload(std::nullopt, std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(!f.manager->isWorking(), 20000);

        // The second value is true for a song with another one after it and false for the last:
        // true, true, false for three songs.
        QCOMPARE(f.uploads, (QList<QPair<QString, bool>>{{QStringLiteral("job-1"), true}, {QStringLiteral("job-2"), true}, {QStringLiteral("job-3"), false}}));
        // Six lines: one for the preparation, one per song, one for the change to authorization,
        // and a closing one. The closing line still counts 3/3 uploads, since the problem came
        // after them.
        QCOMPARE(progress, (QStringList{QStringLiteral("正在准备 0/3"), QStringLiteral("正在上传 1/3：一"), QStringLiteral("正在上传 2/3：二"),
                                        QStringLiteral("正在上传 3/3：三"), QStringLiteral("3 首素材上传完成，正在进入授权步骤"),
                                        QStringLiteral("已上传 3/3 首，遇到问题")}));
        QCOMPARE(flagsAtPress, (QList<std::optional<bool>>{true, true, true}));
        // The expected number of songs travels as a JSON array spread into the call, so three
        // songs end the script with [3].
        QVERIFY(pressedWith.endsWith(QStringLiteral("(...[3])")));
        // One page serves the whole batch; opening another for each song would split the release.
        QCOMPARE(f.session->openedPages, QList<QUrl>{QUrl(UploadFixture::uploadPage)});
        // This page lists no songs at its authorization step, so the contract check fails: the songs
        // stay at authorization, marked as not released, and the contract waits for the user.
        const QString mismatch = QStringLiteral("官网合同歌曲与本批队列不一致，请核对作品编号");
        for (const QString &id : {QStringLiteral("job-1"), QStringLiteral("job-2"), QStringLiteral("job-3")}) {
            QCOMPARE(f.stored(id).state, QStringLiteral("等待授权"));
            QCOMPARE(f.stored(id).releaseMark, QStringLiteral("发行失败"));
            QCOMPARE(f.stored(id).detail, QStringLiteral("发行步骤未完成，请核对官网草稿后继续：") + mismatch);
            // The submission time stays set although the contract failed, because the materials
            // did go to the site.
            QVERIFY(f.stored(id).submittedAt);
        }
        QCOMPARE(f.manager->authorizationJobIDs(), (QStringList{QStringLiteral("job-1"), QStringLiteral("job-2"), QStringLiteral("job-3")}));
        QCOMPARE(f.manager->message(), QStringLiteral("批量上传停在当前歌曲：") + mismatch);
        QVERIFY(f.manager->uploadRetryCounts().isEmpty()); // never restarted after authorization
        QVERIFY(!f.manager->batchRunning());
    }

    // With two songs, the first is uploaded in fast mode and the last is not. Each detail text is
    // read at the next event: job-1's when the upload of job-2 begins, job-2's at the press of
    // Next. The first says that uploading goes on in the background, the second that the page has
    // confirmed the files.
    void songDetailsFollowTheFastFlag()
    {
        UploadFixture f;
        f.seed({f.job(QStringLiteral("job-1"), QStringLiteral("rec-1"), QStringLiteral("一")),
                f.job(QStringLiteral("job-2"), QStringLiteral("rec-2"), QStringLiteral("二"))});
        QStringList details;
        f.onUpload = [&](const FanqieUploadJob &job, bool) {
            if (job.id == u"job-2")
                details.append(f.stored(QStringLiteral("job-1")).detail);
        };
        f.page = [&](const QString &script) -> std::optional<QJsonValue> {
            if (!script.contains(advanceCall))
                return std::nullopt;
            details.append(f.stored(QStringLiteral("job-2")).detail);
            // Any answer other than "authorization" ends the batch before the contract, so job-2
            // keeps its state of waiting for submission.
            return QJsonValue(QStringLiteral("authorization-not-confirmed"));
        };
        f.manager->startBatchUpload(std::nullopt, std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(!f.manager->isWorking(), 20000);
        QCOMPARE(details, (QStringList{QStringLiteral("快速模式：素材已交给网页，后台上传继续；词曲与歌手 ID 已绑定"),
                                       QStringLiteral("音频、歌词与封面已由番茄网页确认；词曲本人署名、歌手 ID 绑定已回读核验")}));
        QCOMPARE(f.stored(QStringLiteral("job-2")).state, QStringLiteral("待网页提交"));
    }

    // The submission flag may be taken back only if two things agree: the answer says that Next
    // could not be pressed, and the page reports that no press took place. In all other cases the
    // flag stays, so that a possible submission is not repeated.
    void notConfirmedAnswers_data()
    {
        QTest::addColumn<QJsonValue>("answer");
        QTest::addColumn<QJsonValue>("neverPressed");
        QTest::addColumn<bool>("flagsAfter");
        QTest::addColumn<QString>("message");
        QTest::newRow("disabled Next, page proves no press") << QJsonValue(QStringLiteral("next-button-disabled")) << QJsonValue(true) << false
                                                             << "未确认进入番茄授权步骤：next-button-disabled；本批进度已保留";
        // The answer alone would allow the flag to be cleared, but the page gives null instead of
        // true. An unclear reply counts as a possible press.
        QTest::newRow("missing Next, flag unclear") << QJsonValue(QStringLiteral("next-button-missing")) << QJsonValue(QJsonValue::Null) << true
                                                    << "未确认进入番茄授权步骤：next-button-missing；本批进度已保留";
        // Validation runs after the press, so the flag stays even though the page reports that
        // nothing was clicked.
        QTest::newRow("validation after the press") << QJsonValue(QStringLiteral("form-validation-failed")) << QJsonValue(true) << true
                                                    << "未确认进入番茄授权步骤：form-validation-failed；本批进度已保留";
        // An answer that is not a string leaves the code in the message empty, and the flag stays.
        QTest::newRow("a number") << QJsonValue(3) << QJsonValue(true) << true << "未确认进入番茄授权步骤：；本批进度已保留";
    }

    void notConfirmedAnswers()
    {
        QFETCH(QJsonValue, answer);
        QFETCH(QJsonValue, neverPressed);
        QFETCH(bool, flagsAfter);
        QFETCH(QString, message);
        UploadFixture f;
        f.seed({f.job(QStringLiteral("job-1"), QStringLiteral("rec-1"), QStringLiteral("一"))});
        f.page = [&](const QString &script) -> std::optional<QJsonValue> {
            if (script.contains(advanceCall))
                return answer;
            // Compared as a whole, since this exact question decides whether the flag can be
            // cleared.
            if (script == u"window.hvUploader.materialNextClicked === false")
                return neverPressed;
            return std::nullopt;
        };
        f.manager->startBatchUpload(std::nullopt, std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(!f.manager->isWorking(), 20000);
        QCOMPARE(f.manager->message(), QStringLiteral("批量上传停在当前歌曲：") + message);
        QCOMPARE(f.stored(QStringLiteral("job-1")).materialSubmissionStarted, flagsAfter);
        // Memory and file are both checked. A flag cleared only in memory would come back after a
        // restart and block the song.
        QCOMPARE(f.onDisk(QStringLiteral("job-1"))->materialSubmissionStarted, flagsAfter);
        QCOMPARE(f.stored(QStringLiteral("job-1")).state, QStringLiteral("待网页提交"));
        QVERIFY(f.manager->authorizationJobIDs().isEmpty());
    }

    // Calls the step to authorization directly, so the first write that can fail is the one that
    // records the submission flags.
    void anUnwritableJobsFileStopsThePress()
    {
        UploadFixture f;
        f.seed({f.job(QStringLiteral("job-1"), QStringLiteral("rec-1"), QStringLiteral("一"))});
        // The file has to go first, because a folder cannot be created under a name that is taken.
        QFile::remove(FanqieUploadManager::jobsURL());
        QVERIFY(QDir().mkpath(FanqieUploadManager::jobsURL())); // a folder in its place stops root too
        const auto outcome = await(f.manager->advanceBatchToAuthorization({QStringLiteral("job-1")}));
        QVERIFY(outcome.error);
        QVERIFY2(errorOf(outcome.error).startsWith(QStringLiteral("发行记录保存失败：")), qPrintable(errorOf(outcome.error)));
        // The flags could not be saved, so the press must not be sent. The reverse order could
        // submit songs without leaving a trace on disk.
        QCOMPARE(f.session->count(advanceCall), 0);
    }

    // The pause arrives while job-2 is uploading. That upload still finishes and counts, giving
    // 2/3, and job-3 is not begun.
    void pauseDuringTheSecondSong()
    {
        UploadFixture f;
        f.seed({f.job(QStringLiteral("job-1"), QStringLiteral("rec-1"), QStringLiteral("一")),
                f.job(QStringLiteral("job-2"), QStringLiteral("rec-2"), QStringLiteral("二")),
                f.job(QStringLiteral("job-3"), QStringLiteral("rec-3"), QStringLiteral("三"))});
        f.onUpload = [&](const FanqieUploadJob &job, bool) {
            if (job.id == u"job-2")
                f.manager->pauseBatchUpload();
        };
        f.manager->startBatchUpload(std::nullopt, std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(!f.manager->isWorking(), 20000);
        QCOMPARE(f.uploads.size(), 2);
        for (const QString &id : {QStringLiteral("job-1"), QStringLiteral("job-2"), QStringLiteral("job-3")}) {
            // All three jobs are paused on disk, including job-3 which had not started, so that
            // none of them is picked up again by itself.
            QCOMPARE(f.onDisk(id)->state, QStringLiteral("待重试"));
            QCOMPARE(f.onDisk(id)->automaticUploadPaused, true);
        }
        QCOMPARE(f.manager->batchProgress(), QStringLiteral("已暂停，2/3 首素材上传完成"));
        QCOMPARE(f.manager->message(), QStringLiteral("批量上传已暂停；当前页面中的草稿请保留并核对。"));
        QCOMPARE(f.session->count(advanceCall), 0);
    }

    // job-2 disappears during the first upload. The loop passes over it and still uploads job-3,
    // but Next is not pressed for the incomplete batch, and the progress line stays at the last
    // song.
    void aJobDeletedMidBatchIsSkipped()
    {
        UploadFixture f;
        f.seed({f.job(QStringLiteral("job-1"), QStringLiteral("rec-1"), QStringLiteral("一")),
                f.job(QStringLiteral("job-2"), QStringLiteral("rec-2"), QStringLiteral("二")),
                f.job(QStringLiteral("job-3"), QStringLiteral("rec-3"), QStringLiteral("三"))});
        f.onUpload = [&](const FanqieUploadJob &job, bool) {
            if (job.id == u"job-1")
                f.store().remove(QStringLiteral("job-2"));
        };
        f.manager->startBatchUpload(std::nullopt, std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(!f.manager->isWorking(), 20000);
        QCOMPARE(f.uploads.size(), 2);
        QCOMPARE(f.session->count(advanceCall), 0);
        QCOMPARE(f.stored(QStringLiteral("job-3")).state, QStringLiteral("待网页提交"));
        QCOMPARE(f.manager->batchProgress(), QStringLiteral("正在上传 3/3：三"));
    }

    void restartAfterTwoSecondsUnlessPaused_data()
    {
        QTest::addColumn<bool>("pauseWhileWaiting");
        QTest::newRow("restart") << false;
        QTest::newRow("pause during the wait") << true;
    }

    void restartAfterTwoSecondsUnlessPaused()
    {
        QFETCH(bool, pauseWhileWaiting);
        UploadFixture f;
        f.seed({f.job(QStringLiteral("job-1"), QStringLiteral("rec-1"), QStringLiteral("一"))});
        QStringList batchIDs;
        f.onUpload = [&](const FanqieUploadJob &, bool) {
            // Noted before the throw, so the failed attempt is counted as well. The size of the
            // list is thus the number of upload attempts.
            batchIDs.append(f.manager->batch()->id);
            if (batchIDs.size() == 1)
                throw ChromeSessionFailure::interrupted(); // not retried on the page; the batch restarts
        };
        // Closing the page comes after the failure and before the restart, which places the pause
        // inside the waiting time.
        f.session->onCloseUploadPage = [&] {
            if (pauseWhileWaiting)
                f.manager->pauseBatchUpload();
        };
        f.clock.setIdleAdvance(false); // the 2-second wait lasts until the test moves the clock
        f.manager->startBatchUpload(std::nullopt, std::nullopt);
        // The closed page is the sign that the failure has been handled and the wait has begun.
        // With the clock held still, the checks below cannot race against the restart.
        QTRY_COMPARE_WITH_TIMEOUT(f.session->closedUploadPages, 1, 20000);
        // Back to waiting for upload, so the restart can select the job again.
        QCOMPARE(f.stored(QStringLiteral("job-1")).state, QStringLiteral("待上传"));
        QVERIFY(f.manager->isWorking()); // held through the 2-second wait
        f.clock.setIdleAdvance(true);
        if (pauseWhileWaiting) {
            QTRY_VERIFY_WITH_TIMEOUT(!f.manager->isWorking(), 20000);
            f.clock.advance(std::chrono::seconds(10)); // well past the 2-second wait: no restart comes
            // Gives a wrongly scheduled restart the chance to run before the attempts are counted;
            // without it the check could pass too early.
            QVERIFY(settle());
            QCOMPARE(batchIDs.size(), 1);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(batchIDs.size(), 2, 20000);
            // A restart is a new batch with its own ID, so the page of the broken attempt cannot
            // be taken for the new one.
            QVERIFY(batchIDs.at(0) != batchIDs.at(1));
            QTRY_VERIFY_WITH_TIMEOUT(!f.manager->isWorking(), 20000);
        }
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestBatchUpload)
#include "tst_batchupload.moc"
