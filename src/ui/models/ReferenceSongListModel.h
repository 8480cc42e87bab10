#pragma once

#include "kugou/KugouTypes.h"
#include "ui/creation/ItemListModel.h"

#include <functional>
#include <optional>

namespace hv {

class AppModel;

// Kugou songs row by row: the shown rank page or search result, or the songs marked for a batch.
// It follows one list of the model; a change repaints, inserts or removes only the rows it touches.
class ReferenceSongListModel : public ItemListModel<ReferenceSong>
{
    Q_OBJECT
public:
    enum Role { MidRole = Qt::UserRole + 1, ArtistRole };

    // The model's shown songs (references).
    static ReferenceSongListModel *shown(AppModel &app, QObject *parent);
    // The songs marked for a batch, in marking order (selectedReferences).
    static ReferenceSongListModel *marked(AppModel &app, QObject *parent);

    // Shows only the first limit songs (none for a limit of 0 or less); no limit by default.
    void setLimit(std::optional<qint64> limit);

    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

protected:
    QString idOf(const ReferenceSong &song) const override { return song.mid; }

private:
    using Read = std::function<const QList<ReferenceSong> &()>;
    ReferenceSongListModel(Read read, QObject *parent);
    void reload();

    Read m_read;
    std::optional<qint64> m_limit;
};

} // namespace hv
