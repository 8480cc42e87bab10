#include "TestSupport.h"
#include "app/AppModel.h"
#include "creative/TopicDedupPolicy.h"

#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {
GenerationRecord record(const QString &id, const QString &title, OptionalString job, OptionalString lyrics)
{
    GenerationRecord r;
    r.id = id;
    r.title = title;
    r.status = QStringLiteral("生成中");
    r.startedAt = QDateTime(QDate(2025, 3, 7), QTime(8, 0), Qt::UTC);
    r.apiJobId = job;
    r.lyrics = lyrics;
    return r;
}
DailyMusicPlan plan(const QString &id)
{
    DailyMusicPlan p;
    p.id = id;
    p.name = QStringLiteral("乐 · 仿写");
    p.mode = QStringLiteral("copywrite");
    p.count = 3;
    return p;
}
DailyMusicRun run(const QString &planID, const QString &day, const QStringList &ids, qint64 submitted,
                  const QList<ReferenceSong> &references)
{
    DailyMusicRun r;
    r.id = planID + u'-' + day;
    r.planID = planID;
    r.day = day;
    r.requestIDs = ids;
    r.submitted = submitted;
    r.state = DailyRunState::waiting;
    r.lastAttempt = QDateTime(QDate(2025, 3, 7), QTime(8, 0), Qt::UTC);
    r.references = references;
    return r;
}
const ReferenceSong r1{QStringLiteral("m1"), QStringLiteral("《夜空》"), QStringLiteral("甲")};
const ReferenceSong r2{QStringLiteral("m2"), QStringLiteral("Rain!"), QStringLiteral("乙")};
StringMap stored()
{
    return Settings().stringMap(QStringLiteral("usedTopicRequests")).value_or(StringMap{});
}
} // namespace

class TestUsedTopics : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;

private slots:
    void init() { home = std::make_unique<IsolatedHome>(); }
    void cleanup() { home.reset(); }

    void recordsThatWereWrittenCount()
    {
        AppModel model;
        model.setUsedTopicRequests({{QStringLiteral("kept"), QStringLiteral("earlier")}});
        model.setGenerationRecords({record("job", "Hello, World!", QStringLiteral("job-1"), std::nullopt),
                                    record("lyrics", "ＡＢＣ", std::nullopt, QStringLiteral("词")),
                                    record("empty-lyrics", "空", std::nullopt, QString()),
                                    record("nothing", "没写", std::nullopt, std::nullopt),
                                    record("kept", "新歌名", QStringLiteral("job-2"), std::nullopt)});
        model.migrateUsedTopics();
        const StringMap expected{{"job", "helloworld"}, {"lyrics", "abc"}, {"kept", "earlier"}};
        QCOMPARE(model.usedTopicRequests(), expected);
        QCOMPARE(stored(), expected);
    }

    void runsGiveTheirSlotsTopics()
    {
        AppModel model;
        // a: submitted; b: has lyrics; c: neither. One earlier run of the plan: offset 3.
        model.setGenerationRecords({record("b", "写好的歌", std::nullopt, QStringLiteral("词")),
                                    record("a", "歌名 A", QStringLiteral("job-a"), std::nullopt)});
        model.setDailyPlans({plan("P")});
        model.setDailyRuns({run("P", "2025-03-07-X", {"a", "b", "c"}, 1, {r1, r2}),
                            run("P", "2025-03-06", {"x", "y", "z"}, 0, {r1}),
                            run("P", "2025-03-07-X", {"same-day"}, 1, {r1}), // same day: not earlier
                            run("gone", "2025-03-01", {"d"}, 1, {r1})});    // plan deleted
        model.migrateUsedTopics();
        QCOMPARE(model.usedTopicRequests().value("a"), TopicDedupPolicy::key(r2.title)); // (0 + 3) mod 2
        QCOMPARE(model.usedTopicRequests().value("b"), TopicDedupPolicy::key(r1.title)); // replaces the title's key
        QVERIFY(!model.usedTopicRequests().contains("c"));
        QVERIFY(!model.usedTopicRequests().contains("x"));
        QVERIFY(!model.usedTopicRequests().contains("d"));
        QCOMPARE(model.usedTopicRequests().value("same-day"), QStringLiteral("夜空"));
    }

    void selectedTopicsWinOverReferences()
    {
        AppModel model;
        model.setDailyPlans({plan("P")});
        DailyMusicRun r = run("P", "2025-03-07", {"a", "b"}, 2, {r1});
        r.selectedTopics = QList<ReferenceSong>{r2}; // only the first slot has a chosen topic
        DailyMusicRun noReferences = run("P", "2025-03-08", {"c"}, 1, {});
        model.setDailyRuns({r, noReferences});
        model.migrateUsedTopics();
        QCOMPARE(model.usedTopicRequests(),
                 (StringMap{{"a", TopicDedupPolicy::key(r2.title)}, {"b", TopicDedupPolicy::key(r1.title)}}));
    }

    void oneBadStoredEntryKeepsTheOthers_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("used topics") << "usedTopicRequests";
        QTest::newRow("pending drafts") << "pendingLyricDraftRequests";
    }
    void oneBadStoredEntryKeepsTheOthers()
    {
        QFETCH(QString, key);
        const QVariantMap raw{{"good", QStringLiteral("v")}, {"bad", 5}, {"list", QStringList{"a", "b"}}};
        Settings().raw().setValue(key, raw);
        AppModel model;
        const StringMap &loaded = key == u"usedTopicRequests" ? model.usedTopicRequests() : model.pendingLyricIDs();
        QCOMPARE(loaded, (StringMap{{"good", "v"}}));
        QVERIFY(model.logText().contains(key));
        QStringList aside;
        for (const QString &k : Settings().raw().allKeys())
            if (k.startsWith(key + QStringLiteral(".unreadable-")))
                aside << k;
        QCOMPARE(aside.size(), 1);
        QCOMPARE(Settings().raw().value(aside.first()).toMap(), raw);
    }

    void historyIsRebuiltAtStart()
    {
        {
            AppModel model;
            model.setGenerationRecords({record("s1", "晚风", QStringLiteral("job-1"), std::nullopt)});
            model.saveGenerationRecords();
        }
        Settings().raw().setValue(QStringLiteral("usedTopicRequests"), QVariantMap{{"bad", 1}});
        AppModel model;
        QCOMPARE(model.usedTopicRequests(), (StringMap{{"s1", "晚风"}}));
        QCOMPARE(stored(), (StringMap{{"s1", "晚风"}}));
    }
};

QTEST_GUILESS_MAIN(TestUsedTopics)
#include "tst_usedtopics.moc"
