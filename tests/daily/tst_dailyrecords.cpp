/*
 * Checks how AppModel stores daily plans, runs and the plan queue in Settings and reads them back.
 * Some tests fill a model through its setters and call saveDailyState(), others first write raw
 * JSON under the list keys. Constructing an AppModel does the loading, so stored data must be in
 * place before that. Each test function and data row gets its own IsolatedHome, so nothing saved
 * by one case reaches the next. One further test covers the text form of day keys.
 */
#include "TestSupport.h"
#include "app/AppModel.h"

#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {
const QString plansKey = QStringLiteral("dailyMusicPlans");
const QString runsKey = QStringLiteral("dailyMusicRuns");

// Holds values that a careless writer would damage: quotes, a backslash, a newline, Chinese text,
// and optionals set to false or to a single space.
DailyMusicPlan fullPlan()
{
    DailyMusicPlan p;
    p.id = QStringLiteral("P1");
    p.name = QStringLiteral("林夕 · 原创");
    p.accountID = QStringLiteral("acc-1");
    p.musicianID = QStringLiteral("artist-9");
    p.musicianName = QStringLiteral("林夕");
    p.references = {{QStringLiteral("m1"), QStringLiteral("夜空 \"live\""), QStringLiteral("歌手\\甲")}};
    p.mode = QStringLiteral("original");
    p.style = QStringLiteral("伤感情歌\n钢琴");
    p.outputFolder = QStringLiteral("/home/u/澜禾音乐成品");
    p.halvoraEmail = QStringLiteral("demo@halvora.test");
    p.count = 20;
    p.hour = 9;
    p.minute = 5;
    p.enabled = true;
    p.autoUpload = false;
    p.additionalSingers = QList<FanqieMusician>{{QStringLiteral("a-2"), QStringLiteral("合唱"), QStringLiteral("https://x/a-2"), std::nullopt}};
    p.weekdays = QList<qint64>{0, 6};
    p.taskLyricTemplateID = QStringLiteral("mass-market");
    p.scheduled = true;
    p.executionDay = QStringLiteral("2025-03-07-0F8FAD5B-D9CB-469F-A165-70867728950E");
    p.signingIdentity = QStringLiteral("company");
    p.signingCompany = QStringLiteral("某某文化");
    p.fastReleaseMode = false;
    p.batchCoverPath = QStringLiteral("/home/u/cover.jpg");
    p.secondSuffixPool = QStringList{QStringLiteral("（女版）")};
    p.vocalGender = QStringLiteral("female");
    p.mv = QStringLiteral("chirp-hawk");
    p.model = QStringLiteral("pello_suno");
    // Set but empty, which differs from absent. The round-trip test resets this field in its
    // second plan to cover the other case.
    p.negativeTags = QString();
    p.sourceRankID = 8888;
    p.sourceRankName = QStringLiteral("飙升榜");
    p.customPrompt = QStringLiteral(" ");
    p.themeCategory = QStringLiteral("情感语录");
    p.titlesFile = QStringLiteral("/home/u/歌名.txt");
    return p;
}

DailyMusicRun fullRun()
{
    DailyMusicRun r;
    r.id = QStringLiteral("P1-2025-03-07");
    r.planID = QStringLiteral("P1");
    r.day = QStringLiteral("2025-03-07");
    r.requestIDs = {QStringLiteral("A"), QStringLiteral("B")};
    r.submitted = 1;
    r.state = DailyRunState::waiting;
    r.detail = QStringLiteral("已排队，等待开始");
    r.lastAttempt = QDateTime(QDate(2025, 3, 7), QTime(1, 5, 9, 123), Qt::UTC);
    r.references = QList<ReferenceSong>{{QStringLiteral("m1"), QStringLiteral("夜空"), QStringLiteral("歌手")}};
    r.selectedTopics = QList<ReferenceSong>{};
    r.failedRequestIDs = QStringList{QStringLiteral("OLD")};
    r.replacementCounts = QMap<QString, qint64>{{QStringLiteral("0"), 2}, {QStringLiteral("1"), 1}};
    // Stored dates count seconds from 2001-01-01 UTC, so 00:01:40.250 on that day becomes 100.25.
    // The fraction shows that milliseconds survive.
    r.retryAfter = QDateTime(QDate(2001, 1, 1), QTime(0, 1, 40, 250), Qt::UTC);
    r.retryAttempts = 3;
    return r;
}

