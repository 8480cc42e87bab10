#include "release/model/FanqieJobStore.h"
#include "base/Json.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace hv {

FanqieJobStore::FanqieJobStore(QObject *parent) : QObject(parent)
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(0);
    connect(&m_saveTimer, &QTimer::timeout, this, [this] {
        if (const QString error = flush(); !error.isEmpty())
            Q_EMIT saveFailed(error);
    });
}

qsizetype FanqieJobStore::indexOf(const QString &id) const
{
    return m_index.value(id, -1);
}

const FanqieUploadJob *FanqieJobStore::find(const QString &id) const
{
    const qsizetype row = indexOf(id);
    return row < 0 ? nullptr : &m_jobs.at(row);
}

QList<qsizetype> FanqieJobStore::rowsOfRecords(const QSet<QString> &recordIDs) const
{
    QList<qsizetype> rows;
    for (const QString &id : recordIDs)
        rows += m_rowsOfRecord.value(id);
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool FanqieJobStore::update(const QString &id, const std::function<void(FanqieUploadJob &)> &change)
{
    const qsizetype row = indexOf(id);
    if (row < 0)
        return false;
    updateAt(row, change);
    return true;
}

void FanqieJobStore::updateAt(qsizetype row, const std::function<void(FanqieUploadJob &)> &change)
{
    FanqieUploadJob &job = m_jobs[row];
    const QString id = job.id;
    const QString recordID = job.recordID;
    change(job);
    job.id = id;
    if (job.recordID != recordID)
        reindex();
    Q_EMIT rowChanged(row);
    Q_EMIT changed();
}

void FanqieJobStore::append(const FanqieUploadJob &job)
{
    m_jobs.append(job);
    // A repeated id keeps pointing at its first job, as a lookup in list order would.
    if (!m_index.contains(job.id))
        m_index.insert(job.id, m_jobs.size() - 1);
    m_rowsOfRecord[job.recordID].append(m_jobs.size() - 1);
    Q_EMIT rowInserted(m_jobs.size() - 1);
    Q_EMIT changed();
}

bool FanqieJobStore::remove(const QString &id)
{
    const qsizetype row = indexOf(id);
    if (row < 0)
        return false;
    m_jobs.removeAt(row);
    reindex();
    Q_EMIT rowRemoved(row);
    Q_EMIT changed();
    return true;
}

void FanqieJobStore::reset(FanqieUploadJobList jobs)
{
    m_jobs = std::move(jobs);
    reindex();
    Q_EMIT reloaded();
    Q_EMIT changed();
}

void FanqieJobStore::reindex()
{
    m_index.clear();
    m_index.reserve(m_jobs.size());
    m_rowsOfRecord.clear();
    for (qsizetype i = 0; i < m_jobs.size(); ++i) {
        if (!m_index.contains(m_jobs.at(i).id))
            m_index.insert(m_jobs.at(i).id, i);
        m_rowsOfRecord[m_jobs.at(i).recordID].append(i);
    }
}

QString FanqieJobStore::flush()
{
    m_saveTimer.stop();
    if (m_path.isEmpty())
        return {};
    if (m_held)
        return QStringLiteral("发行任务仍在读取，尚未写入");
    return write(m_path, m_jobs);
}

QString FanqieJobStore::write(const QString &path, const FanqieUploadJobList &jobs)
{
    const QByteArray data = encodeFanqieUploadJobs(jobs);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("无法创建文件夹 ") + QFileInfo(path).absolutePath();
    return json::writeAtomically(path, data);
}

void FanqieJobStore::saveSoon()
{
    if (!m_path.isEmpty() && !m_held)
        m_saveTimer.start();
}

void FanqieJobStore::holdSaves(bool held)
{
    m_held = held;
    if (held)
        m_saveTimer.stop();
}

} // namespace hv
