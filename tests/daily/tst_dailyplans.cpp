/*
 * Drives the daily plan operations of AppModel: preparing a batch, replacing given-up songs, and
 * saving, starting, retrying, skipping and removing plans. Each test builds a model through
 * makeModel, which installs a ScriptedRunBody, so a started run only waits until the test finishes
 * or cancels it. Preparation creates a run and its placeholder records; the tests then set record
 * states by hand to stand for what generation would have done. Results are mostly read back from
 * the settings and the records file, so a change that stays in memory is noticed. A DailyMusicRun
 * held in a test is a copy and has to be fetched again after the model changes it.
 */
#include "DailyFixture.h"
#include "release/model/FanqieUploadManager.h"

#include <QDir>

using namespace hv;
using namespace hv::test;

namespace {
const QString savedText = QStringLiteral("任务已保存；默认手动执行，已有批次保持原数量和题材。");
// One text serves each kind of refusal in saveRefusals, so the message alone does not tell which
// check turned the plan down.
const QString refusedText = QStringLiteral("请填写账号、音乐人、1～200首数量和有效题材来源。");

GenerationRecord songRecord(const QString &id, const QString &status)
{
    GenerationRecord r;
    r.id = id;
    r.title = QStringLiteral("歌 ") + id;
    r.status = status;
    r.startedAt = QDateTime::currentDateTimeUtc();
    r.workflow = true;
    return r;
}
} // namespace

using PlanChange = std::function<void(DailyMusicPlan &, AppModel &)>;
// Lets QTest carry a function as a data column, so that a row can change the plan, the model or
// both.
Q_DECLARE_METATYPE(PlanChange)

class TestDailyPlans : public QObject
{
    Q_OBJECT
    std::unique_ptr<CreativeFixture> f;
    // Outlives the fixture and is reused from test to test; makeModel gives it a new state.
    ScriptedRunBody body;

    AppModel &makeModel(const QList<DailyMusicPlan> &plans = {})
    {
        AppModel &model = f->makeModel(false);
        // Replacing the state also drops the shared pointer that a run left waiting by an earlier
        // test watches, so that run ends without touching this one. It has to come before install,
        // since it would clear the model pointer install sets.
        body = ScriptedRunBody();
        body.install(model);
        model.setDailyPlans(plans);
        return model;
    }
    // Overwrites the job and lyrics as well as the status. A call without them clears what the
    // record had, so a song that should keep its job needs the job passed again.
    static void setRecordStatus(AppModel &model, const QString &id, const QString &status,
                                std::optional<QString> jobID = std::nullopt, std::optional<QString> lyrics = std::nullopt)
    {
        model.updateRecord(id, [&](GenerationRecord &r) {
            r.status = status;
            r.apiJobId = jobID;
            r.lyrics = lyrics;
        });
    }
    // A plan with a prepared batch whose run is not working, as the scheduler would leave it.
    DailyMusicRun preparedRun(AppModel &model, const DailyMusicPlan &plan, const QString &day)
    {
        // The run is looked up by the ID that preparation forms, plan ID, dash and day. If no run
        // had been made, runOf would return an empty one.
        model.prepareDailyRecords(plan, day, hv::clock().now());
        return runOf(model, plan.id + u'-' + day);
    }

private slots:
    // Set once before any model exists, so that local days and hours do not depend on the
    // machine's time zone.
    void initTestCase() { qputenv("TZ", "UTC"); }
    void init() { f = std::make_unique<CreativeFixture>(); }
    void cleanup() { f.reset(); }

    // ---- batch preparation ---------------------------------------------------------------

