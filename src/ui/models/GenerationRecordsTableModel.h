#pragma once

#include <QAbstractTableModel>

namespace hv {

class AppModel;

// The task-centre table over the model's generation records, in stored order. It follows the
// records store row by row: one changed record repaints one row, never the list.
class GenerationRecordsTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { TimeColumn, TitleColumn, StatusColumn, SavedColumn, PlaybackColumn, ActionsColumn, ColumnCount };
    enum Role {
        RecordIDRole = Qt::UserRole + 1,
        ErrorRole,         // the error line below the status, after publicText; empty when none
        VersionsRole,      // what the version buttons play: remote addresses, else saved files
        VersionLabelsRole, // "播放 1", "播放 2", … with "暂停" for the version that plays now
        FolderEnabledRole, // "目录": the record has an output folder
        RetryVisibleRole,  // "重试": a workflow record that has not succeeded
    };

    explicit GenerationRecordsTableModel(AppModel &app, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    AppModel &m_app;
    int m_rows = 0; // the count the views know: it moves at the end of each announced change
};

} // namespace hv
