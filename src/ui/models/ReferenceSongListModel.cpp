#include "ui/models/ReferenceSongListModel.h"
#include "app/AppModel.h"

namespace hv {

ReferenceSongListModel::ReferenceSongListModel(Read read, QObject *parent) : ItemListModel(parent), m_read(std::move(read))
{
    reload();
}

ReferenceSongListModel *ReferenceSongListModel::shown(AppModel &app, QObject *parent)
{
    auto *m = new ReferenceSongListModel([&app]() -> const QList<ReferenceSong> & { return app.references(); }, parent);
    connect(&app, &AppModel::referencesChanged, m, &ReferenceSongListModel::reload);
    return m;
}

ReferenceSongListModel *ReferenceSongListModel::marked(AppModel &app, QObject *parent)
{
    auto *m = new ReferenceSongListModel([&app]() -> const QList<ReferenceSong> & { return app.selectedReferences(); },
                                         parent);
    connect(&app, &AppModel::selectedReferencesChanged, m, &ReferenceSongListModel::reload);
    return m;
}

QVariant ReferenceSongListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ReferenceSong &s = item(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return s.title;
    case MidRole:
        return s.mid;
    case ArtistRole:
        return s.artist;
    default:
        return {};
    }
}

} // namespace hv
