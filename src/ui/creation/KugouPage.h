#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace hv {

class AppModel;
class LazyRowView;
class PageState;
class ReferenceSongListModel;
struct PageContext;

// The Kugou rank picker "kugou": QR sign-in, ranks and search, songs marked for a batch, and the
// hand-off of the marked songs to the writing pages and the pipeline.
class KugouPage : public QWidget
{
    Q_OBJECT
public:
    explicit KugouPage(const PageContext &context, QWidget *parent = nullptr);

    LazyRowView *songList() const { return m_list; }
    // "第 P / N 页" for a rank of this many songs, 100 a page.
    static QString pageText(qint64 page, qint64 total);

private:
    QWidget *handOffBar();
    QWidget *kugouPanel();
    QWidget *qrBox();
    QWidget *songPart();
    void fillRanks();
    void showSelectedRank();
    void refresh();
    void handOff(const QString &mode, const QString &source, const QString &page);

    AppModel &m_app;
    PageState &m_state;
    ReferenceSongListModel *m_songs;
    QLabel *m_markedCount = nullptr;
    QLabel *m_loginStatus = nullptr;
    QPushButton *m_login = nullptr;
    QWidget *m_qrBox = nullptr;
    QLabel *m_qrImage = nullptr;
    QWidget *m_songPart = nullptr;
    QLineEdit *m_query = nullptr;
    QPushButton *m_search = nullptr;
    QPushButton *m_refreshRanks = nullptr;
    QLabel *m_rankMessage = nullptr;
    QWidget *m_rankLine = nullptr;
    QComboBox *m_rankPicker = nullptr;
    QLabel *m_sourceLine = nullptr;
    QLabel *m_empty = nullptr;
    LazyRowView *m_list = nullptr;
    QWidget *m_paging = nullptr;
    QPushButton *m_previous = nullptr;
    QLabel *m_pageLine = nullptr;
    QPushButton *m_next = nullptr;
    QLabel *m_notice = nullptr;
};

} // namespace hv
