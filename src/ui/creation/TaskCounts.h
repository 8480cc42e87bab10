#pragma once

#include "generation/GenerationRecord.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace hv {

// What the task page counts over the records that are not hidden: the records (by id), their links
// and saved versions, and how many of them are ticked. Kept by the difference as rows come, go and
// change, so one record costs the same at 50,000 rows as at 10.
class TaskCounts
{
public:
    // A whole recount: a load, or the list replaced at once.
    void reset(const GenerationRecordList &records, const QSet<QString> &hidden, const QSet<QString> &ticked);
    void insert(qsizetype row, const GenerationRecord &record);
    void remove(qsizetype row);
    void change(qsizetype row, const GenerationRecord &record);
    // Costs the size of the old and new hide lists, not the records.
    void setHidden(const QSet<QString> &hidden);
    // Costs the size of the tick list.
    void setTicked(const QSet<QString> &ticked);

    qsizetype records() const { return m_records; }
    qsizetype links() const { return m_links; }
    qsizetype saved() const { return m_saved; }
    qsizetype ticked() const { return m_ticked; }
    // A record with this id is held and not hidden.
    bool listed(const QString &id) const { return !m_hidden.contains(id) && m_ids.contains(id); }

private:
    struct Row
    {
        QString id;
        qsizetype links = 0;
        qsizetype saved = 0;
    };
    // One id's rows summed (an id may repeat in a damaged file).
    struct Id
    {
        int rows = 0;
        qsizetype links = 0;
        qsizetype saved = 0;
    };
    static Row rowOf(const GenerationRecord &record);
    void add(const Row &row, int sign);
    // Adds (sign 1) or takes away (-1) what a whole id counts for.
    void count(const QString &id, const Id &entry, int sign);

    QList<Row> m_rows; // by store row
    QHash<QString, Id> m_ids;
    QSet<QString> m_hidden;
    QSet<QString> m_tickList;
    qsizetype m_records = 0;
    qsizetype m_links = 0;
    qsizetype m_saved = 0;
    qsizetype m_ticked = 0;
};

} // namespace hv
