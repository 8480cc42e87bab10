#include "ui/creation/ReferenceRow.h"
#include "app/AppModel.h"
#include "ui/creation/LazyRowView.h"
#include "ui/models/ReferenceSongListModel.h"
#include "ui/shell/Theme.h"
#include "ui/shell/ViewPieces.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace hv {

ReferenceRow::ReferenceRow(AppModel &app, const ReferenceSong &song, QWidget *parent)
    : QFrame(parent), m_app(app), m_song(song), m_mark(new QPushButton), m_read(new QPushButton)
{
    setObjectName(QStringLiteral("referenceRow:") + song.mid);
    setRole(this, "tile");
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    auto *text = new QVBoxLayout;
    text->setSpacing(3);
    QLabel *title = plainLabel(song.title, textFont(TextStyle::Body, QFont::Medium), "ink");
    title->setObjectName(QStringLiteral("songTitle"));
    QLabel *artist = plainLabel(song.artist, textFont(TextStyle::Caption), "muted");
    artist->setObjectName(QStringLiteral("songArtist"));
    text->addWidget(title);
    text->addWidget(artist);
    row->addLayout(text, 1);

    m_mark->setObjectName(QStringLiteral("batchToggle"));
    setRole(m_mark, "tinted");
    m_read->setObjectName(QStringLiteral("readLyrics"));
    setRole(m_read, "primary");
    row->addWidget(m_mark, 0, Qt::AlignVCenter);
    row->addWidget(m_read, 0, Qt::AlignVCenter);
    // The row is made again for a new song, so the song can be captured.
    connect(m_mark, &QPushButton::clicked, this, [this] { m_app.toggleReferenceSelection(m_song); });
    connect(m_read, &QPushButton::clicked, this, [this] { m_app.selectReference(m_song); });

    for (auto signal : {&AppModel::selectedReferenceIDsChanged, &AppModel::creativeBusyChanged,
                        &AppModel::creativeModeChanged, &AppModel::originalSourceChanged,
                        &AppModel::selectedReferenceChanged})
        connect(&m_app, signal, this, &ReferenceRow::showState);
    showState();
}

QString ReferenceRow::readLabel(const AppModel &app, const ReferenceSong &song)
{
    if (app.creativeMode() == u"original" && app.originalSource() == u"rank")
        return QStringLiteral("用作原创歌名");
    if (app.selectedReference() && app.selectedReference()->mid == song.mid)
        return QStringLiteral("已读取");
    return QStringLiteral("读取歌词");
}

void ReferenceRow::showState()
{
    m_mark->setText(m_app.selectedReferenceIDs().contains(m_song.mid) ? QStringLiteral("批量已选")
                                                                      : QStringLiteral("加入批量"));
    m_read->setText(readLabel(m_app, m_song));
    m_read->setEnabled(!m_app.creativeBusy());
}

int ReferenceRow::estimatedHeight()
{
    static const int height = [] {
        // Two text lines or a button, whichever is taller, inside the 10 px padding.
        const int lines = QFontMetrics(textFont(TextStyle::Body, QFont::Medium)).height() + 3 +
                          QFontMetrics(textFont(TextStyle::Caption)).height();
        QPushButton probe(QStringLiteral("读取歌词"));
        setRole(&probe, "primary");
        probe.ensurePolished();
        return std::max(lines, probe.sizeHint().height()) + 20;
    }();
    return height;
}

LazyRowView *referenceList(AppModel &app, QAbstractItemModel *songs, QWidget *parent)
{
    auto *view = new LazyRowView(
        [&app](const QModelIndex &index) -> QWidget * {
            return new ReferenceRow(app,
                                    ReferenceSong{index.data(ReferenceSongListModel::MidRole).toString(),
                                                  index.data(Qt::DisplayRole).toString(),
                                                  index.data(ReferenceSongListModel::ArtistRole).toString()});
        },
        [](const QModelIndex &) { return ReferenceRow::estimatedHeight(); }, parent);
    view->setSpacing(3); // 6 between rows
    view->setModel(songs);
    return view;
}

} // namespace hv
