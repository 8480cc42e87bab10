#pragma once

#include "base/CancelToken.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace hv {

// The signals and the saving of a record store; RecordStore<T> below holds the list.
// Saves are coalesced: saveSoon() asks for one atomic write after the current burst of changes, and
// at the latest saveCeiling after the first change not yet written, however often changes come.
// The write runs on a worker from a snapshot of the list taken on this thread; one write at a time
// per file, and a newer snapshot replaces one still waiting. flush() writes a pending save at once
// and returns once the newest content is on disk (the durable points: before a submission, before
// a step that cannot be undone, at quit). Nothing is written that no one asked to save.
class StoreBase : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultSaveDelay{300};
    static constexpr std::chrono::milliseconds saveCeiling{2000};
    // Writes data to path; run on a worker.
    using Writer = std::function<QString(const QString &path, const QByteArray &data)>;

    explicit StoreBase(QObject *parent = nullptr);
    ~StoreBase() override;

    // The file the list is written to; empty keeps it in memory only.
    void setPath(const QString &path) { m_path = path; }
    const QString &path() const { return m_path; }
    // How long after the last saveSoon() a burst counts as over.
    void setSaveDelay(std::chrono::milliseconds delay) { m_saveDelay = delay; }
    // The atomic writer by default; tests put in one that fails or holds the worker.
    void setWriter(Writer writer) { m_writer = std::move(writer); }

    void saveSoon();
    // Changes asked to be saved that no write has taken yet.
    bool savePending() const { return m_pending; }
    // A snapshot on the worker or waiting for it.
    bool writeInFlight() const { return m_inFlight != nullptr; }
    // While held (the file is still being read), saves stay pending and nothing is written, not
    // even at the end: a write then would replace the file with a part of it.
    void holdSaves(bool held);
    // Writes a pending save now; returns the failure text, empty on success or when nothing was pending.
    QString flush();
    // Completed writes since the store was made (what a burst cost).
    qint64 writeCount() const { return m_writes; }
    // Writes data to path atomically (creating the folder) in turn with the stores' writes of that
    // file; from any thread. Returns the failure text, empty on success.
    static QString writeFile(const QString &path, const QByteArray &data);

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
    // The list as it is now, encoded when called: called on a worker, so it holds its own copy.
    using Snapshot = std::function<QByteArray()>;
    virtual Snapshot snapshot() = 0;
    // Derived stores call this from their destructor, while snapshot() still works.
    void flushAtEnd();

private:
    struct Write;
    QCoro::Task<> waitForDue(CancelToken token);
    void saveNow();
    void startWrite(Snapshot snapshot);
    void written(const QString &failure);
    QString settle();
    QString account(const QString &failure);

    QString m_path;
    Writer m_writer;
    std::chrono::milliseconds m_saveDelay = defaultSaveDelay;
    CancelToken m_waiting;
    qint64 m_due = 0;
    qint64 m_firstUnsaved = 0;
    bool m_pending = false;
    bool m_held = false;
    std::shared_ptr<Write> m_inFlight;
    Snapshot m_next; // taken while a write was in flight; the newest one wins
    qint64 m_writes = 0;
};

// A stored list written as its records' texts between brackets: a store that knows it keeps each
// row's text and encodes again only the rows that changed, so its snapshot copies no record.
struct RowFraming
{
    QByteArray open, separator, close, empty;

