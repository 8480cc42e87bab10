#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>

namespace hv {

// The signals and the saving of a record store; RecordStore<T> below holds the list.
// Saves are coalesced: saveSoon() asks for one atomic write after the current burst of changes,
// flush() writes a pending save at once (the durable points: before a submission, before a step
// that cannot be undone, at quit). Nothing is written that no one asked to save.
class StoreBase : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultSaveDelay{300};

    explicit StoreBase(QObject *parent = nullptr);

    // The file the list is written to; empty keeps it in memory only.
    void setPath(const QString &path) { m_path = path; }
    const QString &path() const { return m_path; }
    // How long after the last saveSoon() a burst counts as over.
    void setSaveDelay(std::chrono::milliseconds delay) { m_saveTimer.setInterval(delay); }

    void saveSoon();
    bool savePending() const { return m_pending; }
    // While held (the file is still being read), saves stay pending and nothing is written, not
    // even at the end: a write then would replace the file with a part of it.
    void holdSaves(bool held);
    // Writes a pending save now; returns the failure text, empty on success or when nothing was pending.
    QString flush();
    // Completed writes since the store was made (what a burst cost).
    qint64 writeCount() const { return m_writes; }

Q_SIGNALS:
    // Before a change that moves rows, so item models can announce it first.
    void rowAboutToBeInserted(qsizetype row);
    void rowAboutToBeRemoved(qsizetype row);
    void aboutToReload();

    void rowChanged(qsizetype row);
    void rowInserted(qsizetype row);
    void rowRemoved(qsizetype row);
    // The whole list was replaced (a load, or a change of many records at once).
    void reloaded();
    // After any of the four above.
    void changed();
    // A coalesced save failed; flush() reports its own failures to its caller.
    void saveFailed(const QString &reason);

protected:
    virtual QByteArray encode() const = 0;
    // Derived stores call this from their destructor, while encode() still works.
    void flushAtEnd();

private:
    QString write();

    QString m_path;
    QTimer m_saveTimer;
    bool m_pending = false;
    bool m_held = false;
    qint64 m_writes = 0;
};

// A list of records with an index by id (T has a QString member id). Row signals follow every change,
// so views and observers never re-read the whole list for one record. A repeated id keeps pointing at
// its first record, as a lookup in list order would.
template<typename T>
class RecordStore : public StoreBase
{
public:
    using List = QList<T>;
    using Encoder = std::function<QByteArray(const List &)>;

    explicit RecordStore(Encoder encoder, QObject *parent = nullptr) : StoreBase(parent), m_encoder(std::move(encoder)) {}
    ~RecordStore() override { flushAtEnd(); }

    const List &records() const { return m_records; }
    qsizetype size() const { return m_records.size(); }
    bool isEmpty() const { return m_records.isEmpty(); }
    const T &at(qsizetype row) const { return m_records.at(row); }
    // -1 when no record has this id.
    qsizetype indexOf(const QString &id) const { return m_index.value(id, -1); }
    const T *find(const QString &id) const
    {
        const qsizetype row = indexOf(id);
        return row < 0 ? nullptr : &m_records.at(row);
    }

    // Changes the record with this id in place; false when there is none.
    bool update(const QString &id, const std::function<void(T &)> &change)
    {
        const qsizetype row = indexOf(id);
        if (row < 0)
            return false;
        updateAt(row, change);
        return true;
    }

    // The same by position, for passes over the whole list.
    void updateAt(qsizetype row, const std::function<void(T &)> &change)
    {
        T &record = m_records[row];
        const QString id = record.id;
        change(record);
        if (record.id != id)
            reindex();
        Q_EMIT rowChanged(row);
        Q_EMIT changed();
    }

    void insert(qsizetype row, const T &record)
    {
        row = std::clamp<qsizetype>(row, 0, m_records.size());
        Q_EMIT rowAboutToBeInserted(row);
        m_records.insert(row, record);
        if (row == m_records.size() - 1) {
            if (!m_index.contains(record.id))
                m_index.insert(record.id, row);
        } else {
            reindex();
        }
        Q_EMIT rowInserted(row);
        Q_EMIT changed();
    }
    void prepend(const T &record) { insert(0, record); }
    void append(const T &record) { insert(m_records.size(), record); }

    bool remove(const QString &id)
    {
        const qsizetype row = indexOf(id);
        if (row < 0)
            return false;
        Q_EMIT rowAboutToBeRemoved(row);
        m_records.removeAt(row);
        reindex();
        Q_EMIT rowRemoved(row);
        Q_EMIT changed();
        return true;
    }

    // Replaces the whole list.
    void reset(List records)
    {
        Q_EMIT aboutToReload();
        m_records = std::move(records);
        reindex();
        Q_EMIT reloaded();
        Q_EMIT changed();
    }
    // A change of many records in one pass (a cleanup, an import); announced as one reload.
    void modifyAll(const std::function<void(List &)> &change)
    {
        Q_EMIT aboutToReload();
        change(m_records);
        reindex();
        Q_EMIT reloaded();
        Q_EMIT changed();
    }

protected:
    QByteArray encode() const override { return m_encoder(m_records); }

private:
    void reindex()
    {
        m_index.clear();
        m_index.reserve(m_records.size());
        // Backwards, so the first record of a repeated id is the one left in the index.
        for (qsizetype i = m_records.size() - 1; i >= 0; --i)
            m_index.insert(m_records.at(i).id, i);
    }

    Encoder m_encoder;
    List m_records;
    QHash<QString, qsizetype> m_index;
};

} // namespace hv
