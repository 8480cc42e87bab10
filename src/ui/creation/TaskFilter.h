#pragma once

#include "generation/GenerationRecord.h"

#include <QSet>
#include <QAbstractProxyModel>
#include <QStringList>

namespace hv {

// The task page's search and status filter over the records.
namespace TaskFilter {

// The status filter's choices, in order.
const QStringList &choices();
// The search as typed (never trimmed; empty passes all), case-insensitive on the title, else the
// job key; then the status filter.
bool matches(const GenerationRecord &record, const QString &search, const QString &filter);

} // namespace TaskFilter

class AppModel;

// The records that are not hidden and pass the search and the filter, over the model's records
// table (GenerationRecordsTableModel, whose rows are the records store's), in its order. The listed
// rows are one sorted list of source rows: looking a row up costs nothing, a change of the criteria
// is one pass over the records announced as one reset, and a record that comes, goes or changes
// moves only its own row.
class TaskFilterProxy : public QAbstractProxyModel
{
    Q_OBJECT
public:
    explicit TaskFilterProxy(const AppModel &app, QObject *parent = nullptr) : QAbstractProxyModel(parent), m_app(app) {}

    void setSourceModel(QAbstractItemModel *source) override;
    void setCriteria(const QSet<QString> &hidden, const QString &search, const QString &filter);
    const GenerationRecord &record(int row) const;
    const GenerationRecord &record(const QModelIndex &index) const;
    // The records store's row of a listed row.
    int sourceRow(int row) const { return m_rows.at(row); }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &) const override { return {}; }
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override { return !parent.isValid() && !m_rows.isEmpty(); }
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;

private:
    bool accepts(int sourceRow) const;
    void refilter();
    // Where a source row is or would be listed.
    int position(int sourceRow) const;
    bool listed(int sourceRow, int at) const { return at < m_rows.size() && m_rows.at(at) == sourceRow; }
    void listRow(int sourceRow);
    void unlistRow(int sourceRow);
    void sourceRowsInserted(int first, int last);
    void sourceRowsAboutToBeRemoved(int first, int last);
    void sourceRowsRemoved(int first, int last);
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);

    const AppModel &m_app;
    QList<int> m_rows; // the listed source rows, ascending
    int m_columns = 0;
    QList<QMetaObject::Connection> m_sourceConnections;
    QSet<QString> m_hidden;
    QString m_search;
    QString m_filter = QStringLiteral("全部");
};

} // namespace hv
