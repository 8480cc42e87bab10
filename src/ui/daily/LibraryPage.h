#pragma once

#include "ui/creation/ItemListModel.h"
#include "release/model/FanqieUploadJob.h"
#include "ui/daily/LibraryCatalogue.h"

#include <QSet>
#include <QWidget>

class QLabel;
class QPushButton;

namespace hv {

class LazyRowView;
struct PageContext;

// The songs the library lists under the current search, song by song.
class LibrarySongModel : public ItemListModel<LibrarySong>
{
    Q_OBJECT
public:
    using ItemListModel::ItemListModel;
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    void setSongs(const QList<LibrarySong> &songs) { replaceItems(songs); }

protected:
    QString idOf(const LibrarySong &song) const override { return song.id; }
};

// The library "library": the finished songs on disk, one card per song with its versions, to select,
// play, reveal, release, mark or delete.
class LibraryPage : public QWidget
{
    Q_OBJECT
public:
    explicit LibraryPage(const PageContext &context, QWidget *parent = nullptr);

    LazyRowView *grid() const { return m_grid; }
    // "删除所选": moves the selected versions' files to the Trash unless a job in contract or upload
    // holds one of them; then a fresh scan.
    void deleteSelection();
    // "启动发行": queues the selected versions for the selected account and starts one batch with
    // them; the page switches to the release records either way.
    void launchRelease();
    // "标记所选已发行": queues the selected versions and marks their jobs released by hand.
    void markReleased();

private:
    QWidget *header();
    QWidget *makeCard(const LibrarySong &song);
    QList<LibraryTrack> selectedTracks() const;
    static const FanqieUploadJob *visibleJobOf(const FanqieUploadJobList &visible, const LibraryTrack &track);
    void reloadSongs();
    void refresh();
    // The versions (LibraryTrack::id()) the account's jobs have released, gathered once per change of
    // the jobs or the account rather than per card.
    const QSet<QString> &releasedTracks();

    const PageContext &m_context;
    LibrarySongModel *m_songs;
    QList<LibraryTrack> m_filtered;
    QSet<QString> m_trackRecords; // the records with a version listed, whatever the search
    bool m_removalListed = false;  // the record being removed has a version listed
    QSet<QString> m_released;
    bool m_releasedKnown = false;
    LazyRowView *m_grid = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_counts = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_selectVisible = nullptr;
    QPushButton *m_clear = nullptr;
    QPushButton *m_release = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_mark = nullptr;
};

} // namespace hv
