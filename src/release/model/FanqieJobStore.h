#pragma once

#include "release/model/FanqieUploadJob.h"

#include <QHash>
#include <QSet>
#include <QObject>
#include <QTimer>
#include <functional>

namespace hv {

// The release jobs of every account, in list order, with an id index. Changes emit row-level signals
// for the views; saves are coalesced (one atomic write per burst of changes) and flush() writes at
// once at the points that must survive a crash.
class FanqieJobStore : public QObject
{
    Q_OBJECT

public:
    explicit FanqieJobStore(QObject *parent = nullptr);

    const FanqieUploadJobList &jobs() const { return m_jobs; }
    qsizetype size() const { return m_jobs.size(); }
    const FanqieUploadJob &at(qsizetype row) const { return m_jobs.at(row); }
    // -1 when no job has this id.
    qsizetype indexOf(const QString &id) const;
    const FanqieUploadJob *find(const QString &id) const;
    // The rows of one record's jobs, in list order (every version, every account).
    QList<qsizetype> rowsOfRecord(const QString &recordID) const { return m_rowsOfRecord.value(recordID); }
    // The rows of these records' jobs, in list order.
    QList<qsizetype> rowsOfRecords(const QSet<QString> &recordIDs) const;

    // Changes the job with this id in place; false when there is none. The id never changes.
    bool update(const QString &id, const std::function<void(FanqieUploadJob &)> &change);
    void updateAt(qsizetype row, const std::function<void(FanqieUploadJob &)> &change);
    void append(const FanqieUploadJob &job);
    bool remove(const QString &id);
    // Replaces the whole list (a load, or a pass over every job).
    void reset(FanqieUploadJobList jobs);

    // The file the jobs are written to; empty keeps them in memory only.
    void setPath(const QString &path) { m_path = path; }
    const QString &path() const { return m_path; }

    // Writes the list now (creating the folder) and returns the failure text, empty on success.
    QString flush();
    // The same write of a list to a file, from any thread.
    static QString write(const QString &path, const FanqieUploadJobList &jobs);
    // Asks for a write after the current burst of changes.
    void saveSoon();
    bool savePending() const { return m_saveTimer.isActive(); }
    // While held (the stored jobs are still being read), nothing is written: a write then would
    // replace the file with the empty list. flush() fails with its reason and saveSoon() does nothing.
    void holdSaves(bool held);
    bool savesHeld() const { return m_held; }

Q_SIGNALS:
    void rowChanged(qsizetype row);
    void rowInserted(qsizetype row);
    void rowRemoved(qsizetype row);
    void reloaded();
    // After any of the four above.
    void changed();
    // A coalesced save failed; flush() reports its own failures to its caller.
    void saveFailed(const QString &reason);

private:
    void reindex();

    FanqieUploadJobList m_jobs;
    QHash<QString, qsizetype> m_index;
    QHash<QString, QList<qsizetype>> m_rowsOfRecord;
    bool m_held = false;
    QString m_path;
    QTimer m_saveTimer;
};

} // namespace hv