// Has the required keys plus an unknown one and leaves out the optional ones. The exact spelling
// matters: the bad-element rows cut or swap pieces of this text, and a piece that is no longer
// found would leave the element valid.
QByteArray minimalPlanJson(const QString &id)
{
    return QStringLiteral(R"({"id":"%1","name":"n","accountID":"a","musicianID":"m","musicianName":"乐","references":[],)"
                          R"("mode":"parody","style":"s","outputFolder":"/o","halvoraEmail":"e@x","count":5,"hour":8,)"
                          R"("minute":0,"enabled":true,"autoUpload":true,"unknownKey":1})")
        .arg(id)
        .toUtf8();
}
QByteArray minimalRunJson(const QString &id)
{
    return QStringLiteral(R"({"id":"%1","planID":"P","day":"2025-03-07","requestIDs":["A"],"submitted":0,)"
                          R"("state":"待执行","detail":"已排队，等待开始","lastAttempt":763000000.5})")
        .arg(id)
        .toUtf8();
}
// Finds the copies kept of unreadable data by the marker in their key.
QStringList asideKeys()
{
    QStringList out;
    for (const QString &k : Settings().allKeys())
        if (k.contains(u".unreadable-"))
            out << k;
    return out;
}
} // namespace

class TestDailyRecords : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;

