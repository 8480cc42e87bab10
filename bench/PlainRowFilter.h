#pragma once

// The list benchmarks' baseline filter, written as a careful plain Qt program writes one (Qt only,
// nothing of the app): the listed rows are one ascending list of source rows; a change of the
// criteria computes that list in one pass and announces it as one reset; a changed source row is
// found by binary search and moves or repaints only itself.
#include <QAbstractProxyModel>
#include <algorithm>

namespace hv::bench {

class PlainRowFilter : public QAbstractProxyModel
{
public:
    void setSourceModel(QAbstractItemModel *source) override
    {
        beginResetModel();
        QAbstractProxyModel::setSourceModel(source);
        connect(source, &QAbstractItemModel::dataChanged, this, &PlainRowFilter::sourceChanged);
        listRows();
        endResetModel();
    }
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override
    {
        return parent.isValid() || row < 0 || row >= m_rows.size() || column < 0 || column >= columnCount()
                 ? QModelIndex()
                 : createIndex(row, column);
    }
    QModelIndex parent(const QModelIndex &) const override { return {}; }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount();
    }
    QModelIndex mapToSource(const QModelIndex &proxy) const override
    {
        return proxy.isValid() ? sourceModel()->index(m_rows.at(proxy.row()), proxy.column()) : QModelIndex();
    }
    QModelIndex mapFromSource(const QModelIndex &source) const override
    {
        const int at = position(source.row());
        return source.isValid() && listed(source.row(), at) ? index(at, source.column()) : QModelIndex();
    }

protected:
    virtual bool accepts(int sourceRow) const = 0;
    // Call after the criteria changed.
    void refilter()
    {
        beginResetModel();
        listRows();
        endResetModel();
    }

private:
    void listRows()
    {
        m_rows.clear();
        const int count = sourceModel()->rowCount();
        m_rows.reserve(count);
        for (int row = 0; row < count; ++row)
            if (accepts(row))
                m_rows.append(row);
    }
    int position(int sourceRow) const
    {
        return int(std::lower_bound(m_rows.cbegin(), m_rows.cend(), sourceRow) - m_rows.cbegin());
    }
    bool listed(int sourceRow, int at) const { return at < m_rows.size() && m_rows.at(at) == sourceRow; }
    void sourceChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
    {
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
            const int at = position(row);
            const bool was = listed(row, at), is = accepts(row);
            if (was && is) {
                emit dataChanged(index(at, topLeft.column()), index(at, bottomRight.column()), roles);
            } else if (is) {
                beginInsertRows({}, at, at);
                m_rows.insert(at, row);
                endInsertRows();
            } else if (was) {
                beginRemoveRows({}, at, at);
                m_rows.removeAt(at);
                endRemoveRows();
            }
        }
    }

    QList<int> m_rows;
};

} // namespace hv::bench
