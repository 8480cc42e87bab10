#pragma once

#include "generation/GenerationRecord.h"
#include "ui/creation/ItemListModel.h"

namespace hv {

class AppModel;

// The model's generation records as a table, in stored order, following every change of the
// records list row by row. The columns are those of the records window; the task page lists
// column 0 and reads the record itself.
class RecordRowsModel : public ItemListModel<GenerationRecord>
{
    Q_OBJECT
public:
    enum Column { Time, Title, Status, Output, Play, Actions, ColumnCount };
    static constexpr int IdRole = Qt::UserRole; // the record's id, in every column

    explicit RecordRowsModel(AppModel &app, QObject *parent = nullptr);

    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The record's start as a numeric date and a short time in the user's locale.
    static QString startedText(const GenerationRecord &record);

protected:
    QString idOf(const GenerationRecord &record) const override { return record.id; }
};

} // namespace hv