private slots:
    void init() { home = std::make_unique<IsolatedHome>(); }
    void cleanup() { home.reset(); }

    void plansAndRunsRoundTripByteStably()
    {
        QByteArray plans, runs;
        {
            // This model lives in an inner block, so it is gone before the second one is built and
            // loads the saved state.
            AppModel model;
            DailyMusicPlan bare = fullPlan();
            bare.id = QStringLiteral("P2");
            bare.additionalSingers.reset();
            bare.titlesFile.reset();
            bare.negativeTags.reset();
            model.setDailyPlans({fullPlan(), bare});
            model.setDailyRuns({fullRun()});
            model.setQueuedDailyPlanIDs({QStringLiteral("P2")});
            model.saveDailyState();
            plans = *Settings().data(plansKey);
            runs = *Settings().data(runsKey);
        }
        AppModel model;
        QCOMPARE(model.dailyPlans().size(), 2);
        QCOMPARE(model.dailyPlans().first(), fullPlan());
        QVERIFY(!model.dailyPlans().last().titlesFile);
        QCOMPARE(model.dailyRuns(), QList<DailyMusicRun>{fullRun()});
        QCOMPARE(model.queuedDailyPlanIDs(), QStringList{QStringLiteral("P2")});
        model.saveDailyState();
        // Saving what was just loaded must give the same bytes. A changed key order or number
        // format would show here even if the objects compare equal.
        QCOMPARE(*Settings().data(plansKey), plans);
        QCOMPARE(*Settings().data(runsKey), runs);

        // keys in declaration order, dates as seconds since 2001, nothing pretty-printed
        QVERIFY(plans.startsWith("[{\"id\":\"P1\",\"name\":\""));
        QVERIFY(plans.indexOf("\"autoUpload\"") < plans.indexOf("\"additionalSingers\""));
        QVERIFY(plans.indexOf("\"customPrompt\"") < plans.indexOf("\"titlesFile\""));
        QVERIFY(!plans.contains('\n') || plans.contains("\\n"));
        QVERIFY(runs.contains(R"("retryAfter":100.25)"));
        QVERIFY(runs.contains(R"("lastAttempt":763002309.123)"));
        QVERIFY(runs.contains(R"("replacementCounts":{"0":2,"1":1})"));
        QVERIFY(!asideKeys().size());
    }

    // A missing key loads as an unset optional and is left out again on saving, not written as
    // null or a default. An unknown key does not spoil the plan, but it is gone after the next
    // save.
    void absentOptionalsStayAbsent()
    {
        Settings().setData(plansKey, "[" + minimalPlanJson(QStringLiteral("P")) + "]");
        Settings().setData(runsKey, "[" + minimalRunJson(QStringLiteral("R")) + "]");
        AppModel model;
        QCOMPARE(model.dailyPlans().size(), 1);
        const DailyMusicPlan plan = model.dailyPlans().first();
        QVERIFY(!plan.titlesFile && !plan.weekdays && !plan.sourceRankID && !plan.additionalSingers);
        const DailyMusicRun run = model.dailyRuns().first();
        QVERIFY(!run.references && !run.selectedTopics && !run.failedRequestIDs && !run.replacementCounts
                && !run.retryAfter && !run.retryAttempts);
        // 763000000.5 seconds are 8831 days and 1600.5 seconds, which leads from 2001-01-01 to
        // 00:26:40.500 on 2025-03-07.
        QCOMPARE(run.lastAttempt, QDateTime(QDate(2025, 3, 7), QTime(0, 26, 40, 500), Qt::UTC));
        model.saveDailyState();
        const QJsonObject stored = QJsonDocument::fromJson(*Settings().data(runsKey)).array().first().toObject();
        for (const char *key : {"references", "selectedTopics", "failedRequestIDs", "replacementCounts", "retryAfter", "retryAttempts"})
            QVERIFY2(!stored.contains(QLatin1String(key)), key);
        QCOMPARE(stored.value(u"lastAttempt").toDouble(), 763000000.5);
        QVERIFY(!QJsonDocument::fromJson(*Settings().data(plansKey)).array().first().toObject().contains(u"unknownKey"));
    }

    // Reading is strict: a number given as text is not converted, 8.5 is not rounded to an hour,
    // and a date must be a number. A fault deep inside, such as a reference without its artist or
    // one bad map value, rejects the whole plan or run.
    void badElementsAreSkippedAndKeptAside_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("bad");
        QTest::newRow("plan without halvoraEmail") << plansKey << minimalPlanJson("X").replace(R"("halvoraEmail":"e@x",)", "");
        QTest::newRow("plan with a text count") << plansKey << minimalPlanJson("X").replace(R"("count":5)", R"("count":"5")");
        QTest::newRow("plan with a fractional hour") << plansKey << minimalPlanJson("X").replace(R"("hour":8)", R"("hour":8.5)");
        QTest::newRow("plan with a reference missing its artist")
            << plansKey << minimalPlanJson("X").replace(R"("references":[])", R"("references":[{"mid":"m","title":"t"}])");
        QTest::newRow("plan that is a string") << plansKey << QByteArray(R"("plan")");
        QTest::newRow("run with an ISO date") << runsKey << minimalRunJson("X").replace("763000000.5", R"("2025-03-07T00:00:00Z")");
        QTest::newRow("run with a null requestIDs") << runsKey << minimalRunJson("X").replace(R"(["A"])", "null");
        QTest::newRow("run with a text replacement count")
            << runsKey << minimalRunJson("X").replace(R"("submitted":0)", R"("submitted":0,"replacementCounts":{"0":"1"})");
    }
    void badElementsAreSkippedAndKeptAside()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, bad);
        const bool plans = key == plansKey;
        auto good = [&](const QString &id) { return plans ? minimalPlanJson(id) : minimalRunJson(id); };
        // The bad element sits between two good ones, so the test also shows that reading goes on
        // after it and keeps the order.
        const QByteArray stored = "[" + good("G1") + "," + bad + "," + good("G2") + "]";
        Settings().setData(key, stored);

        AppModel model;
        QStringList ids;
        if (plans)
            for (const DailyMusicPlan &p : model.dailyPlans())
                ids << p.id;
        else
            for (const DailyMusicRun &r : model.dailyRuns())
                ids << r.id;
        QCOMPARE(ids, (QStringList{"G1", "G2"}));
        QVERIFY(model.logText().contains(u"无法读取"));

        model.saveDailyState(); // the next save writes only the good ones, the original stays aside
        const QStringList aside = asideKeys();
        QCOMPARE(aside.size(), 1);
        QVERIFY(aside.first().startsWith(key + u'.'));
        // The copy is the whole original list, byte for byte, good elements included. The main key
        // now holds two elements, so the bad one survives only in the copy.
        QCOMPARE(Settings().data(aside.first()).value_or(QByteArray()), stored);
        QCOMPARE(QJsonDocument::fromJson(*Settings().data(key)).array().size(), 2);
    }

    // When the text is not JSON at all, the list comes back empty and the raw bytes are kept. No
    // explicit save happens here, so the copy is already made while the model loads.
    void unreadableListIsKeptAside()
    {
        Settings().setData(runsKey, "[{not json");
        AppModel model;
        QVERIFY(model.dailyRuns().isEmpty());
        QCOMPARE(asideKeys().size(), 1);
        QCOMPARE(Settings().data(asideKeys().first()).value_or(QByteArray()), QByteArray("[{not json"));
    }

    void queueSurvivesARestart_data()
    {
        QTest::addColumn<QStringList>("queue");
        QTest::newRow("empty") << QStringList{};
        QTest::newRow("one") << QStringList{"P1"};
        // The comma inside an id would split it in two if the queue were stored as comma-joined
        // text.
        QTest::newRow("several") << QStringList{"P1", "P2, with comma", "P3"};
    }
    void queueSurvivesARestart()
    {
        QFETCH(QStringList, queue);
        {
            AppModel model;
            model.setQueuedDailyPlanIDs(queue);
            model.saveDailyState();
        }
        AppModel model;
        QCOMPARE(model.queuedDailyPlanIDs(), queue);
    }

    // The key is the calendar date with a four-digit year and two-digit month and day, so year 987
    // gives 0987. The rows are in local time: converting to UTC first would move 23:59:59 to the
    // next day in zones west of Greenwich.
    void dayKeysArePadded_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("key");
        QTest::newRow("morning") << QDateTime(QDate(2025, 3, 7), QTime(9, 5)) << "2025-03-07";
        QTest::newRow("last minute") << QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)) << "2025-12-31";
        QTest::newRow("early year") << QDateTime(QDate(987, 1, 2), QTime(12, 0)) << "0987-01-02";
    }
    void dayKeysArePadded()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, key);
        QCOMPARE(AppModel::dailyDay(date), key);
    }
};

// With only a core application present, building and loading an AppModel must not need a GUI.
QTEST_GUILESS_MAIN(TestDailyRecords)
#include "tst_dailyrecords.moc"
