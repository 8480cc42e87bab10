#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace hv {

class AppModel;
class PageState;
struct PageContext;

// The reference page, one view for "copywrite" and "parody": the Kugou song read as the reference,
// its lyrics and the batch count, beside the lyric editor. Only the title follows the page id.
class ReferencePage : public QWidget
{
    Q_OBJECT
public:
    explicit ReferencePage(const PageContext &context, QWidget *parent = nullptr);

    static QString titleFor(const QString &page);

private:
    QWidget *referenceColumn();
    void refresh();

    AppModel &m_app;
    PageState &m_state;
    QLabel *m_title = nullptr;
    QWidget *m_reference = nullptr;
    QLabel *m_songTitle = nullptr;
    QLabel *m_songArtist = nullptr;
    QWidget *m_empty = nullptr;
    QPlainTextEdit *m_lyrics = nullptr;
    QLabel *m_count = nullptr;
};

} // namespace hv