    void preparationMakesOneRunAndItsPlaceholders()
    {
        DailyMusicPlan plan = dailyPlan(QStringLiteral("P1"));
        plan.signingCompany = QStringLiteral("某某文化");
        plan.fastReleaseMode = false;
        AppModel &model = makeModel({plan});
        model.addGenerationRecord(QStringLiteral("OTHER"), QStringLiteral("别的歌"), RecordStatus::succeeded);
        model.prepareDailyRecords(plan, QStringLiteral("2025-03-07"), hv::clock().now());
        // The second call with the same plan and day must find the run of the first: there is
        // still one run, and no further records appear.
        model.prepareDailyRecords(plan, QStringLiteral("2025-03-07"), hv::clock().now());
        QCOMPARE(model.dailyRuns().size(), 1);
        const DailyMusicRun run = storedRuns().at(0);
        QCOMPARE(run.id, QStringLiteral("P1-2025-03-07"));
        QCOMPARE(run.requestIDs.size(), 3);
        QCOMPARE(run.state, DailyRunState::waiting);
        QCOMPARE(run.detail, QStringLiteral("已排队，等待开始"));
        // Parsing and printing the ID again proves its form: a UUID in capitals without braces. A
        // text that is not a UUID parses to the null UUID and so fails the comparison.
        for (const QString &id : run.requestIDs)
            QCOMPARE(id, QUuid::fromString(id).toString(QUuid::WithoutBraces).toUpper());

        const QJsonArray records = storedRecords(model);
        QCOMPARE(records.size(), 4);
        const QJsonObject first = records.at(0).toObject();
        // New placeholders go to the front one after another, so the last slot comes first: index
        // 0 is song 3, index 2 is song 1, and the three stand before the song that was already
        // there.
        QCOMPARE(first.value(u"id").toString(), run.requestIDs[2]);
        QCOMPARE(first.value(u"title").toString(), QStringLiteral("阿木 · 原创 · 第 3 首"));
        QCOMPARE(records.at(2).toObject().value(u"title").toString(), QStringLiteral("阿木 · 原创 · 第 1 首"));
        QCOMPARE(first.value(u"status").toString(), QStringLiteral("排队中"));
        QCOMPARE(first.value(u"signingIdentity").toString(), QStringLiteral("personal"));
        QCOMPARE(first.value(u"signingCompany").toString(), QStringLiteral("某某文化"));
        // The default true makes a missing key fail here; only a stored false passes.
        QCOMPARE(first.value(u"fastReleaseMode").toBool(true), false);
        QCOMPARE(first.value(u"workflow").toBool(), true);
        QCOMPARE(first.value(u"dailyPlanID").toString(), QStringLiteral("P1"));
        QCOMPARE(first.value(u"dailyOutputFolder").toString(), QStringLiteral("/tmp/out/每日任务/acc-1/artist-P1/2025-03-07"));
        QVERIFY(!first.contains(u"outputFolder") && !first.contains(u"batchCoverPath"));
    }

    void preparationLeavesExistingSongsAlone()
    {
        const DailyMusicPlan plan = dailyPlan(QStringLiteral("P1"));
        AppModel &model = makeModel({plan});
        DailyMusicRun run;
        run.id = QStringLiteral("P1-D");
        run.planID = plan.id;
        run.day = QStringLiteral("D");
        // The run exists already and two of its three songs have records. Only C lacks one, so a
        // single placeholder is added in front and A moves to index 1 with its status unchanged.
        run.requestIDs = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        run.state = DailyRunState::waiting;
        model.setDailyRuns({run});
        model.setGenerationRecords({songRecord(QStringLiteral("A"), RecordStatus::generating),
                                    songRecord(QStringLiteral("B"), RecordStatus::succeeded)});
        model.prepareDailyRecords(plan, QStringLiteral("D"), hv::clock().now());
        QCOMPARE(model.generationRecords().size(), 3);
        QCOMPARE(model.generationRecords().at(0).id, QStringLiteral("C"));
        QCOMPARE(model.generationRecords().at(1).status, RecordStatus::generating);
    }

