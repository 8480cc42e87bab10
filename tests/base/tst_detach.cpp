#include "base/Detach.h"
#include "base/Errors.h"

#include <QTimer>
#include <QtTest>
#include <qcoro/qcorotimer.h>

using namespace hv;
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
};

QTEST_GUILESS_MAIN(TestDetach)
#include "tst_detach.moc"
