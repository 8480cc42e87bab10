#pragma once

#include "generation/GenerationRecord.h"

#include <QSet>
#include <QSortFilterProxyModel>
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
// table (GenerationRecordsTableModel, whose rows are the records store's).
class TaskFilterProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit TaskFilterProxy(const AppModel &app, QObject *parent = nullptr) : QSortFilterProxyModel(parent), m_app(app) {}

    void setCriteria(const QSet<QString> &hidden, const QString &search, const QString &filter);
    const GenerationRecord &record(int row) const;
    const GenerationRecord &record(const QModelIndex &index) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    const AppModel &m_app;
    QSet<QString> m_hidden;
    QString m_search;
    QString m_filter = QStringLiteral("全部");
};

} // namespace hv
