#pragma once

#include "creative/CreativeTypes.h"
#include "ui/creation/ItemListModel.h"

namespace hv {

class AppModel;

// The loaded page of the theme library, row by row, in the service's order; at most limit themes
// when a limit is given. A change repaints, inserts or removes only the rows it touches; a change
// of the selection repaints the rows without changing them.
class InspirationListModel : public ItemListModel<Inspiration>
{
    Q_OBJECT
public:
    enum Role { IDRole = Qt::UserRole + 1, DirectionRole, UsedRole, SelectedRole };

    explicit InspirationListModel(AppModel &app, int limit = -1, QObject *parent = nullptr);

    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

protected:
    QString idOf(const Inspiration &item) const override { return item.id; }

private:
    void reload();

    AppModel &m_app;
    int m_limit;
};

} // namespace hv
