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

void TaskFilterProxy::setSourceModel(QAbstractItemModel *source)
{
    beginResetModel();
    for (const QMetaObject::Connection &c : std::as_const(m_sourceConnections))
        disconnect(c);
    m_sourceConnections.clear();
    QAbstractProxyModel::setSourceModel(source);
    if (source) {
        m_sourceConnections = {
            connect(source, &QAbstractItemModel::rowsInserted, this,
                    [this](const QModelIndex &, int first, int last) { sourceRowsInserted(first, last); }),
            connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                    [this](const QModelIndex &, int first, int last) { sourceRowsAboutToBeRemoved(first, last); }),
            connect(source, &QAbstractItemModel::rowsRemoved, this,
                    [this](const QModelIndex &, int first, int last) { sourceRowsRemoved(first, last); }),
            connect(source, &QAbstractItemModel::dataChanged, this, &TaskFilterProxy::sourceDataChanged),
            connect(source, &QAbstractItemModel::modelAboutToBeReset, this, &TaskFilterProxy::beginResetModel),
            connect(source, &QAbstractItemModel::modelReset, this, [this] {
                refilter();
                endResetModel();
            }),
            // The records table never moves its rows; a layout change is taken as a new list.
            connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, &TaskFilterProxy::beginResetModel),
            connect(source, &QAbstractItemModel::layoutChanged, this, [this] {
                refilter();
                endResetModel();
            }),
        };
    }
    refilter();
    endResetModel();
}

void TaskFilterProxy::setCriteria(const QSet<QString> &hidden, const QString &search, const QString &filter)
{
    if (hidden == m_hidden && search == m_search && filter == m_filter)
        return;
    // One reset for the whole list: rows leaving and coming in runs made the page walk the list
    // once per run.
    beginResetModel();
    m_hidden = hidden;
    m_search = search;
    m_filter = filter;
    refilter();
    endResetModel();
}

bool TaskFilterProxy::accepts(int sourceRow) const
{
    // With nothing to filter by, no record is read: a year of records is not walked to keep them all.
    if (m_hidden.isEmpty() && m_search.isEmpty() && m_filter == u"全部")
        return true;
    const GenerationRecord &r = m_app.recordStore().at(sourceRow);
    return !m_hidden.contains(r.id) && TaskFilter::matches(r, m_search, m_filter);
}

void TaskFilterProxy::refilter()
{
    m_rows.clear();
    m_columns = sourceModel() ? sourceModel()->columnCount() : 0;
    const int rows = sourceModel() ? sourceModel()->rowCount() : 0;
    m_rows.reserve(rows);
    for (int row = 0; row < rows; ++row)
        if (accepts(row))
            m_rows.append(row);
}

int TaskFilterProxy::position(int sourceRow) const
{
    return int(std::lower_bound(m_rows.cbegin(), m_rows.cend(), sourceRow) - m_rows.cbegin());
}

void TaskFilterProxy::listRow(int sourceRow)
{
    const int at = position(sourceRow);
    beginInsertRows({}, at, at);
    m_rows.insert(at, sourceRow);
    endInsertRows();
}

void TaskFilterProxy::unlistRow(int sourceRow)
{
    const int at = position(sourceRow);
    beginRemoveRows({}, at, at);
    m_rows.removeAt(at);
    endRemoveRows();
}

void TaskFilterProxy::sourceRowsInserted(int first, int last)
{
    const int count = last - first + 1;
    for (int &row : m_rows)
        row += row >= first ? count : 0;
    for (int row = first; row <= last; ++row)
        if (accepts(row))
            listRow(row);
}

void TaskFilterProxy::sourceRowsAboutToBeRemoved(int first, int last)
{
    const int from = position(first), to = position(last + 1);
    if (from < to) {
        beginRemoveRows({}, from, to - 1);
        m_rows.remove(from, to - from);
        endRemoveRows();
    }
}

void TaskFilterProxy::sourceRowsRemoved(int first, int last)
{
    const int count = last - first + 1;
    for (int &row : m_rows)
        row -= row > last ? count : 0;
}

void TaskFilterProxy::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    const int first = topLeft.row(), last = bottomRight.row();
    // Named roles (what plays now) change no criterion: one announcement for the listed rows among them.
    if (!roles.isEmpty() && !roles.contains(Qt::DisplayRole)) {
        const int from = position(first), to = position(last + 1);
        if (from < to)
            emit dataChanged(index(from, topLeft.column()), index(to - 1, bottomRight.column()), roles);
        return;
    }
    for (int row = first; row <= last; ++row) {
        const int at = position(row);
        const bool was = listed(row, at), is = accepts(row);
        if (was && is)
            emit dataChanged(index(at, topLeft.column()), index(at, bottomRight.column()), roles);
        else if (is)
            listRow(row);
        else if (was)
            unlistRow(row);
    }
}

QModelIndex TaskFilterProxy::index(int row, int column, const QModelIndex &parent) const
{
    // Asked for every row at each layout: the column count is the one read at the last filter pass.
    if (parent.isValid() || row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns)
        return {};
    return createIndex(row, column);
}

int TaskFilterProxy::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TaskFilterProxy::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount();
}

QModelIndex TaskFilterProxy::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || proxyIndex.model() != this || !sourceModel())
        return {};
    return sourceModel()->index(m_rows.at(proxyIndex.row()), proxyIndex.column());
}

QModelIndex TaskFilterProxy::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid())
        return {};
    const int at = position(sourceIndex.row());
    return listed(sourceIndex.row(), at) ? index(at, sourceIndex.column()) : QModelIndex();
}

const GenerationRecord &TaskFilterProxy::record(int row) const
{
    return m_app.recordStore().at(m_rows.at(row));
}

const GenerationRecord &TaskFilterProxy::record(const QModelIndex &index) const
{
    return record(index.row());
}

} // namespace hv
