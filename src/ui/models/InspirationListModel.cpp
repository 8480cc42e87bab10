/*
 * Keeps a copy of the loaded themes, cut to the limit, and replaces it whenever the themes change.
 * Whether a theme is selected is not stored but asked of the app model on each read, so a
 * selection change only needs a repaint.
 */
#include "ui/models/InspirationListModel.h"
#include "app/AppModel.h"

namespace hv {

InspirationListModel::InspirationListModel(AppModel &app, int limit, QObject *parent)
    : ItemListModel(parent), m_app(app), m_limit(limit)
{
    reload();
    connect(&app, &AppModel::inspirationsChanged, this, &InspirationListModel::reload);
    connect(&app, &AppModel::selectedInspirationIDsChanged, this, [this] {
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {SelectedRole});
    });
}

void InspirationListModel::reload()
{
    const QList<Inspiration> &all = m_app.inspirations();
    // A negative limit means no limit. With five themes, a limit of 3 keeps the first three and 0
    // keeps none.
    replaceItems(m_limit >= 0 && all.size() > m_limit ? all.mid(0, m_limit) : all);
}

QVariant InspirationListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Inspiration &item = this->item(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return item.title;
    case IDRole:
        return item.id;
    case DirectionRole:
        return item.direction;
    case UsedRole:
        return item.used;
    case SelectedRole:
        return m_app.selectedInspirationIDs().contains(item.id);
    default:
        return {};
    }
}

} // namespace hv
