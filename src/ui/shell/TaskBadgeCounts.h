#pragma once

#include "base/RecordStore.h"
#include "generation/GenerationRecord.h"

#include <QList>
#include <QSet>

namespace hv {

// The task entry's badges: how many shown records are executing and how many need attention,
// counted per record row. Kept by the difference as the store announces rows, so a record's status
// change costs the same at 50,000 records as at 10; only a reload or a new hide list counts again.
class TaskBadgeCounts
{
public:
    using Store = RecordStore<GenerationRecord>;
    explicit TaskBadgeCounts(const Store &store) : m_store(store) {}

    void reset(const QSet<QString> &hidden);
    // After the store inserted or changed the row; before it removes it.
    void inserted(qsizetype row);
    void changed(qsizetype row);
    void aboutToRemove(qsizetype row);

    qint64 executing() const { return m_executing; }
    qint64 attention() const { return m_attention; }

private:
    enum Flag : quint8 { Executing = 1, Attention = 2 };
    static quint8 flagsOf(const GenerationRecord &record);
    void add(qsizetype row, int sign);

    const Store &m_store;
    QSet<QString> m_hidden;
    QList<quint8> m_flags; // by store row
    qint64 m_executing = 0;
    qint64 m_attention = 0;
};

} // namespace hv
