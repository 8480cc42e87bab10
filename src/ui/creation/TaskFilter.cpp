#include "ui/creation/TaskFilter.h"
#include "app/AppModel.h"
#include "ui/creation/TaskRow.h"

namespace hv {

namespace TaskFilter {

const QStringList &choices()
{
    static const QStringList list{QStringLiteral("全部"), QStringLiteral("生成中"), QStringLiteral("生成成功"),
                                  QStringLiteral("需处理")};
    return list;
}

bool matches(const GenerationRecord &record, const QString &search, const QString &filter)
{
    if (!search.isEmpty() && !record.title.contains(search, Qt::CaseInsensitive)
        && !jobKey(record).contains(search, Qt::CaseInsensitive))
        return false;
    if (filter == u"全部" || record.status == filter)
        return true;
    if (filter == u"生成中")
        return record.status == u"生成中" || record.status == u"等待提交" || record.status == u"processing";
    if (filter == u"需处理")
        return record.status.contains(u"失败") || (record.error && !record.error->isEmpty());
    return false;
}

} // namespace TaskFilter

TaskFilterProxy::TaskFilterProxy(const AppModel &app, QObject *parent)
    // A record's change comes as a whole row (the play labels by their own role).
    : RowFilterProxy({Qt::DisplayRole}, parent), m_app(app)
{
}

void TaskFilterProxy::setCriteria(const QSet<QString> &hidden, const QString &search, const QString &filter)
{
    if (hidden == m_hidden && search == m_search && filter == m_filter)
        return;
    // One reset for the whole list: rows leaving and coming in runs made the page walk the list
    // once per run.
    refilter([&] {
        m_hidden = hidden;
        m_search = search;
        m_filter = filter;
    });
}

bool TaskFilterProxy::accepts(int sourceRow) const
{
    // With nothing to filter by, no record is read: a year of records is not walked to keep them all.
    if (m_hidden.isEmpty() && m_search.isEmpty() && m_filter == u"全部")
        return true;
    const GenerationRecord &r = m_app.recordStore().at(sourceRow);
    // A hide list that was read or emptied may still hold a table: asking it would hash every id.
    return (m_hidden.isEmpty() || !m_hidden.contains(r.id)) && TaskFilter::matches(r, m_search, m_filter);
}

const GenerationRecord &TaskFilterProxy::record(int row) const
{
    return m_app.recordStore().at(sourceRow(row));
}

const GenerationRecord &TaskFilterProxy::record(const QModelIndex &index) const
{
    return record(index.row());
}

} // namespace hv
