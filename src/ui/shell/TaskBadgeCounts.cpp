/*
 * Keeps two running totals by remembering each row's flags, so a change can take back exactly what
 * that row added before. reset must run first, and later calls must follow the store's row order.
 */
#include "ui/shell/TaskBadgeCounts.h"
#include "generation/RecordStatus.h"

namespace hv {

quint8 TaskBadgeCounts::flagsOf(const GenerationRecord &record)
{
    return (RecordStatus::executing().contains(record.status) ? Executing : 0)
         | (RecordStatus::attention().contains(record.status) ? Attention : 0);
}

void TaskBadgeCounts::reset(const QSet<QString> &hidden)
{
    m_hidden = hidden;
    m_flags.clear();
    m_flags.reserve(m_store.size());
    m_executing = m_attention = 0;
    for (qsizetype row = 0; row < m_store.size(); ++row) {
        m_flags.append(flagsOf(m_store.at(row)));
        add(row, 1);
    }
}

void TaskBadgeCounts::inserted(qsizetype row)
{
    m_flags.insert(row, flagsOf(m_store.at(row)));
    add(row, 1);
}

void TaskBadgeCounts::changed(qsizetype row)
{
    // The store already holds the new record, so the old share is taken back from the remembered
    // flags; this relies on the id staying the same.
    add(row, -1);
    m_flags[row] = flagsOf(m_store.at(row));
    add(row, 1);
}

void TaskBadgeCounts::aboutToRemove(qsizetype row)
{
    add(row, -1);
    m_flags.removeAt(row);
}

void TaskBadgeCounts::add(qsizetype row, int sign)
{
    const quint8 flags = m_flags.at(row);
    // Most records are neither: their ids are not looked up in the hide list.
    if (flags == 0 || m_hidden.contains(m_store.at(row).id))
        return;
    m_executing += (flags & Executing) ? sign : 0;
    m_attention += (flags & Attention) ? sign : 0;
}

} // namespace hv
