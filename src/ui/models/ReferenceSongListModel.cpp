/*
 * Copies one song list of the application model into list rows. Each reload reads the whole list
 * through the stored reader, cuts it to the limit and hands the result to replaceItems. The two
 * factories differ only in the list they read and in the signal that triggers the reload.
 */
#include "ui/models/ReferenceSongListModel.h"
#include "app/AppModel.h"

namespace hv {

ReferenceSongListModel::ReferenceSongListModel(Read read, QObject *parent) : ItemListModel(parent), m_read(std::move(read))
{
    reload();
}

void ReferenceSongListModel::setLimit(std::optional<qint64> limit)
{
    m_limit = limit;
    reload();
}

void ReferenceSongListModel::reload()
{
    const QList<ReferenceSong> &all = m_read();
    // With 5 songs a limit of 3 gives mid(0, 3). A limit of -2 is raised to 0 first, as mid takes
    // a negative length to mean everything up to the end.
    if (!m_limit || *m_limit >= all.size())
        replaceItems(all);
    else
        replaceItems(all.mid(0, std::max<qint64>(0, *m_limit)));
}

ReferenceSongListModel *ReferenceSongListModel::shown(AppModel &app, QObject *parent)
{
    // The reader holds app by reference, so app must outlive the model.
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
