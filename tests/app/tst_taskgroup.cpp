/*
 * Checks that a TaskGroup hands back results in finishing order, puts a fallback in place of a
 * child that throws, and loses none when several children end together. Small coroutines act as
 * the children, and a collector drains the group through next() until it answers with an empty
 * optional.
 */
#include "TestSupport.h"
#include "base/Clock.h"
#include "base/TaskGroup.h"

#include <QtTest>
#include <stdexcept>

using namespace hv;
using namespace hv::test;

namespace {
QCoro::Task<int> after(int ms, int value, CancelToken token = {})
{
    co_await hv::clock().sleep(std::chrono::milliseconds(ms), token);
    co_return value;
}
QCoro::Task<int> failing()
{
    co_await hv::clock().sleep(std::chrono::milliseconds(15));
    throw std::runtime_error("boom");
}
QCoro::Task<QList<int>> collectAll(TaskGroup<int> &group)
{
    QList<int> out;
    while (const std::optional<int> v = co_await group.next())
        out << *v;
    co_return out;
}
} // namespace

class TestTaskGroup : public QObject
{
    Q_OBJECT

private slots:
    void resultsComeInTheOrderChildrenFinish()
    {
        // -1 is the fallback. failing() throws at 15 ms, between the children of 5 and 30 ms, so
        // it lands second in the list.
        TaskGroup<int> group(-1);
        group.add(after(60, 3));
        group.add(after(5, 1));
        group.add(failing()); // a thrown child gives the fallback
        group.add(after(30, 2));
        QCOMPARE(group.outstanding(), 4);
        const auto all = await(collectAll(group));
        QVERIFY(all.done);
        QCOMPARE(*all.value, (QList<int>{1, -1, 2, 3}));
        QCOMPARE(group.outstanding(), 0);
        QVERIFY(!await(group.next()).value->has_value()); // nothing left: answers at once
    }

    void childrenFinishingInOneTurnAreAllCollected()
    {
        const CancelToken wake = CancelToken::create();
        TaskGroup<int> group;
        // A cancelled sleep returns instead of throwing, so each child still gives its own value.
        for (int i = 1; i <= 3; ++i)
            group.add(after(60000, i, wake));
        auto all = collectAll(group);
        wake.cancel(); // all three end in the same turn while next() waits
        const auto got = await(std::move(all));
        QVERIFY(got.done);
        QCOMPARE(*got.value, (QList<int>{1, 2, 3}));
    }
};

QTEST_GUILESS_MAIN(TestTaskGroup)
#include "tst_taskgroup.moc"
