#include "TestClock.h"
#include "TestSupport.h"

#include <QtTest>

using namespace hv;
using namespace hv::test;
using namespace std::chrono_literals;

namespace {
// Lets the loop run many rounds of posted events and zero timers (each round would let an idle
// advance happen), without waiting on real time.
void runLoopRounds()
{
    for (int round = 0; round < 50; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Sleeps d, then notes its name and the clock time it woke at; once more if again is given.
QCoro::Task<> sleeper(QString name, std::chrono::milliseconds d, QStringList *woken, std::chrono::milliseconds again = 0ms,
                      CancelToken token = {})
{
    co_await hv::clock().sleep(d, token);
    woken->append(name + u'@' + QString::number(hv::clock().monotonicMs()));
    if (again > 0ms) {
        co_await hv::clock().sleep(again);
        woken->append(name + u'@' + QString::number(hv::clock().monotonicMs()));
    }
}
} // namespace

class TestClockTime : public QObject
{
    Q_OBJECT

private slots:
    void advanceWakesWhatIsDueInDeadlineOrder()
    {
        TestClock clock(TestClock::Advance::manual);
        QStringList woken;
        sleeper(QStringLiteral("late"), 5000ms, &woken);
        sleeper(QStringLiteral("twice"), 1000ms, &woken, 1500ms); // again at 2500, inside the same advance
        sleeper(QStringLiteral("tie"), 5000ms, &woken);            // same deadline as "late", began after it
        sleeper(QStringLiteral("beyond"), 9000ms, &woken);
        QCOMPARE(clock.pendingSleeps(), 4);

        const QDateTime start = clock.now();
        clock.advance(5000ms);
        QCOMPARE(woken, (QStringList{"twice@1000", "twice@2500", "late@5000", "tie@5000"}));
        QCOMPARE(clock.monotonicMs(), 5000);
        QCOMPARE(clock.nextDeadlineMs(), std::optional<qint64>(9000));
        QCOMPARE(start.msecsTo(clock.now()), 5000); // dates move with the clock

        // Nothing wakes on its own in manual mode, however long the loop runs.
        runLoopRounds();
        QCOMPARE(woken.size(), 4);
        clock.advance(4000ms);
        QCOMPARE(woken.last(), QStringLiteral("beyond@9000"));
    }

    void cancellingEndsASleepWithoutTimePassing()
    {
        TestClock clock(TestClock::Advance::manual);
        QStringList woken;
        const CancelToken token = CancelToken::create();
        sleeper(QStringLiteral("cancelled"), 60000ms, &woken, 0ms, token);
        token.cancel();
        QTRY_COMPARE(woken, QStringList{QStringLiteral("cancelled@0")});
        QCOMPARE(clock.pendingSleeps(), 0);
    }

    void idleAdvanceWaitsForRealWork_data()
    {
        QTest::addColumn<bool>("heldByStandin");
        QTest::newRow("an answer of a real peer") << false;
        QTest::newRow("an answer a stand-in holds on the clock") << true;
    }
    void idleAdvanceWaitsForRealWork()
    {
        QFETCH(bool, heldByStandin);
        TestClock clock;
        QStringList woken;
        std::optional<Clock::RealWork> awaited;
        awaited.emplace();
        std::optional<TestClock::HeldAnswer> held;
        if (heldByStandin)
            held.emplace();
        sleeper(QStringLiteral("a"), 30000ms, &woken, 30000ms);
        if (heldByStandin) {
            QTRY_COMPARE(woken.size(), 2);
        } else {
            runLoopRounds();
            QVERIFY(woken.isEmpty());
            awaited.reset();
            QTRY_COMPARE(woken.size(), 2);
        }
        QCOMPARE(woken, (QStringList{"a@30000", "a@60000"}));
    }

    void realPaceHoldsIdleAdvanceOffAndStepsTimeOn()
    {
        TestClock clock;
        clock.setRealPace(true);
        QStringList woken;
        sleeper(QStringLiteral("far"), 3600000ms, &woken);
        sleeper(QStringLiteral("near"), 30ms, &woken);
        // The paced steps reach the near one at its deadline; the far one is not woken early.
        QTRY_COMPARE(woken.size(), 1);
        QCOMPARE(woken.first(), QStringLiteral("near@30"));
        runLoopRounds();
        QCOMPARE(woken.size(), 1);
        QCOMPARE(clock.pendingSleeps(), 1);
        // Back to idle advance, the far one wakes at its deadline.
        clock.setRealPace(false);
        QTRY_COMPARE(woken.size(), 2);
        QCOMPARE(woken.last(), QStringLiteral("far@3600000"));
    }

    void theRealClockSleepsInRealTime()
    {
        const QDateTime before = QDateTime::currentDateTimeUtc();
        QStringList woken;
        sleeper(QStringLiteral("real"), 20ms, &woken);
        QVERIFY(woken.isEmpty());
        QTRY_COMPARE(woken.size(), 1);
        QVERIFY(hv::clock().now() >= before);
    }
};

QTEST_GUILESS_MAIN(TestClockTime)
#include "tst_clock.moc"
