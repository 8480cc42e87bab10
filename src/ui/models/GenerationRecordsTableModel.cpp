/*
 * Presents the generation records as a table without copying them: data() reads each record from
 * the store when a view asks. The store's signals are turned into the matching model
 * notifications, and a separate row count is moved in step with them. Cell text depends on the
 * column, while the custom roles give the same answer in every column of a row.
 */
#include "ui/models/GenerationRecordsTableModel.h"
#include "app/AppModel.h"
#include "generation/RecordStatus.h"
#include "ui/shell/ViewPieces.h"

namespace hv {

GenerationRecordsTableModel::GenerationRecordsTableModel(AppModel &app, QObject *parent)
    : QAbstractTableModel(parent), m_app(app), m_rows(int(app.recordStore().size()))
{
    const AppModel::GenerationRecordStore &store = app.recordStore();
    connect(&store, &StoreBase::rowChanged, this, [this](qsizetype row) {
        emit dataChanged(index(int(row), 0), index(int(row), ColumnCount - 1));
    });
    // Qt needs the begin call before the store changes and the end call after it. The count moves
    // between the two, so views see the old number until the insertion is complete.
    connect(&store, &StoreBase::rowAboutToBeInserted, this, [this](qsizetype row) { beginInsertRows({}, int(row), int(row)); });
    connect(&store, &StoreBase::rowInserted, this, [this] {
        ++m_rows;
        endInsertRows();
    });
    connect(&store, &StoreBase::rowAboutToBeRemoved, this, [this](qsizetype row) { beginRemoveRows({}, int(row), int(row)); });
    connect(&store, &StoreBase::rowRemoved, this, [this] {
        --m_rows;
        endRemoveRows();
    });
    connect(&store, &StoreBase::aboutToReload, this, &GenerationRecordsTableModel::beginResetModel);
    // A reload can change the number of records freely, so the count is read again from the store
    // rather than adjusted by one.
    connect(&store, &StoreBase::reloaded, this, [this] {
        m_rows = int(m_app.recordStore().size());
        endResetModel();
    });
    // Only the version buttons read the preview.
    connect(&app, &AppModel::playingPathChanged, this, [this] {
        // With no rows, index(-1, ...) would be invalid, so nothing is announced.
        if (m_rows > 0)
            emit dataChanged(index(0, PlaybackColumn), index(m_rows - 1, PlaybackColumn), {VersionLabelsRole});
    });
}

int GenerationRecordsTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }

int GenerationRecordsTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant GenerationRecordsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QStringList titles = {QStringLiteral("时间"),     QStringLiteral("歌名"),     QStringLiteral("状态"),
                                       QStringLiteral("成品"),     QStringLiteral("在线播放"), QStringLiteral("操作")};
    return titles.value(section);
}

// checkIndex() tests the row against m_rows and rejects indexes of other models, which guards the
// at() call below. Roles that don't depend on the column return from the first switch; only
// DisplayRole goes on to the second.
QVariant GenerationRecordsTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const GenerationRecord &r = m_app.recordStore().at(index.row());
    // A remote list that is present but empty also falls back to the saved files.
    const QStringList versions = r.remoteAudioURLs && !r.remoteAudioURLs->isEmpty() ? *r.remoteAudioURLs : r.audioFiles;
    switch (role) {
    case RecordIDRole:
        return r.id;
    case ErrorRole:
        return r.error ? AppModel::publicText(*r.error) : QString();
    case VersionsRole:
        return versions;
    case VersionLabelsRole: {
        QStringList labels;
        // The playing version is found by comparing its address or path as text. With three
        // versions and the second playing, the labels are "播放 1", "暂停", "播放 3". They must stay
        // parallel to VersionsRole.
        for (qsizetype i = 0; i < versions.size(); ++i)
            labels << (m_app.playingPath() == versions[i] ? QStringLiteral("暂停")
                                                           : QStringLiteral("播放 ") + QString::number(i + 1));
        return labels;
    }
    case FolderEnabledRole:
        return r.outputFolder.has_value();
    case RetryVisibleRole:
        return r.isWorkflow() && r.status != RecordStatus::succeeded;
    case Qt::DisplayRole:
        break;
    default:
        return {};
    }
    switch (index.column()) {
    case TimeColumn:
        return shortDateTime(r.startedAt);
    case TitleColumn:
        return r.title;
    case StatusColumn:
        return AppModel::publicText(r.status);
    case SavedColumn:
        return r.audioFiles.isEmpty() ? QStringLiteral("—") : QString::number(r.audioFiles.size()) + QStringLiteral(" 个音频");
    // The playback and actions columns have no display text; their content comes through the
    // custom roles.
    default:
        return {};
    }
}

} // namespace hv
