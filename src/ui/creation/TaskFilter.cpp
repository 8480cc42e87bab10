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

void TaskFilterProxy::setCriteria(const QSet<QString> &hidden, const QString &search, const QString &filter)
{
    if (hidden == m_hidden && search == m_search && filter == m_filter)
        return;
    m_hidden = hidden;
    m_search = search;
    m_filter = filter;
    // One layout change for the whole list: a filter pass reports every run of rows that leaves or
    // comes on its own, and each report made the page walk the list again.
    invalidate();
}

const GenerationRecord &TaskFilterProxy::record(int row) const
{
    return record(index(row, 0));
}

const GenerationRecord &TaskFilterProxy::record(const QModelIndex &index) const
{
    return m_app.recordStore().at(mapToSource(index).row());
}

bool TaskFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    const GenerationRecord &r = m_app.recordStore().at(sourceRow);
    return !m_hidden.contains(r.id) && TaskFilter::matches(r, m_search, m_filter);
}

} // namespace hv
