#pragma once

#include "kugou/KugouTypes.h"

#include <QFrame>

class QAbstractItemModel;
class QPushButton;

namespace hv {

class AppModel;
class LazyRowView;

// One Kugou song: title and artist, the batch mark and the button that reads its lyrics (or takes
// it as the title of an original song). The labels follow the model as it changes.
class ReferenceRow : public QFrame
{
    Q_OBJECT
public:
    ReferenceRow(AppModel &app, const ReferenceSong &song, QWidget *parent = nullptr);

    // The read button's label for a song in the model's current state.
    static QString readLabel(const AppModel &app, const ReferenceSong &song);
    // The height a row takes, for rows not made yet.
    static int estimatedHeight();

private:
    void showState();

    AppModel &m_app;
    ReferenceSong m_song;
    QPushButton *m_mark;
    QPushButton *m_read;
};

// A list of reference rows over a model of ReferenceSongListModel, with widgets only for the rows in view.
LazyRowView *referenceList(AppModel &app, QAbstractItemModel *songs, QWidget *parent = nullptr);

} // namespace hv
