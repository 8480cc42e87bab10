/*
 * Keeps the ascending list m_rows of accepted source rows and translates between its positions and
 * the source's row numbers. Source signals reach it in two ways: resets and layout changes rebuild
 * the list through listAll, while inserts, removals and data changes adjust it in place. Every
 * adjustment finds its spot by binary search, so the list must stay sorted and in the source's
 * current numbering at each step. A subclass supplies accepts and changes its criteria through
 * refilter.
 */
#include "ui/models/RowFilterProxy.h"

#include <algorithm>

namespace hv {

RowFilterProxy::RowFilterProxy(QList<int> filterRoles, QObject *parent)
    : QAbstractProxyModel(parent), m_filterRoles(std::move(filterRoles))
{
}

void RowFilterProxy::setSourceModel(QAbstractItemModel *source)
{
    beginResetModel();
    // Without this, a former source would go on shifting rows that now belong to the new one.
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
            connect(source, &QAbstractItemModel::dataChanged, this, &RowFilterProxy::sourceDataChanged),
            connect(source, &QAbstractItemModel::modelAboutToBeReset, this, &RowFilterProxy::beginResetModel),
            connect(source, &QAbstractItemModel::modelReset, this, [this] {
                // The rows are read only once the source has finished its own reset; the proxy's
                // reset has been open since modelAboutToBeReset.
                listAll();
                endResetModel();
            }),
            // A flat list that moves its rows is taken as a new list.
            connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, &RowFilterProxy::beginResetModel),
            connect(source, &QAbstractItemModel::layoutChanged, this, [this] {
                listAll();
                endResetModel();
            }),
        };
    }
    // This calls the virtual accepts for each source row, so a subclass must have its criteria
    // ready before it sets a source.
    listAll();
    endResetModel();
}

void RowFilterProxy::refilter(const std::function<void()> &change)
{
    beginResetModel();
    // The criteria change inside the reset, so views are told to drop their old rows before
    // accepts can give new answers.
    change();
    listAll();
    endResetModel();
}

// Sends no signal itself: callers wrap it in a reset. Without a source it leaves no rows and no
// columns.
void RowFilterProxy::listAll()
{
    m_rows.clear();
    m_columns = sourceModel() ? sourceModel()->columnCount() : 0;
    const int rows = sourceModel() ? sourceModel()->rowCount() : 0;
    m_rows.reserve(rows);
    for (int row = 0; row < rows; ++row)
        if (accepts(row))
            m_rows.append(row);
}

// With m_rows {2, 5, 9}, source row 5 gives 1, where it is listed; 6 gives 2, where it would go;
// 10 gives 3, one past the end, which is why listed checks the bound first.
int RowFilterProxy::position(int sourceRow) const
{
    return int(std::lower_bound(m_rows.cbegin(), m_rows.cend(), sourceRow) - m_rows.cbegin());
}

// The row must not be listed yet, and m_rows must already use the source's new numbering.
void RowFilterProxy::listRow(int sourceRow)
{
    const int at = position(sourceRow);
    beginInsertRows({}, at, at);
    m_rows.insert(at, sourceRow);
    endInsertRows();
}

// The row must be listed: for a missing one, position would point at its neighbour or past the
// end.
void RowFilterProxy::unlistRow(int sourceRow)
{
    const int at = position(sourceRow);
    beginRemoveRows({}, at, at);
    m_rows.removeAt(at);
    endRemoveRows();
}

void RowFilterProxy::sourceRowsInserted(int first, int last)
{
    const int count = last - first + 1;
    // Shifting comes before listing, because position searches in the new numbering. With {1, 4,
    // 6} and rows 4 to 5 inserted, the list becomes {1, 6, 8}; an accepted row 4 then goes in at
    // position 1.
    for (int &row : m_rows)
        row += row >= first ? count : 0;
    for (int row = first; row <= last; ++row)
        if (accepts(row))
            listRow(row);
}

void RowFilterProxy::sourceRowsAboutToBeRemoved(int first, int last)
{
    // Runs while the source still has the rows, so the listed ones leave the proxy while they can
    // still be mapped. With {1, 4, 6, 8} and rows 4 to 6 going, from is 1 and to is position(7) =
    // 3, which drops 4 and 6.
    const int from = position(first), to = position(last + 1);
    if (from < to) {
        beginRemoveRows({}, from, to - 1);
        m_rows.remove(from, to - from);
        endRemoveRows();
    }
}

void RowFilterProxy::sourceRowsRemoved(int first, int last)
{
    const int count = last - first + 1;
    // No listed row lies in first..last any more, so only the rows behind the gap move up: after
    // removing 4 to 6, row 8 becomes 5.
    for (int &row : m_rows)
        row -= row > last ? count : 0;
}

void RowFilterProxy::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    const int first = topLeft.row(), last = bottomRight.row();
    // Other roles change no criterion: one announcement for the listed rows among them.
    const bool mayMove = roles.isEmpty()
                      || std::any_of(m_filterRoles.cbegin(), m_filterRoles.cend(), [&](int role) { return roles.contains(role); });
    if (!mayMove) {
        // Listed rows of a source range are neighbours in the sorted list, so one range covers
        // them. With {2, 5, 9} and source rows 3 to 8 changed, only proxy row 1 is announced.
        const int from = position(first), to = position(last + 1);
        if (from < to)
            emit dataChanged(index(from, topLeft.column()), index(to - 1, bottomRight.column()), roles);
        return;
    }
    for (int row = first; row <= last; ++row) {
        // Looked up anew for each row, since listing or unlisting an earlier one shifts the
        // positions. A row that comes in or goes out is announced as an insert or removal only,
        // and one that stays hidden not at all.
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

QModelIndex RowFilterProxy::index(int row, int column, const QModelIndex &parent) const
{
    // Asked for every row at each layout: the column count is the one read at the last filter pass.
    if (parent.isValid() || row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns)
        return {};
    return createIndex(row, column);
}

int RowFilterProxy::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RowFilterProxy::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount();
}

QModelIndex RowFilterProxy::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || proxyIndex.model() != this || !sourceModel())
        return {};
    return sourceModel()->index(m_rows.at(proxyIndex.row()), proxyIndex.column());
}

QModelIndex RowFilterProxy::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid())
        return {};
    const int at = position(sourceIndex.row());
    // A source row that is filtered out maps to an invalid index.
    return listed(sourceIndex.row(), at) ? index(at, sourceIndex.column()) : QModelIndex();
}

} // namespace hv
