#include "ui/creation/TaskCounts.h"

namespace hv {

TaskCounts::Row TaskCounts::rowOf(const GenerationRecord &record)
{
    return {record.remoteAudioURLs ? record.remoteAudioURLs->size() : 0, record.audioFiles.size()};
}

void TaskCounts::reset(const QSet<QString> &hidden, const QSet<QString> &ticked)
{
    m_hidden = hidden;
    m_tickList = ticked;
    m_rows.clear();
    m_rows.reserve(m_store.size());
    m_links = m_saved = 0;
    for (const GenerationRecord &r : m_store.records()) {
        m_rows.append(rowOf(r));
        m_links += m_rows.constLast().links;
        m_saved += m_rows.constLast().saved;
    }
    m_records = m_store.idCount();
    m_ticked = 0;
    for (const QString &id : ticked)
        m_ticked += m_store.indexOf(id) >= 0 ? 1 : 0;
    // What is hidden comes off again: the hide list is short, the records are many.
    for (const QString &id : hidden)
        count(id, -1);
}

void TaskCounts::insert(qsizetype row)
{
    m_rows.insert(row, rowOf(m_store.at(row)));
    add(m_store.at(row), m_rows.at(row), 1);
}

void TaskCounts::remove(qsizetype row)
{
    add(m_store.at(row), m_rows.at(row), -1);
    m_rows.removeAt(row);
}

void TaskCounts::change(qsizetype row)
{
    const GenerationRecord &record = m_store.at(row);
    const Row now = rowOf(record);
    if (!m_hidden.contains(record.id)) {
        m_links += now.links - m_rows.at(row).links;
        m_saved += now.saved - m_rows.at(row).saved;
    }
    m_rows[row] = now;
}

void TaskCounts::add(const GenerationRecord &record, const Row &row, int sign)
{
    if (m_hidden.contains(record.id))
        return;
    m_links += sign * row.links;
    m_saved += sign * row.saved;
    // The id counts once, while any of its rows is held: it comes with its only row, after the
    // insert, and goes with it, before the removal.
    if (m_store.countOf(record.id) == 1) {
        m_records += sign;
        m_ticked += m_tickList.contains(record.id) ? sign : 0;
    }
}

void TaskCounts::count(const QString &id, int sign)
{
    if (m_store.indexOf(id) < 0)
        return;
    m_store.forEachRowOf(id, [&](qsizetype row) {
        m_links += sign * m_rows.at(row).links;
        m_saved += sign * m_rows.at(row).saved;
    });
    m_records += sign;
    m_ticked += m_tickList.contains(id) ? sign : 0;
}

void TaskCounts::setHidden(const QSet<QString> &hidden)
{
    for (const QString &id : std::as_const(m_hidden))
        if (!hidden.contains(id))
            count(id, 1);
    for (const QString &id : hidden)
        if (!m_hidden.contains(id))
            count(id, -1);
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
