#pragma once

#include <QAbstractProxyModel>
#include <QList>
#include <functional>

namespace hv {

// A filter over a flat list model, in the source's order. The listed rows are one sorted list of
// source rows: looking a row up costs nothing, a change of the criteria is one pass over the source
// announced as one reset, and a source row that comes, goes or changes moves only its own row.
class RowFilterProxy : public QAbstractProxyModel
{
    Q_OBJECT
public:
    // A source change of any of these roles (or of every role) may move a row in or out.
    explicit RowFilterProxy(QList<int> filterRoles, QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *source) override;
    // The source's row of a listed row.
    int sourceRow(int row) const { return m_rows.at(row); }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &) const override { return {}; }
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override { return !parent.isValid() && !m_rows.isEmpty(); }
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;

protected:
    virtual bool accepts(int sourceRow) const = 0;
    // Changes the criteria and lists the rows again, as one reset.
    void refilter(const std::function<void()> &change);

private:
    void listAll();
    // Where a source row is or would be listed.
    int position(int sourceRow) const;
    bool listed(int sourceRow, int at) const { return at < m_rows.size() && m_rows.at(at) == sourceRow; }
    void listRow(int sourceRow);
    void unlistRow(int sourceRow);
    void sourceRowsInserted(int first, int last);
    void sourceRowsAboutToBeRemoved(int first, int last);
    void sourceRowsRemoved(int first, int last);
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);

    QList<int> m_filterRoles;
    QList<int> m_rows; // the listed source rows, ascending
    int m_columns = 0;
    QList<QMetaObject::Connection> m_sourceConnections;
};

} // namespace hv