    void outsideValuesStayOneFolderEach_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("musician");
        QTest::addColumn<QString>("expected");
        // A separator inside a value becomes an underscore, so ../x turns into the single name
        // .._x. In the next row the name .. becomes two underscores, and an empty value becomes
        // one, so that no folder level disappears.
        QTest::newRow("climbing account, separator in the id") << "../x" << "a/b" << "/tmp/out/每日任务/.._x/a_b/D";
        QTest::newRow("dot names and empty") << ".." << "" << "/tmp/out/每日任务/__/_/D";
        // The length 3 is given because the NUL in the middle would otherwise end the text after
        // n.
        QTest::newRow("backslash and NUL") << QStringLiteral("a\\b") << QString::fromUtf16(u"n\0m", 3) << "/tmp/out/每日任务/a_b/n_m/D";
        // A component holds at most 255 bytes: a longer one keeps its start, cut between characters,
        // and the first 8 hex digits of its whole text's SHA-256.
        const QString root = QStringLiteral("/tmp/out/每日任务/");
        QTest::newRow("255 bytes stay whole") << QString(255, u'a') << "m" << root + QString(255, u'a') + "/m/D";
        // 246 bytes of the start, a dash and 8 hex digits make exactly 255. The next row has the
        // same first 246 bytes, and only the digits keep the two folders apart.
        QTest::newRow("256 bytes are cut and marked") << QString(256, u'a') << "m" << root + QString(246, u'a') + "-02d7160d/m/D";
        QTest::newRow("another ending stays apart") << QString(299, u'a') + u'b' << "m" << root + QString(246, u'a') + "-daf00507/m/D";
        // Each emoji takes 4 bytes in UTF-8, so 70 of them are 280 and too long. 61 fit into 246
        // bytes as 244; a 62nd would be cut in half. With the 9 bytes of the mark the name has
        // 253.
        QTest::newRow("cut between characters") << "A" << QStringLiteral("😀").repeated(70)
                                                << root + "A/" + QStringLiteral("😀").repeated(61) + "-6461d28f/D";
    }
    void outsideValuesStayOneFolderEach()
    {
        QFETCH(QString, account);
        QFETCH(QString, musician);
        QFETCH(QString, expected);
        DailyMusicPlan plan = dailyPlan(QStringLiteral("P1"));
        plan.accountID = account;
        plan.musicianID = musician;
        AppModel &model = makeModel({plan});
        model.prepareDailyRecords(plan, QStringLiteral("D"), hv::clock().now());
        const QString folder = storedRecords(model).at(0).toObject().value(u"dailyOutputFolder").toString();
        QCOMPARE(folder, expected);
        // cleanPath resolves dot names, so a folder that climbs out of the task root would lose
        // this prefix even if its raw text still had it.
        QVERIFY(QDir::cleanPath(folder).startsWith(QStringLiteral("/tmp/out/每日任务/")));
    }

    // ---- replenishment -------------------------------------------------------------------

    void givenUpSlotsGetAtMostTwoReplacements()
    {
        DailyMusicPlan plan = dailyPlan(QStringLiteral("P1"));
        AppModel &model = makeModel({plan});
        DailyMusicRun run = preparedRun(model, plan, QStringLiteral("D"));
        const QString first = run.requestIDs[1];
        // The three slots differ: slot 0 has a job, slot 1 is given up, and slot 2 is still the
        // placeholder from preparation. Only slot 1 is due for a replacement.
        setRecordStatus(model, run.requestIDs[0], RecordStatus::generating, QStringLiteral("job-0"));
        setRecordStatus(model, first, RecordStatus::skipped);
        QList<DailyMusicRun> runs = model.dailyRuns();
        // Three blank topics are enough to show later that the list itself is removed, not just
        // one entry of it.
        runs[0].selectedTopics = QList<ReferenceSong>(3);
        runs[0].state = DailyRunState::submitted;
        model.setDailyRuns(runs);

        QVERIFY(model.replenishFailedDailySongs());
        run = storedRuns().at(0);
        QCOMPARE(run.failedRequestIDs, QStringList{first});
        // The count is kept under the slot's index, counted from 0 and written as text. It belongs
        // to the slot and not to the song, whose ID changes with each replacement.
        QCOMPARE(run.replacementCounts, (QMap<QString, qint64>{{QStringLiteral("1"), 1}}));
        QVERIFY(run.requestIDs[1] != first);
        QVERIFY(!run.selectedTopics); // chosen again by the run body
        // Slot 0 alone has a job, so it is the one song that counts as submitted. The run goes
        // back to waiting so that the others can be made.
        QCOMPARE(run.submitted, 1);
        QCOMPARE(run.state, DailyRunState::waiting);
        QCOMPARE(run.detail, QStringLiteral("失败歌曲自动补位，保留已完成歌曲；每个位置最多补位两次"));
        QCOMPARE(storedPlans().at(0).executionDay, QStringLiteral("D"));
        QCOMPARE(storedQueue(), QStringList{plan.id});
        // The given-up song keeps its record. The new one gets its own at the front, titled with
        // the same slot number 2.
        QCOMPARE(model.recordByID(first)->status, RecordStatus::skipped);
        QCOMPARE(model.generationRecords().at(0).id, run.requestIDs[1]);
        QCOMPARE(model.generationRecords().at(0).title, QStringLiteral("阿木 · 原创 · 第 2 首"));

        setRecordStatus(model, run.requestIDs[1], RecordStatus::skipped);
        QVERIFY(model.replenishFailedDailySongs());
        // The ID is read again from the stored run, because run still names the first replacement
        // and not the second.
        setRecordStatus(model, storedRuns().at(0).requestIDs[1], RecordStatus::skipped);
        const QList<DailyMusicRun> before = model.dailyRuns();
        QVERIFY(!model.replenishFailedDailySongs()); // third time: final
        QCOMPARE(model.dailyRuns(), before);
        QCOMPARE(storedRuns().at(0).replacementCounts->value(QStringLiteral("1")), 2);
    }

    void replenishmentSkipsWhatItMustNotTouch_data()
    {
        QTest::addColumn<PlanChange>("change");
        QTest::newRow("latest run skipped") << PlanChange([](DailyMusicPlan &plan, AppModel &model) {
            model.skipArtistBatch(plan.id);
            QList<GenerationRecord> records = model.generationRecords();
            // Skipping the batch leaves its songs stopped. They are set back to skipped, which
            // would normally call for a replacement, so that only the state of the run can prevent
            // it.
            for (GenerationRecord &r : records)
                r.status = RecordStatus::skipped;
            model.setGenerationRecords(records);
        });
        QTest::newRow("a run works") << PlanChange([](DailyMusicPlan &, AppModel &model) { model.setDailyRunning(true); });
        QTest::newRow("another day is the working batch")
            << PlanChange([](DailyMusicPlan &plan, AppModel &) { plan.executionDay = QStringLiteral("OTHER"); });
        QTest::newRow("plan disabled") << PlanChange([](DailyMusicPlan &plan, AppModel &) { plan.enabled = false; });
        // The next titles cannot be read, so there is nothing to give a new song, and the run has
        // to stay as it was.
        QTest::newRow("unreadable title file")
            << PlanChange([](DailyMusicPlan &plan, AppModel &) { plan.titlesFile = QStringLiteral("/nonexistent/t.txt"); });
    }
    void replenishmentSkipsWhatItMustNotTouch()
    {
        QFETCH(PlanChange, change);
        DailyMusicPlan plan = dailyPlan(QStringLiteral("P1"));
        AppModel &model = makeModel({plan});
        const DailyMusicRun run = preparedRun(model, plan, QStringLiteral("D"));
        setRecordStatus(model, run.requestIDs[0], RecordStatus::skipped);
        change(plan, model);
        // A change may have edited only the local plan, so it is handed to the model afterwards.
        // The runs are copied after that, which leaves replenishment as the only step that could
        // alter them.
        model.setDailyPlans({plan});
        const QList<DailyMusicRun> runs = model.dailyRuns();
        QVERIFY(!model.replenishFailedDailySongs());
        QCOMPARE(model.dailyRuns(), runs);
    }

    void titleFilePlanTakesTheNextTitlesOnly()
    {
        const QString titles = f->home.path() + QStringLiteral("/歌名.txt");
        // One title for two given-up slots: slot 0 gets it, and slot 1 keeps its old request ID
        // until there is another.
        writeFile(titles, "新歌一\n");
        DailyMusicPlan plan = dailyPlan(QStringLiteral("P1"));
        plan.titlesFile = titles;
        AppModel &model = makeModel({plan});
        const DailyMusicRun run = preparedRun(model, plan, QStringLiteral("D"));
        setRecordStatus(model, run.requestIDs[0], RecordStatus::skipped);
        setRecordStatus(model, run.requestIDs[1], RecordStatus::skipped);
        // This song has its lyrics, so it makes no claim on the title file and does not hold the
        // replacement back.
        setRecordStatus(model, run.requestIDs[2], RecordStatus::generating, QStringLiteral("job"), QStringLiteral("词"));
        QList<DailyMusicRun> runs = model.dailyRuns();
        runs[0].selectedTopics = QList<ReferenceSong>{{QStringLiteral("a"), QStringLiteral("a"), {}},
                                                      {QStringLiteral("b"), QStringLiteral("b"), {}},
                                                      {QStringLiteral("c"), QStringLiteral("c"), {}}};
        model.setDailyRuns(runs);

        QVERIFY(model.replenishFailedDailySongs());
        const DailyMusicRun after = storedRuns().at(0);
        QCOMPARE(after.failedRequestIDs, QStringList{run.requestIDs[0]});
        // A line of the file becomes a topic whose first two fields are both the title and whose
        // third is empty. Here the list of topics is kept and only slot 0 changes, while a plan
        // without a title file has it cleared.
        QCOMPARE(after.selectedTopics->at(0), (ReferenceSong{QStringLiteral("新歌一"), QStringLiteral("新歌一"), QString()}));
        QCOMPARE(after.requestIDs[1], run.requestIDs[1]);
        QCOMPARE(readFile(titles), QByteArray("新歌一\n")); // only the run body consumes titles
    }

    // A replaced slot must not take the title that a later, unwritten slot still has to consume.
    void titleFilePlanWaitsForUntitledSlots()
    {
        const QString titles = f->home.path() + QStringLiteral("/歌名.txt");
        writeFile(titles, "第四首\n第五首\n");
        DailyMusicPlan plan = dailyPlan(QStringLiteral("P1"));
        plan.titlesFile = titles;
        AppModel &model = makeModel({plan});
        const DailyMusicRun run = preparedRun(model, plan, QStringLiteral("D"));
        setRecordStatus(model, run.requestIDs[0], RecordStatus::skipped);
        setRecordStatus(model, run.requestIDs[1], RecordStatus::generating, QStringLiteral("job"), QStringLiteral("词"));
        setRecordStatus(model, run.requestIDs[2], RecordStatus::needsAttention); // its title is still the file's first line
        QList<DailyMusicRun> runs = model.dailyRuns();
        runs[0].selectedTopics = QList<ReferenceSong>(3);
        model.setDailyRuns(runs);
        // The refusal below is checked against the stored run, so the state set up here has to be
        // in the settings first.
        model.saveDailyState();

        QVERIFY(!model.replenishFailedDailySongs());
        QCOMPARE(storedRuns().at(0).requestIDs, run.requestIDs);

        // With a job and lyrics slot 2 no longer waits for a title. The first line is now free,
        // and the same call that was refused before gives it to slot 0.
        setRecordStatus(model, run.requestIDs[2], RecordStatus::generating, QStringLiteral("job-3"), QStringLiteral("词"));
        QVERIFY(model.replenishFailedDailySongs());
        QCOMPARE(storedRuns().at(0).selectedTopics->at(0).title, QStringLiteral("第四首"));
    }

    // ---- plan operations -----------------------------------------------------------------

    void saveRefusals_data()
    {
        QTest::addColumn<PlanChange>("change");
        QTest::newRow("invalid") << PlanChange([](DailyMusicPlan &p, AppModel &) { p.count = 0; });
        QTest::newRow("another account") << PlanChange([](DailyMusicPlan &p, AppModel &) { p.halvoraEmail = QStringLiteral("x@y"); });
        // The address is compared with its case: the same letters in capitals count as another
        // account.
        QTest::newRow("case-changed e-mail") << PlanChange([](DailyMusicPlan &p, AppModel &) { p.halvoraEmail = email.toUpper(); });
        QTest::newRow("signed out") << PlanChange([](DailyMusicPlan &, AppModel &m) { m.setIsAuthenticated(false); });
    }
    void saveRefusals()
    {
        QFETCH(PlanChange, change);
        AppModel &model = makeModel();
        DailyMusicPlan plan = dailyPlan(QStringLiteral("P1"));
        change(plan, model);
        QVERIFY(!model.saveDailyPlan(plan));
        QCOMPARE(model.dailyMessage(), refusedText);
        QVERIFY(storedPlans().isEmpty());
    }

    void savedEditKeepsTheBatch()
    {
        // The batch is prepared with 20 songs before the plan is edited. The edit to 10 applies to
        // the plan only, and the prepared run keeps its 20 request IDs.
        DailyMusicPlan plan = dailyPlan(QStringLiteral("P1"), QStringLiteral("阿木"), 20);
        AppModel &model = makeModel();
        QVERIFY(model.saveDailyPlan(plan));
        QCOMPARE(model.dailyMessage(), savedText);
        preparedRun(model, plan, QStringLiteral("D"));
        plan.count = 10;
        plan.style = QStringLiteral("民谣");
        QVERIFY(model.saveDailyPlan(plan));
        // Saving a plan under an ID that exists replaces it and adds no second one.
        QCOMPARE(storedPlans().size(), 1);
        QCOMPARE(storedPlans().at(0), plan);
        QCOMPARE(storedRuns().at(0).requestIDs.size(), 20);
    }

    void addPlanFromTheCreativeState()
    {
        AppModel &model = makeModel();
        model.setCreativeMode(QStringLiteral("parody"));
        // In this mode a topic source is needed, and none has been selected yet, so nothing is
        // stored. The same call goes through once a reference is set.
        model.addDailyPlan(QStringLiteral("acc"), QStringLiteral("m"), QStringLiteral("阿木"), 30, -4, 500, true, false);
        QCOMPARE(model.dailyMessage(), QStringLiteral("请选择发行账号、音乐人、成品目录及题材来源。"));
        QVERIFY(storedPlans().isEmpty());

        model.setSelectedReferences({ReferenceSong{QStringLiteral("h"), QStringLiteral("晴天"), QStringLiteral("歌手")}});
        model.addDailyPlan(QStringLiteral("acc"), QStringLiteral("m"), QStringLiteral("阿木"), 30, -4, 500, true, false);
        QCOMPARE(model.dailyMessage(),
                 QStringLiteral("任务已保存。榜单任务每天自动读取最新榜单；当天题材快照随任务保存，恢复时不会换歌。"));
        const DailyMusicPlan plan = storedPlans().at(0);
        QCOMPARE(plan.name, QStringLiteral("阿木 · 超级仿写"));
        // Numbers out of range are brought to the nearest allowed value instead of being refused:
        // 500 songs become 200, hour 30 becomes 23 and minute -4 becomes 0.
        QCOMPARE(plan.count, 200);
        QCOMPARE(plan.hour, 23);
        QCOMPARE(plan.minute, 0);
        QCOMPARE(plan.halvoraEmail, email);
        QCOMPARE(plan.outputFolder, f->output);
        QCOMPARE(plan.references.size(), 1);
        QVERIFY(plan.enabled && plan.autoUpload && !plan.scheduled && !plan.sourceRankID);
    }

    void handStartsMakeNewBatches()
    {
        const DailyMusicPlan plan = dailyPlan(QStringLiteral("P1"));
        AppModel &model = makeModel({plan});
        model.startArtistPlan(plan.id);
        const DailyMusicRun first = model.dailyRuns().at(0);
        // The first run is still working, as its scripted body has not been told to finish. The
        // second start nevertheless makes a run with a day of its own and leaves the plan waiting
        // in the queue.
        model.startArtistPlan(plan.id);
        QCOMPARE(model.dailyRuns().size(), 2);
        const DailyMusicRun second = model.dailyRuns().at(1);
        QVERIFY(first.day != second.day);
        QCOMPARE(storedPlans().at(0).executionDay, second.day);
        QCOMPARE(model.dailyRuns().at(0), first);
        QCOMPARE(storedQueue(), QStringList{plan.id});
        // Two batches of three songs each: the second start adds its own records and reuses none
        // of the first.
        QCOMPARE(model.generationRecords().size(), 6);

        DailyMusicPlan other = dailyPlan(QStringLiteral("P2"));
        other.halvoraEmail = QStringLiteral("x@y");
        model.setDailyPlans({plan, other});
        // A plan of another account and an ID that names no plan are both ignored, so the number
        // of runs stays at two.
        model.startArtistPlan(QStringLiteral("P2"));
        model.startArtistPlan(QStringLiteral("NONE"));
        QCOMPARE(model.dailyRuns().size(), 2);
    }

    void arrangeNeedsFinishedBatches()
    {
        DailyMusicPlan a = dailyPlan(QStringLiteral("P1"), QStringLiteral("阿木"), 1);
        DailyMusicPlan b = dailyPlan(QStringLiteral("P2"), QStringLiteral("小雨"), 1);
        AppModel &model = makeModel({a, b});
        const DailyMusicRun runA = preparedRun(model, a, QStringLiteral("DA"));
        preparedRun(model, b, QStringLiteral("DB"));
        // The only song of the first plan is given up, so that batch is finished, while the second
        // plan's song is still queued.
        setRecordStatus(model, runA.requestIDs[0], RecordStatus::skipped);
        FanqieUploadManager manager;
        const QList<DailyMusicPlan> plans = model.dailyPlans();
        model.arrangeSelectedNewBatches(manager);
        QCOMPARE(model.dailyMessage(), QStringLiteral("小雨：仍有未完成批次，请先继续执行或跳过本批"));
        // One unfinished batch holds back the whole selection: the first plan, which was ready,
        // gets no new batch either.
        QCOMPARE(model.dailyPlans(), plans);
        QCOMPARE(model.dailyRuns().size(), 2);

        model.skipArtistBatch(b.id);
        // Both batches are finished by now, so the refusal that follows comes from the running
        // creation alone.
        model.setIsRunning(true);
        model.arrangeSelectedNewBatches(manager);
        QCOMPARE(model.dailyMessage(), QStringLiteral("请等待当前创作提交完成后安排新批次"));
        model.setIsRunning(false);
        model.arrangeSelectedNewBatches(manager);
        QCOMPARE(model.dailyRuns().size(), 4);
        // Both plans get a new run, two old and two new, but one body works at a time: the first
        // plan starts and the second waits in the queue.
        QCOMPARE(body.started.size(), 1);
        QCOMPARE(body.started[0].plan.id, a.id);
        QCOMPARE(storedQueue(), QStringList{b.id});
        // The day of a batch started by hand is the date followed by a dash and more text, which
        // keeps several batches of one date apart.
        QVERIFY(storedPlans().at(1).executionDay->startsWith(AppModel::dailyDay(hv::clock().now()) + u'-'));
    }

    void retryContinuesWithoutRewriting()
    {
        const DailyMusicPlan plan = dailyPlan(QStringLiteral("P1"));
        AppModel &model = makeModel({plan});
        const DailyMusicRun run = preparedRun(model, plan, QStringLiteral("D"));
        // No song here needs writing: one is done, one has a job and waits for the network, and
        // one is given up. The retry therefore starts no run body and leaves the run's state
        // alone.
        setRecordStatus(model, run.requestIDs[0], RecordStatus::succeeded, QStringLiteral("job-1"));
        setRecordStatus(model, run.requestIDs[1], RecordStatus::awaitingNetwork, QStringLiteral("job-2"));
        setRecordStatus(model, run.requestIDs[2], RecordStatus::skipped);
        QList<DailyMusicRun> runs = model.dailyRuns();
        runs[0].state = DailyRunState::attention;
        model.setDailyRuns(runs);

        model.retryDailyPlan(plan.id, run.id);
        QCOMPARE(model.dailyMessage(), QStringLiteral("已检查已有歌曲，继续同步生成、下载和发行；不会重新写词或重新创建歌曲。"));
        QCOMPARE(body.started.size(), 0);
        QCOMPARE(storedRuns().at(0).state, DailyRunState::attention);
        QCOMPARE(storedPlans().at(0).executionDay, QStringLiteral("D"));
        // The song with a job is put back for syncing under that same job, while the plan is
        // pointed at the day of the retried run.
        QCOMPARE(model.recordByID(run.requestIDs[1])->status, RecordStatus::awaitingAutoRetry);

        // Lyrics without a job: the song is retried, and the run is queued and forced.
        setRecordStatus(model, run.requestIDs[2], RecordStatus::needsAttention, std::nullopt, QStringLiteral("词"));
        model.retryDailyPlan(plan.id, run.id);
        QCOMPARE(body.started.size(), 1);
        QCOMPARE(body.started[0].runID, run.id);

        // Tells the body to end, but it notices only at its next timer wake, so the test lets the
        // event loop run until the model reports no daily run. The retry after this would
        // otherwise meet a working run.
        body.finish(DailyRunState::attention);
        QTRY_VERIFY(!model.dailyRunning());
        model.retryDailyPlan(plan.id, QStringLiteral("NO-SUCH-RUN"));
        QCOMPARE(model.dailyRuns().size(), 2); // a fresh batch
    }

    void skipStopsTheWorkingBatch()
    {
        const DailyMusicPlan plan = dailyPlan(QStringLiteral("P1"));
        AppModel &model = makeModel({plan, dailyPlan(QStringLiteral("P2"))});
        model.startArtistPlan(plan.id);
        // The first plan's body is working, so this one only enters the queue.
        model.startArtistPlan(QStringLiteral("P2"));
        const DailyMusicRun run = model.dailyRuns().at(0);
        setRecordStatus(model, run.requestIDs[0], RecordStatus::succeeded, QStringLiteral("job"));
        setRecordStatus(model, run.requestIDs[1], RecordStatus::skipped);

        model.skipArtistBatch(QStringLiteral("P2")); // not the working plan: its run task goes on
        QVERIFY(body.running());
        model.skipArtistBatch(plan.id);
        QCOMPARE(model.dailyMessage(), QStringLiteral("已跳过本批，其他任务继续"));
        // Skipping cancels the run's token, and the waiting body sees that when its 5 ms timer
        // fires. A cancelled body returns without writing a state, so the skipped state set by the
        // model stays.
        QTRY_VERIFY(!model.dailyRunning());
        QCOMPARE(body.cancelledSeen, QList<bool>{true});
        const DailyMusicRun stored = storedRuns().at(0);
        QCOMPARE(stored.state, DailyRunState::skipped);
        QCOMPARE(stored.detail, QStringLiteral("用户跳过本批；生成记录、成品和合同凭据保留"));
        // A finished song keeps its status. The given-up one and the one still queued both become
        // stopped.
        QCOMPARE(model.recordByID(run.requestIDs[0])->status, RecordStatus::succeeded);
        QCOMPARE(model.recordByID(run.requestIDs[1])->status, RecordStatus::stopped);
        QCOMPARE(model.recordByID(run.requestIDs[2])->status, RecordStatus::stopped);
        // The second plan left the queue when it was skipped and the first is no longer working,
        // so nothing is left to start.
        QVERIFY(storedQueue().isEmpty());
    }

    void removeToggleAndPause()
    {
        DailyMusicPlan mine = dailyPlan(QStringLiteral("P1"));
        DailyMusicPlan theirs = dailyPlan(QStringLiteral("P2"));
        theirs.halvoraEmail = QStringLiteral("x@y");
        AppModel &model = makeModel({mine, theirs});
        model.setQueuedDailyPlanIDs({QStringLiteral("P2")});

        model.removeDailyPlan(QStringLiteral("P2"));
        QCOMPARE(model.dailyMessage(), QStringLiteral("计划已删除，已生成歌曲、发行队列与历史执行记录保留。"));
        QCOMPARE(storedPlans().size(), 2);
        QVERIFY(storedQueue().isEmpty());

        model.toggleDailyPlan(QStringLiteral("P1"));
        QVERIFY(!storedPlans().at(0).enabled);
        model.toggleDailyPlan(QStringLiteral("P1"));
        QVERIFY(storedPlans().at(0).enabled);

        model.setQueuedDailyPlanIDs({QStringLiteral("P1")});
        model.pausePlansForDeletedAccount(QStringLiteral("acc-1"));
        // Both plans use the release account acc-1, so both are disabled, the one with the other
        // e-mail address included.
        QVERIFY(!storedPlans().at(0).enabled && !storedPlans().at(1).enabled);
        QVERIFY(storedQueue().isEmpty());

        // A start by hand works although the pause has just disabled the plan. Its run is then
        // working, and that is why the removal on the next line is refused.
        model.startArtistPlan(QStringLiteral("P1"));
        model.removeDailyPlan(QStringLiteral("P1"));
        QCOMPARE(model.dailyMessage(), QStringLiteral("当前正在提交任务，请完成后删除计划。"));
        // The body is still waiting when this test ends. It stops once it finds its shared pointer
        // gone, and does not touch the fixture.
        QCOMPARE(storedPlans().size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestDailyPlans)
#include "tst_dailyplans.moc"
