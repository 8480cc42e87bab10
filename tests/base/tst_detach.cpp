#include "StandinServer.h"
#include "base/Clock.h"
#include "base/Detach.h"
#include "base/Errors.h"
#include "base/Http.h"

#include <QScopeGuard>
#include <QTimer>
#include <QtTest>
#include <qcoro/qcorotimer.h>

using namespace hv;
using namespace hv::test;
using namespace std::chrono_literals;

namespace {

QStringList warnings;

void capture(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg)
        warnings << text;
}

QCoro::Task<int> failLater(bool cancelled)
{
    QTimer timer;
    timer.start(1ms);
    co_await timer;
    if (cancelled)
        throw CancelledError();
    throw PelloAppError(QStringLiteral("服务拒绝了请求"));
}

QCoro::Task<> failAtOnce() { throw PelloAppError(QStringLiteral("同步失败")); co_return; }

// Each counts itself out when its frame goes.
QCoro::Task<> sleepLong(std::shared_ptr<int> gone)
{
    const auto count = qScopeGuard([gone] { ++*gone; });
    co_await hv::clock().sleep(std::chrono::hours(1), CancelToken::create());
}

QCoro::Task<> pollForever(std::shared_ptr<int> gone)
{
    const auto count = qScopeGuard([gone] { ++*gone; });
    for (;;)
        co_await hv::clock().sleep(std::chrono::minutes(1)); // checks nothing between its sleeps
}

QCoro::Task<> askSilentPeer(QUrl url, std::shared_ptr<int> gone)
{
    const auto count = qScopeGuard([gone] { ++*gone; });
    co_await http::send(http::Request(url, std::chrono::minutes(10)));
}

} // namespace

class TestDetach : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        warnings.clear();
        qInstallMessageHandler(capture);
    }
    void cleanup() { qInstallMessageHandler(nullptr); }

    // Whether the task fails after a wait or before its first one, its failure is logged by name.
    void aFailureIsLoggedNotDropped()
    {
        detach(failLater(false), "refreshRecords");
        detach(failAtOnce(), "syncRecord");
        QTRY_COMPARE(warnings.size(), 2);
        QVERIFY(warnings.filter(QStringLiteral("syncRecord")).first().contains(QStringLiteral("同步失败")));
        QVERIFY(warnings.filter(QStringLiteral("refreshRecords")).first().contains(QStringLiteral("服务拒绝了请求")));
    }

    void aCancellationIsNoFailure()
    {
        detach(failLater(true), "rankLoading");
        detach(failLater(false), "marker"); // ends after the cancelled one
        QTRY_COMPARE(warnings.size(), 1);
        QVERIFY(warnings.first().contains(QStringLiteral("marker")));
    }

    // At the program's end every task still waiting wakes and ends, and its frame goes: a sleep, a
    // loop that sleeps and checks nothing else, a request whose answer never comes. Nothing of it is
    // reported as a failure. Last: the end is for good.
    void theProgramsEndEndsTheWaitingTasks()
    {
        StandinServer peer;
        StandinReply never = StandinReply::json(QJsonObject{});
        never.delayMs = 600000;
        peer.script(QStringLiteral("GET /slow"), never);
        const auto gone = std::make_shared<int>(0);
        const int before = detachedTasks();
        detach(sleepLong(gone), "sleepLong");
        detach(pollForever(gone), "pollForever");
        detach(askSilentPeer(peer.baseUrl().resolved(QUrl(QStringLiteral("/slow"))), gone), "askSilentPeer");
        QTRY_VERIFY(!peer.received(QStringLiteral("GET /slow")).isEmpty());
        QCOMPARE(detachedTasks(), before + 3);
        QCOMPARE(*gone, 0);

        endTasks();
        QCOMPARE(*gone, 3);
        QCOMPARE(detachedTasks(), 0);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
        QVERIFY(CancelToken().isCancelled());
    }
};

QTEST_GUILESS_MAIN(TestDetach)
#include "tst_detach.moc"
