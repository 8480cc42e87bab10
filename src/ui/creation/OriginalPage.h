#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace hv {

class AppModel;
class InspirationGrid;
class InspirationListModel;
class LazyRowView;
class PageState;
class ReferenceSongListModel;
class ThemeGenerationControls;
struct PageContext;

// The original song page "original": the topic from the theme library (with the theme generation
// box and custom topics) or from rank titles picked on the Kugou page, beside the lyric editor.
class OriginalPage : public QWidget
{
    Q_OBJECT
public:
    explicit OriginalPage(const PageContext &context, QWidget *parent = nullptr);

    // "生成 T · 已用 U · 剩余 R · 第 P/N 页", with the fallbacks for missing counters.
    static QString counterText(const AppModel &app);

    InspirationGrid *themeGrid() const { return m_grid; }
    LazyRowView *rankList() const { return m_rankList; }
    ThemeGenerationControls *themeBox() const { return m_themeBox; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *sourcePicker();
    QWidget *rankBlock();
    QWidget *libraryPanel();
    void fillCategories();
    void showCategory();
    void confirmDelete();
    void refresh();

    AppModel &m_app;
    PageState &m_state;
    InspirationListModel *m_themes;
    ReferenceSongListModel *m_marked;
    QPushButton *m_quotes = nullptr;
    QPushButton *m_rank = nullptr;
    QWidget *m_rankBlock = nullptr;
    QLabel *m_rankCount = nullptr;
    LazyRowView *m_rankList = nullptr;
    QWidget *m_library = nullptr;
    QPushButton *m_load = nullptr;
    QPushButton *m_next = nullptr;
    ThemeGenerationControls *m_themeBox = nullptr;
    QLineEdit *m_search = nullptr;
    QComboBox *m_category = nullptr;
    QPushButton *m_searchButton = nullptr;
    QLabel *m_counter = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_clear = nullptr;
    QLabel *m_empty = nullptr;
    InspirationGrid *m_grid = nullptr;
    QLabel *m_selectedCount = nullptr;
    QPlainTextEdit *m_topic = nullptr;
};

} // namespace hv
