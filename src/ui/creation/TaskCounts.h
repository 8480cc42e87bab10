#pragma once

#include "base/RecordStore.h"
#include "generation/GenerationRecord.h"

#include <QList>
#include <QSet>
#include <QString>

namespace hv {

// What the task page counts over the records that are not hidden: the records (by id), their links
// and saved versions, and how many of them are ticked. Kept by the difference as rows come, go and
// change, so one record costs the same at 50,000 rows as at 10. The ids are the store's: a whole
// count reads each record's version lists and no id, so it costs a pass over the list, not a
// table of every id.
class TaskCounts
{
public:
    using Store = RecordStore<GenerationRecord>;
    explicit TaskCounts(const Store &store) : m_store(store) {}

    // A whole recount: a load, or the list replaced at once.
    void reset(const QSet<QString> &hidden, const QSet<QString> &ticked);
    // After the store inserted the row, one row at a time, as the store announces them.
    void insert(qsizetype row);
    // Before the store removes the row.
    void remove(qsizetype row);
    // After the store changed the row (a change of id comes as a reload).
    void change(qsizetype row);
    // Costs the size of the old and new hide lists, not the records.
    void setHidden(const QSet<QString> &hidden);
    // Costs the size of the tick list.
    void setTicked(const QSet<QString> &ticked);

    qsizetype records() const { return m_records; }
    qsizetype links() const { return m_links; }
    qsizetype saved() const { return m_saved; }
    qsizetype ticked() const { return m_ticked; }
    // A record with this id is held and not hidden.
    bool listed(const QString &id) const { return !m_hidden.contains(id) && m_store.indexOf(id) >= 0; }

private:
    struct Row
    {
        qsizetype links = 0;
        qsizetype saved = 0;
    };
    static Row rowOf(const GenerationRecord &record);
    // Adds (sign 1) or takes away (-1) one row of a shown record; the id itself counts when it
    // comes or goes with the row.
    void add(const GenerationRecord &record, const Row &row, int sign);
    // Adds or takes away all that a held id counts for, as it is hidden or shown again.
    void count(const QString &id, int sign);

    const Store &m_store;
    QList<Row> m_rows; // by store row
    QSet<QString> m_hidden;
    QSet<QString> m_tickList;
    qsizetype m_records = 0;
    qsizetype m_links = 0;
    qsizetype m_saved = 0;
    qsizetype m_ticked = 0;
};

} // namespace hv
