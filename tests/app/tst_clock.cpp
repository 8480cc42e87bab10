#include "base/Clock.h"

#include <QtTest>

using namespace hv;

// Dates of the one clock: the wall clock, plus only what a test's speed-up or jumps add.
class TestClock : public QObject
{
    Q_OBJECT

private slots:
    void datesFollowTheWallClock_data()
    {
        QTest::addColumn<qint64>("jumpMs");
        QTest::addColumn<bool>("spedUpAndBack");
        QTest::newRow("untouched") << qint64(0) << false;
        QTest::newRow("jumped ahead") << qint64(90 * 60 * 1000) << false;
        QTest::newRow("speed changed and restored") << qint64(0) << true;
    }
    void datesFollowTheWallClock()
    {
        QFETCH(qint64, jumpMs);
        QFETCH(bool, spedUpAndBack);
        Clock c;
        if (spedUpAndBack) {
            c.setSpeed(200);
            c.setSpeed(1);
        }
        c.advance(std::chrono::milliseconds(jumpMs));
        const qint64 aheadMs = QDateTime::currentDateTimeUtc().msecsTo(c.now());
        // The expected lead is the jump plus what the brief speed-up gained (a few ms at most).
        QVERIFY2(aheadMs >= jumpMs - 1000 && aheadMs <= jumpMs + 1000, qPrintable(QString::number(aheadMs)));
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