    QByteArray join(const QList<QByteArray> &rows) const
    {
        if (rows.isEmpty())
            return empty;
        qsizetype size = open.size() + close.size() + separator.size() * (rows.size() - 1);
        for (const QByteArray &row : rows)
            size += row.size();
        QByteArray out;
        out.reserve(size);
        out += open;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (i)
                out += separator;
            out += rows.at(i);
        }
        out += close;
        return out;
    }
    // The whole list's text, each record through encode.
    template<typename List, typename Encode>
    QByteArray encode(const List &records, Encode encode) const
    {
        QList<QByteArray> rows;
        rows.reserve(records.size());
        for (const auto &record : records)
            rows.append(encode(record));
        return join(rows);
    }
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
    using RowEncoder = std::function<QByteArray(const T &)>;

    explicit RecordStore(Encoder encoder, QObject *parent = nullptr) : StoreBase(parent), m_encoder(std::move(encoder)) {}
    // The file is the rows' texts in this framing (thread-safe row encoder).
    RecordStore(RowEncoder rowEncoder, RowFraming framing, QObject *parent = nullptr)
        : StoreBase(parent), m_rowEncoder(std::move(rowEncoder)), m_framing(std::move(framing))
    {
    }
    ~RecordStore() override { flushAtEnd(); }

    const List &records() const { return m_records; }
    qsizetype size() const { return m_records.size(); }
    bool isEmpty() const { return m_records.isEmpty(); }
    const T &at(qsizetype row) const { return m_records.at(row); }
    // -1 when no record has this id.
    qsizetype indexOf(const QString &id) const { return m_index.value(id, -1); }
    // How many records have this id (more than one only in a damaged file).
    qsizetype countOf(const QString &id) const
    {
        return m_index.contains(id) ? 1 + m_repeats.value(id, 0) : 0;
    }
    // How many different ids the records have.
    qsizetype idCount() const { return m_index.size(); }
    // Calls f(row) for every record with this id, first to last.
    template<typename F>
    void forEachRowOf(const QString &id, F f) const
    {
        const qsizetype first = indexOf(id);
        if (first < 0)
            return;
        f(first);
        if (m_repeats.contains(id))
            for (qsizetype row = first + 1; row < m_records.size(); ++row)
                if (m_records.at(row).id == id)
                    f(row);
    }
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
        if (record.id != id) {
            // A record that takes another id changes what the ids stand for: observers that keep
            // counts by id hear it as a reload (a reset reads nothing before it is over).
            Q_EMIT aboutToReload();
            forgetTexts();
            reindex();
            Q_EMIT reloaded();
            Q_EMIT changed();
            return;
        }
        if (m_textsKept)
            m_texts[row] = QByteArray();
        else if (m_build)
            m_changedSinceBuild.append(row);
        Q_EMIT rowChanged(row);
        Q_EMIT changed();
    }

    void insert(qsizetype row, const T &record)
    {
        row = std::clamp<qsizetype>(row, 0, m_records.size());
        Q_EMIT rowAboutToBeInserted(row);
        m_records.insert(row, record);
        if (m_textsKept)
            m_texts.insert(row, QByteArray());
        m_build.reset(); // its rows are the old ones
        // The index moves with the rows below; nothing is hashed again (new records come first).
        if (row < m_records.size() - 1)
            for (qsizetype &at : m_index)
                at += at >= row ? 1 : 0;
        const QString &id = m_records.at(row).id;
        const auto it = m_index.find(id);
        if (it == m_index.end()) {
            m_index.insert(id, row);
        } else {
            ++m_repeats[id];
            *it = std::min(*it, row);
        }
        Q_EMIT rowInserted(row);
        Q_EMIT changed();
    }
    void prepend(const T &record) { insert(0, record); }
    void append(const T &record) { insert(m_records.size(), record); }

    bool remove(const QString &removed)
    {
        const QString id = removed; // the caller's may be the record's own, gone below
        const qsizetype row = indexOf(id);
        if (row < 0)
            return false;
        Q_EMIT rowAboutToBeRemoved(row);
        m_records.removeAt(row);
        if (m_textsKept)
            m_texts.removeAt(row);
        m_build.reset();
        for (qsizetype &at : m_index)
            at -= at > row ? 1 : 0;
        // The id's next record, if it has one, is the one it names now.
        if (const auto repeat = m_repeats.find(id); repeat != m_repeats.end()) {
            if (--*repeat == 0)
                m_repeats.erase(repeat);
            for (qsizetype next = row; next < m_records.size(); ++next)
                if (m_records.at(next).id == id) {
                    m_index[id] = next;
                    break;
                }
        } else {
            m_index.remove(id);
        }
        Q_EMIT rowRemoved(row);
        Q_EMIT changed();
        return true;
    }

    // Replaces the whole list.
    void reset(List records)
    {
        Q_EMIT aboutToReload();
        m_records = std::move(records);
        forgetTexts();
        reindex();
        Q_EMIT reloaded();
        Q_EMIT changed();
    }
    // A change of many records in one pass (a cleanup, an import); announced as one reload.
    void modifyAll(const std::function<void(List &)> &change)
    {
        Q_EMIT aboutToReload();
        change(m_records);
        forgetTexts();
        reindex();
        Q_EMIT reloaded();
        Q_EMIT changed();
    }

protected:
    Snapshot snapshot() override
    {
        if (!m_rowEncoder)
            return [encoder = m_encoder, records = m_records] { return encoder(records); };
        if (m_build && m_build->done.load(std::memory_order_acquire)) {
            // The texts a worker made, with the rows changed since made again below.
            m_texts = std::move(m_build->texts);
            for (const qsizetype row : std::as_const(m_changedSinceBuild))
                m_texts[row] = QByteArray();
            m_textsKept = true;
            m_build.reset();
        }
        if (m_textsKept) {
            for (qsizetype row = 0; row < m_texts.size(); ++row)
                if (m_texts.at(row).isNull())
                    m_texts[row] = m_rowEncoder(m_records.at(row));
            return [framing = m_framing, texts = m_texts] { return framing.join(texts); };
        }
        // After a load or a change of many rows every text is made on the worker, and kept.
        auto build = std::make_shared<Build>();
        m_build = build;
        m_changedSinceBuild.clear();
        return [encoder = m_rowEncoder, framing = m_framing, records = m_records, build] {
            QList<QByteArray> texts;
            texts.reserve(records.size());
            for (const T &record : records)
                texts.append(encoder(record));
            QByteArray out = framing.join(texts);
            build->texts = std::move(texts);
            build->done.store(true, std::memory_order_release);
            return out;
        };
    }

private:
    void reindex()
    {
        m_index.clear();
        m_repeats.clear();
        m_index.reserve(m_records.size());
        // Backwards, so the first record of a repeated id is the one left in the index.
        // One lookup per record: a load of a year of records hashes each id once.
        for (qsizetype i = m_records.size() - 1; i >= 0; --i) {
            const qsizetype held = m_index.size();
            m_index[m_records.at(i).id] = i;
            if (m_index.size() == held)
                ++m_repeats[m_records.at(i).id];
        }
    }

    void forgetTexts()
    {
        m_textsKept = false;
        m_texts.clear();
        m_build.reset();
    }

    struct Build
    {
        QList<QByteArray> texts;
        std::atomic<bool> done = false;
    };

    Encoder m_encoder;
    RowEncoder m_rowEncoder;
    RowFraming m_framing;
    // Each row's text while kept (a null one is made again at the next save).
    QList<QByteArray> m_texts;
    bool m_textsKept = false;
    std::shared_ptr<Build> m_build;
    QList<qsizetype> m_changedSinceBuild;
    List m_records;
    QHash<QString, qsizetype> m_index;
    QHash<QString, qsizetype> m_repeats; // ids held by more than one record: how many more
};

} // namespace hv
