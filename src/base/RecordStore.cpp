#include "base/RecordStore.h"
#include "base/Json.h"

#include <QDir>
#include <QFileInfo>

namespace hv {

StoreBase::StoreBase(QObject *parent) : QObject(parent)
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(defaultSaveDelay);
    connect(&m_saveTimer, &QTimer::timeout, this, [this] {
        if (const QString error = flush(); !error.isEmpty())
            Q_EMIT saveFailed(error);
    });
}

void StoreBase::saveSoon()
{
    m_pending = true;
    m_saveTimer.start();
}

void StoreBase::holdSaves(bool held)
{
    m_held = held;
    if (!held && m_pending)
        saveSoon();
}

QString StoreBase::flush()
{
    m_saveTimer.stop();
    if (!m_pending || m_held)
        return {};
    const QString failure = write();
    // A failed write stays pending: the next save or flush tries again.
    m_pending = !failure.isEmpty();
    return failure;
}

void StoreBase::flushAtEnd()
{
    if (const QString error = flush(); !error.isEmpty())
        Q_EMIT saveFailed(error);
}

QString StoreBase::write()
{
    if (m_path.isEmpty())
        return {};
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("无法创建文件夹 ") + folder;
    const QString failure = json::writeAtomically(m_path, encode());
    if (failure.isEmpty())
        ++m_writes;
    return failure;
}

} // namespace hv
