#pragma once

#include "ui/shell/ViewPieces.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace hv {

class AppModel;
class PageState;

// The right-hand column of the one-song pages: the lyric draft, its title, arrangement prompt and
// lyrics bound both ways to the model's draft, the submission and the creative status line.
// It keeps no state of its own.
class LyricEditor : public Surface
{
    Q_OBJECT
public:
    LyricEditor(AppModel &app, PageState &state, QWidget *parent = nullptr);

    // The price caption for the model's pricing.
    static QString priceText(const AppModel &app);

private:
    void refresh();
    void showDraft();

    AppModel &m_app;
    QLabel *m_price;
    QPushButton *m_write;
    QLabel *m_status;
    QPushButton *m_submit;
    QLineEdit *m_title;
    QLineEdit *m_style;
    QPlainTextEdit *m_lyrics;
};

} // namespace hv
