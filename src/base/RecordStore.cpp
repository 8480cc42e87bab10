#include "base/RecordStore.h"
#include "base/Clock.h"
#include "base/Detach.h"
#include "base/Json.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMutex>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorotimer.h>

namespace hv {

namespace {

// One write at a time per file, whichever store or thread asks.
QMutex &lockOf(const QString &path)
{
    static QMutex guard;
    // A few files for the life of the process; never destroyed, so a write still running at exit
    // keeps its lock (and the table stays reachable: no leak).
    static auto *locks = new QHash<QString, QMutex *>;
    QMutexLocker held(&guard);
    QMutex *&lock = (*locks)[QFileInfo(path).absoluteFilePath()];
    if (!lock)
        lock = new QMutex;
    return *lock;
}

// Its own threads: a save never queues behind a long read or hash on the global pool.
QThreadPool &savePool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(2);
        return p;
    }();
    return *pool;
}

QString writeSnapshot(const QString &path, const std::function<QByteArray()> &encode, const StoreBase::Writer &writer)
{
    QMutexLocker held(&lockOf(path));
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("无法创建文件夹 ") + folder;
    const QByteArray data = encode();
    return writer ? writer(path, data) : json::writeAtomically(path, data);
}

} // namespace

// The write on the worker; the clock counts it as real work, so a test clock's time waits for it.
struct StoreBase::Write
{
    QFutureWatcher<QString> watcher;
    Clock::RealWork work;
};

StoreBase::StoreBase(QObject *parent) : QObject(parent) {}

StoreBase::~StoreBase()
{
    m_waiting.cancel();
    settle();
}

QString StoreBase::writeFile(const QString &path, const QByteArray &data)
{
    return writeSnapshot(path, [&data] { return data; }, {});
}

void StoreBase::saveSoon()
{
    const qint64 now = clock().monotonicMs();
    if (!m_pending) {
        m_pending = true;
        m_firstUnsaved = now;
    }
    m_due = std::min(now + qint64(m_saveDelay.count()), m_firstUnsaved + qint64(saveCeiling.count()));
    if (!m_waiting.isValid()) {
        m_waiting = CancelToken::create();
        detach(waitForDue(m_waiting), "saveSoon");
    }
}

QCoro::Task<> StoreBase::waitForDue(CancelToken token)
{
    QPointer self(this);
    // At least one turn of the event loop: a burst made in one turn is one write.
    do {
        const qint64 left = m_due - clock().monotonicMs();
        if (left > 0) {
            co_await clock().sleep(std::chrono::milliseconds(left), token);
        } else {
            QTimer turn;
            turn.setSingleShot(true);
            turn.start(0);
            co_await qCoro(turn).waitForTimeout();
        }
        if (!self || token.isCancelled())
            co_return;
    } while (clock().monotonicMs() < m_due);
    m_waiting = {};
    saveNow();
}

void StoreBase::holdSaves(bool held)
{
    m_held = held;
    if (!held && m_pending)
        saveSoon();
}

void StoreBase::saveNow()
{
    if (!m_pending || m_held)
        return;
    m_pending = false;
    if (m_path.isEmpty())
        return;
    if (m_inFlight)
        m_next = snapshot();
    else
        startWrite(snapshot());
}

void StoreBase::startWrite(Snapshot snapshot)
{
    m_inFlight = std::make_shared<Write>();
    connect(&m_inFlight->watcher, &QFutureWatcherBase::finished, this, [this] {
        const QString failure = m_inFlight->watcher.result();
        // Deleted from its own signal otherwise.
        QTimer::singleShot(0, [done = std::move(m_inFlight)] {});
        written(failure);
        if (m_next)
            startWrite(std::exchange(m_next, {}));
    });
    m_inFlight->watcher.setFuture(QtConcurrent::run(&savePool(), writeSnapshot, m_path, std::move(snapshot), m_writer));
}

void StoreBase::written(const QString &failure)
{
    if (failure.isEmpty()) {
        ++m_writes;
        return;
    }
    // A failed write stays pending unless a newer snapshot is on its way: the next change tries
    // again, within the ceiling from now.
    if (!m_next && !m_pending) {
        m_pending = true;
        m_firstUnsaved = clock().monotonicMs();
    }
    Q_EMIT saveFailed(failure);
}

// Waits for the write on the worker, if any, and counts its outcome.
QString StoreBase::settle()
{
    if (!m_inFlight)
        return {};
    const std::shared_ptr<Write> write = std::move(m_inFlight);
    write->watcher.disconnect(this);
    write->watcher.waitForFinished();
    return account(write->watcher.result());
}

QString StoreBase::account(const QString &failure)
{
    // A failed write stays pending: the next save or flush tries again.
    if (failure.isEmpty())
        ++m_writes;
    else
        m_pending = true;
    return failure;
}

QString StoreBase::flush()
{
    m_waiting.cancel();
    m_waiting = {};
    if (m_held)
        return {};
    // One write at a time: the one on the worker ends first, then the newest content goes.
    settle();
    if (m_next) {
        m_next = {};
        m_pending = true;
    }
    if (!m_pending)
        return {};
    m_pending = false;
    if (m_path.isEmpty())
        return {};
    return account(writeSnapshot(m_path, snapshot(), m_writer));
}

void StoreBase::flushAtEnd()
{
    if (const QString error = flush(); !error.isEmpty())
        Q_EMIT saveFailed(error);
}

} // namespace hv
