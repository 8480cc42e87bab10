#pragma once

#include "generation/SongItem.h"
#include "ui/creation/ItemListModel.h"

#include <QStyledItemDelegate>
#include <QWidget>

class QLabel;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace hv {

class AppModel;
struct PageContext;
struct StripButton;

// The songs of the TXT-folder batch, row by row.
class SongListModel : public ItemListModel<SongItem>
{
    Q_OBJECT
public:
    explicit SongListModel(AppModel &app, QObject *parent = nullptr);
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

protected:
    QString idOf(const SongItem &song) const override { return song.id; }
};

// A song row: title, status and, once saved, "播放", painted on a card.
class SongRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    SongRowDelegate(AppModel &app, const SongListModel &model, QObject *parent = nullptr);
    QList<StripButton> buttons(const QModelIndex &index) const;
    QList<QRect> buttonRects(const QRect &cell, const QModelIndex &index, const QFont &font) const;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    QRect card(const QRect &cell) const;

    AppModel &m_app;
    const SongListModel &m_model;
};

// The TXT-folder page "files": the generation settings (read only), the lyric and output folders,
// the count, start and stop of the TXT-folder batch, and the batch's songs with the run log.
class FolderPage : public QWidget
{
    Q_OBJECT
public:
    explicit FolderPage(const PageContext &context, QWidget *parent = nullptr);

    // How the page shows the settings.
    static QString modelVersionText(const QString &mv);
    static QString voiceText(const QString &vocalGender);
    static QString styleText(const QString &style);

    QListView *songList() const { return m_songs; }
    SongRowDelegate *songDelegate() const { return m_delegate; }

private:
    QWidget *settingsPanel();
    QWidget *songsPanel();
    QWidget *folderRow(const QString &label, QLabel *path, QPushButton *button);
    void refresh();

    AppModel &m_app;
    SongListModel *m_model;
    SongRowDelegate *m_delegate = nullptr;
    QListView *m_songs = nullptr;
    QLabel *m_mv = nullptr;
    QLabel *m_voice = nullptr;
    QLabel *m_interval = nullptr;
    QLabel *m_style = nullptr;
    QLabel *m_source = nullptr;
    QLabel *m_output = nullptr;
    QLabel *m_summary = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_stop = nullptr;
    QWidget *m_placeholder = nullptr;
    QToolButton *m_logToggle = nullptr;
    QPlainTextEdit *m_log = nullptr;
};

} // namespace hv
