#pragma once

#include "base/RecordStore.h"
#include "release/model/FanqieUploadJob.h"

#include <QHash>
#include <QSet>
#include <functional>

namespace hv {

// The release jobs of every account, in list order, on the generic record store: an id index, row
// signals for the views, coalesced saves. On top: an index of rows by record id, kept current by the
// store's own row signals; flush() always writes (the manager's durable points write the list as it
// is, pending or not); a job's id never changes.
class FanqieJobStore : public RecordStore<FanqieUploadJob>
{
public:
    explicit FanqieJobStore(QObject *parent = nullptr);

    const FanqieUploadJobList &jobs() const { return records(); }
    // The rows of one record's jobs, in list order (every version, every account).
    QList<qsizetype> rowsOfRecord(const QString &recordID) const { return m_rowsOfRecord.value(recordID); }
    // The rows of these records' jobs, in list order.
    QList<qsizetype> rowsOfRecords(const QSet<QString> &recordIDs) const;

    // Changes the job with this id in place; false when there is none. The id never changes.
    bool update(const QString &id, const std::function<void(FanqieUploadJob &)> &change);
    void updateAt(qsizetype row, const std::function<void(FanqieUploadJob &)> &change);

    // Writes the list now (creating the folder) and returns the failure text, empty on success.
    // While saves are held (the stored jobs are still being read) it writes nothing and fails: a
    // write then would replace the file with the empty list.
    QString flush();
    // The write of a list to a jobs file, from any thread.
    static QString writeFile(const QString &path, const FanqieUploadJobList &jobs);
    bool savesHeld() const { return m_held; }
    void holdSaves(bool held);

private:
    void reindexRecords();
    void rowChangedAt(qsizetype row);
    void rowInsertedAt(qsizetype row);

    QHash<QString, QList<qsizetype>> m_rowsOfRecord;
    // The record id each row was indexed under, to see a changed one.
    QList<QString> m_indexedRecords;
    bool m_held = false;
};

} // namespace hv
