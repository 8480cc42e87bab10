#pragma once

#include "generation/GenerationRecord.h"
#include "ui/models/RowFilterProxy.h"

#include <QSet>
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
// table (GenerationRecordsTableModel, whose rows are the records store's), in its order.
class TaskFilterProxy : public RowFilterProxy
{
    Q_OBJECT
public:
    explicit TaskFilterProxy(const AppModel &app, QObject *parent = nullptr);

    void setCriteria(const QSet<QString> &hidden, const QString &search, const QString &filter);
    const GenerationRecord &record(int row) const;
    const GenerationRecord &record(const QModelIndex &index) const;

protected:
    bool accepts(int sourceRow) const override;

private:
    const AppModel &m_app;
    QSet<QString> m_hidden;
    QString m_search;
    QString m_filter = QStringLiteral("全部");
};

} // namespace hv
