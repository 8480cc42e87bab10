/*
 * Keeps an index from record id to row numbers in step with the job list by listening to the base
 * store's row signals. An append extends the index; an insertion elsewhere, a removal, a reload or
 * a changed record id rebuilds it whole. Edits pass through updateAt(), which puts the job's id
 * back, and flush() refuses while saves are held.
 */
#include "release/model/FanqieJobStore.h"

#include <algorithm>

namespace hv {

FanqieJobStore::FanqieJobStore(QObject *parent) : RecordStore<FanqieUploadJob>(encodeFanqieUploadJob, fanqieUploadJobsFraming(), parent)
{
    // A burst is one turn of the event loop: the bookkeeping passes write right after it.
    setSaveDelay(std::chrono::milliseconds(0));
    connect(this, &StoreBase::rowChanged, this, &FanqieJobStore::rowChangedAt);
    connect(this, &StoreBase::rowInserted, this, &FanqieJobStore::rowInsertedAt);
    connect(this, &StoreBase::rowRemoved, this, &FanqieJobStore::reindexRecords);
    connect(this, &StoreBase::reloaded, this, &FanqieJobStore::reindexRecords);
}

QList<qsizetype> FanqieJobStore::rowsOfRecords(const QSet<QString> &recordIDs) const
{
    QList<qsizetype> rows;
    for (const QString &id : recordIDs)
        rows += m_rowsOfRecord.value(id);
    // The set has no order and one record's rows can lie between another's, so the joined list is
    // sorted.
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
    RecordStore<FanqieUploadJob>::updateAt(row, [&](FanqieUploadJob &job) {
        // Copied before the callback runs, so even one that assigns a whole new job keeps the old
        // id.
        const QString id = job.id;
        change(job);
        job.id = id;
    });
}

void FanqieJobStore::rowChangedAt(qsizetype row)
{
    // An edit that leaves the record id alone costs no rebuild.
    if (m_indexedRecords.value(row) != at(row).recordID)
        reindexRecords();
}

void FanqieJobStore::rowInsertedAt(qsizetype row)
{
    // The row is already in the list here: with five jobs after the insert, row 4 is an append.
    // Any other row shifts those behind it, so their stored numbers are stale.
    if (row != size() - 1) {
        reindexRecords();
        return;
    }
    m_rowsOfRecord[at(row).recordID].append(row);
    m_indexedRecords.append(at(row).recordID);
}

void FanqieJobStore::reindexRecords()
{
    m_rowsOfRecord.clear();
    m_indexedRecords.clear();
    m_indexedRecords.reserve(size());
    for (qsizetype i = 0; i < size(); ++i) {
        m_rowsOfRecord[at(i).recordID].append(i);
        m_indexedRecords.append(at(i).recordID);
    }
}

QString FanqieJobStore::flush()
{
    if (path().isEmpty())
        return {};
    if (m_held)
        return QStringLiteral("发行任务仍在读取，尚未写入");
    // Marks a save as pending, so the base flush writes even when no edit is waiting.
    saveSoon();
    return StoreBase::flush();
}

void FanqieJobStore::holdSaves(bool held)
{
    m_held = held;
    StoreBase::holdSaves(held);
}

QString FanqieJobStore::writeFile(const QString &path, const FanqieUploadJobList &jobs)
{
    return StoreBase::writeFile(path, encodeFanqieUploadJobs(jobs));
}

} // namespace hv
