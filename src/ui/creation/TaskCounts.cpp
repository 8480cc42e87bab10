#include "ui/creation/TaskCounts.h"

namespace hv {

TaskCounts::Row TaskCounts::rowOf(const GenerationRecord &record)
{
    return {record.id, record.remoteAudioURLs ? record.remoteAudioURLs->size() : 0, record.audioFiles.size()};
}

void TaskCounts::reset(const GenerationRecordList &records, const QSet<QString> &hidden, const QSet<QString> &ticked)
{
    m_rows.clear();
    m_ids.clear();
    m_hidden = hidden;
    m_tickList = ticked;
    m_records = m_links = m_saved = m_ticked = 0;
    m_rows.reserve(records.size());
    m_ids.reserve(records.size());
    for (const GenerationRecord &r : records) {
        m_rows.append(rowOf(r));
        add(m_rows.constLast(), 1);
    }
}

void TaskCounts::insert(qsizetype row, const GenerationRecord &record)
{
    m_rows.insert(row, rowOf(record));
    add(m_rows.at(row), 1);
}

void TaskCounts::remove(qsizetype row)
{
    add(m_rows.at(row), -1);
    m_rows.removeAt(row);
}

void TaskCounts::change(qsizetype row, const GenerationRecord &record)
{
    add(m_rows.at(row), -1);
    m_rows[row] = rowOf(record);
    add(m_rows.at(row), 1);
}

void TaskCounts::add(const Row &row, int sign)
{
    Id &entry = m_ids[row.id];
    // The id counts once, while any of its rows is held.
    const bool idComesOrGoes = entry.rows == (sign > 0 ? 0 : 1);
    if (!m_hidden.contains(row.id)) {
        m_links += sign * row.links;
        m_saved += sign * row.saved;
        if (idComesOrGoes) {
            m_records += sign;
            m_ticked += m_tickList.contains(row.id) ? sign : 0;
        }
    }
    entry.rows += sign;
    entry.links += sign * row.links;
    entry.saved += sign * row.saved;
    if (entry.rows == 0)
        m_ids.remove(row.id);
}

void TaskCounts::count(const QString &id, const Id &entry, int sign)
{
    m_links += sign * entry.links;
    m_saved += sign * entry.saved;
    m_records += sign;
    m_ticked += m_tickList.contains(id) ? sign : 0;
}

void TaskCounts::setHidden(const QSet<QString> &hidden)
{
    for (const QString &id : std::as_const(m_hidden)) {
        if (!hidden.contains(id))
            if (const auto it = m_ids.constFind(id); it != m_ids.cend())
                count(id, *it, 1);
    }
    for (const QString &id : hidden) {
        if (!m_hidden.contains(id))
            if (const auto it = m_ids.constFind(id); it != m_ids.cend())
                count(id, *it, -1);
    }
    m_hidden = hidden;
}

void TaskCounts::setTicked(const QSet<QString> &ticked)
{
    m_tickList = ticked;
    m_ticked = 0;
    for (const QString &id : ticked)
        m_ticked += listed(id) ? 1 : 0;
}

} // namespace hv
