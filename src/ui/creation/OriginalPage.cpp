/*
 * Lays out the page for original songs: on the left the choice of a topic, on the right the lyric
 * editor. Topics come either from chart song titles or from a searchable, paged theme library, and
 * the source held by the model decides which of the two blocks is visible. Controls write to
 * AppModel or ask it to load; its change signals then lead to refresh(), fillCategories() or
 * showCategory(), which read everything again from the model. The three builder methods must run
 * before any of these, as they create the widgets that get updated.
 */
#include "ui/creation/OriginalPage.h"
#include "app/AppModel.h"
#include "ui/creation/ChoiceButton.h"
#include "ui/creation/FieldText.h"
#include "ui/creation/InspirationGrid.h"
#include "ui/creation/LazyRowView.h"
#include "ui/creation/LyricEditor.h"
#include "ui/creation/ReferenceRow.h"
#include "ui/creation/ThemeGenerationControls.h"
#include "ui/models/InspirationListModel.h"
#include "ui/models/ReferenceSongListModel.h"
#include "ui/shell/PageContext.h"
#include "ui/shell/PageState.h"
#include "ui/shell/Theme.h"
#include "ui/shell/ViewPieces.h"
#include "ui/shell/Sheets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace hv {

namespace {

QPushButton *pageButton(const QString &text, const char *name, const char *role = "tinted")
{
    auto *b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    setRole(b, role);
    return b;
}

} // namespace

// A count missing from the map falls back: total and remaining to the model's overall total, used
// to 0. With an empty map, a total of 120 and page 2 of 5, the text is "生成 120 · 已用 0 · 剩余 120 · 第
// 2/5 页".
QString OriginalPage::counterText(const AppModel &app)
{
    const CountMap &counts = app.inspirationCounts();
    const qint64 total = counts.value(QStringLiteral("total"), app.inspirationTotal());
    const qint64 used = counts.value(QStringLiteral("used"), 0);
    const qint64 remaining = counts.value(QStringLiteral("remaining"), app.inspirationTotal());
    return QStringLiteral("生成 %1 · 已用 %2 · 剩余 %3 · 第 %4/%5 页")
        .arg(total)
        .arg(used)
        .arg(remaining)
        .arg(app.inspirationPage())
        .arg(app.inspirationPages());
}

// Both list models are built from m_app in the initialiser list, so m_app has to stay declared
// before them in the class. They take the page as parent and are deleted with it.
OriginalPage::OriginalPage(const PageContext &context, QWidget *parent)
    : QWidget(parent), m_app(context.app), m_state(context.state), m_themes(new InspirationListModel(m_app, -1, this)),
      m_marked(ReferenceSongListModel::marked(m_app, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    auto *left = new QWidget;
    auto *column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(sourcePicker());
    column->addWidget(rankBlock());
    column->addWidget(libraryPanel());
    column->addStretch(1);
    row->addWidget(left, 1, Qt::AlignTop);
    row->addWidget(new LyricEditor(m_app, m_state), 1, Qt::AlignTop);

    // Any change of the category loads the first page; choosing the same entry again is no change.
    hvOnChange(&m_app, &AppModel::inspirationCategory, &AppModel::inspirationCategoryChanged, this,
               [this](const QString &, const QString &) { m_app.loadInspirations(false); });
    connect(&m_app, &AppModel::inspirationCategoriesChanged, this, &OriginalPage::fillCategories);
    connect(&m_app, &AppModel::inspirationCategoryChanged, this, &OriginalPage::showCategory);
    // Every value refresh() reads has its signal here; a new value shown there needs its signal
    // added, or the page goes stale. The braced list deduces one type, so a signal with a
    // different signature needs its own connect.
    for (auto signal : {&AppModel::originalSourceChanged, &AppModel::selectedReferencesChanged,
                        &AppModel::inspirationsChanged, &AppModel::inspirationPageChanged,
                        &AppModel::inspirationPagesChanged, &AppModel::inspirationTotalChanged,
                        &AppModel::inspirationCountsChanged, &AppModel::inspirationSearchChanged,
                        &AppModel::inspirationBusyChanged, &AppModel::selectedInspirationIDsChanged,
                        &AppModel::creativeTopicChanged})
        connect(&m_app, signal, this, &OriginalPage::refresh);
    // Runs after the category connections, yet starts no load: the combo box is blocked while it
    // is filled. The first load is left to showEvent().
    fillCategories();
    refresh();
}

// Loads the library when the page is shown, not when it is built. Spontaneous shows, such as a
// window restored from its minimised state, are passed over, and so is a show while a load runs or
// items are already there. An empty result leaves the list empty, so the next ordinary show asks
// again.
void OriginalPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous() && m_app.inspirations().isEmpty() && !m_app.inspirationBusy())
        m_app.loadInspirations(false);
}

QWidget *OriginalPage::sourcePicker()
{
    auto *box = new QWidget;
    auto *l = new QHBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    l->addWidget(plainLabel(QStringLiteral("原创题材来源"), textFont(TextStyle::Subheadline), "muted"));
    m_quotes = pageButton(QStringLiteral("情感语录"), "sourceQuotes");
    m_rank = pageButton(QStringLiteral("榜单同名歌曲"), "sourceRank");
    for (QPushButton *b : {m_quotes, m_rank}) {
        b->setCheckable(true);
        l->addWidget(b);
    }
    connect(m_quotes, &QPushButton::clicked, &m_app, [this] { m_app.setOriginalSource(QStringLiteral("quotes")); });
    connect(m_rank, &QPushButton::clicked, &m_app, [this] { m_app.setOriginalSource(QStringLiteral("rank")); });
    l->addStretch(1);
    return box;
}

QWidget *OriginalPage::rankBlock()
{
    m_rankBlock = new Surface;
    m_rankBlock->setObjectName(QStringLiteral("rankBlock"));
    // The cast is valid because the object was created as a Surface just above; content() is
    // needed to reach its layout.
    QVBoxLayout *l = static_cast<Surface *>(m_rankBlock)->content();
    QLabel *about = plainLabel(QStringLiteral("使用榜单歌名创作全新的歌词。可选择一首或多首，也可为音乐人安排每日榜单任务。"),
                               textFont(TextStyle::Caption), "muted");
    about->setWordWrap(true);
    l->addWidget(about);
    m_rankCount = plainLabel(QString(), textFont(TextStyle::Subheadline), "ink");
    m_rankCount->setObjectName(QStringLiteral("rankTitleCount"));
    l->addWidget(m_rankCount);
    QPushButton *kugou = pageButton(QStringLiteral("前往榜单选择歌名"), "openKugou");
    connect(kugou, &QPushButton::clicked, &m_state, [this] { m_state.setPage(QStringLiteral("kugou")); });
    auto *kugouRow = new QHBoxLayout;
    kugouRow->addWidget(kugou);
    kugouRow->addStretch(1);
    l->addLayout(kugouRow);
    m_rankList = referenceList(m_app, m_marked);
    m_rankList->setObjectName(QStringLiteral("markedSongs"));
    m_rankList->setFixedHeight(360);
    l->addWidget(m_rankList);
    return m_rankBlock;
}

QWidget *OriginalPage::libraryPanel()
{
    auto *panel = new Surface;
    panel->setObjectName(QStringLiteral("themeLibrary"));
    m_library = panel;
    QVBoxLayout *l = panel->content();

    auto *header = new QHBoxLayout;
    header->addWidget(sectionTitle(QStringLiteral("01 · 题材来源"), QStringLiteral("原创金句")));
    header->addStretch(1);
    m_load = pageButton(QStringLiteral("加载主题库"), "loadLibrary", "primary");
    connect(m_load, &QPushButton::clicked, &m_app, [this] { m_app.loadInspirations(false); });
    m_next = pageButton(QStringLiteral("下一页"), "nextThemes");
    connect(m_next, &QPushButton::clicked, &m_app, [this] { m_app.loadInspirations(true); });
    header->addWidget(m_load, 0, Qt::AlignVCenter);
    header->addWidget(m_next, 0, Qt::AlignVCenter);
    l->addLayout(header);

    m_themeBox = new ThemeGenerationControls(m_app);
    l->addWidget(m_themeBox);

    auto *search = new QHBoxLayout;
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("themeSearch"));
    m_search->setPlaceholderText(QStringLiteral("搜索歌名或主题"));
    connect(m_search, &QLineEdit::textEdited, &m_app, [this](const QString &t) { m_app.setInspirationSearch(t); });
    // Return loads even while a load runs.
    connect(m_search, &QLineEdit::returnPressed, &m_app, [this] { m_app.loadInspirations(false); });
    m_category = new QComboBox;
    m_category->setObjectName(QStringLiteral("themeCategories"));
    m_category->setMinimumWidth(140);
    // The index is -1 when nothing is selected, and that must not reach the model as a category. A
    // valid choice goes to the model, whose category signal then triggers the load, so no load is
    // started here.
    connect(m_category, &QComboBox::currentIndexChanged, &m_app, [this](int index) {
        if (index >= 0)
            m_app.setInspirationCategory(m_category->itemData(index).toString());
    });
    m_searchButton = pageButton(QStringLiteral("搜索"), "searchThemes", "");
    connect(m_searchButton, &QPushButton::clicked, &m_app, [this] { m_app.loadInspirations(false); });
    search->addWidget(m_search, 1);
    search->addWidget(plainLabel(QStringLiteral("品类"), textFont(TextStyle::Subheadline), "muted"));
    search->addWidget(m_category);
    search->addWidget(m_searchButton);
    l->addLayout(search);

    auto *counterRow = new QHBoxLayout;
    m_counter = plainLabel(QString(), textFont(TextStyle::Caption), "muted");
    m_counter->setObjectName(QStringLiteral("themeCounter"));
    counterRow->addWidget(m_counter);
    QPushButton *all = pageButton(QStringLiteral("全选本页"), "selectPage");
    connect(all, &QPushButton::clicked, &m_app, [this] {
        // Holds its own copy of the page, so the loop does not depend on the model's list staying
        // unchanged while items are toggled.
        const QList<Inspiration> page = m_app.inspirations();
        // Selected items are skipped because the call is a toggle, not a plain select. With A, B
        // and C on the page and B selected, it is made for A and C.
        for (const Inspiration &item : page)
            if (!m_app.selectedInspirationIDs().contains(item.id))
                m_app.toggleInspiration(item);
    });
    m_delete = pageButton(QStringLiteral("删除选中"), "deleteSelected");
    connect(m_delete, &QPushButton::clicked, this, &OriginalPage::confirmDelete);
    m_previous = pageButton(QStringLiteral("上一页"), "previousThemes");
    // Asks for the page by number. refresh() enables the button from page 2 on, so the lowest page
    // requested by a click is 1.
    connect(m_previous, &QPushButton::clicked, &m_app,
            [this] { m_app.loadInspirations(false, m_app.inspirationPage() - 1); });
    m_clear = pageButton(QStringLiteral("清空选择"), "clearSelection");
    // The model has separate setters for the selected ids and the selected items; both are emptied
    // so that they keep describing the same selection.
    connect(m_clear, &QPushButton::clicked, &m_app, [this] {
        m_app.setSelectedInspirationIDs({});
        m_app.setSelectedInspirationItems({});
    });
    counterRow->addWidget(all);
    counterRow->addWidget(m_delete);
    counterRow->addStretch(1);
    counterRow->addWidget(m_previous);
    counterRow->addWidget(m_clear);
    l->addLayout(counterRow);

    // The downcast relies on emptyState() creating a QLabel; refresh() needs that type to change
    // the text.
    m_empty = static_cast<QLabel *>(emptyState(QString()));
    m_empty->setObjectName(QStringLiteral("themesEmpty"));
    l->addWidget(m_empty);
    m_grid = new InspirationGrid(m_app, m_themes);
    m_grid->setObjectName(QStringLiteral("themeGrid"));
    m_grid->setFixedHeight(360);
    l->addWidget(m_grid);
    m_selectedCount = plainLabel(QString(), textFont(TextStyle::Caption), "muted");
    m_selectedCount->setObjectName(QStringLiteral("selectedThemes"));
    l->addWidget(m_selectedCount);

    l->addWidget(plainLabel(QStringLiteral("自定义题材"), textFont(TextStyle::Subheadline, QFont::DemiBold), "ink"));
    m_topic = darkInput(new QPlainTextEdit);
    m_topic->setObjectName(QStringLiteral("customTopic"));
    m_topic->setFixedHeight(120);
    // Also fires when refresh() fills the field. Comparing with the model's topic first keeps such
    // a fill from being written back.
    connect(m_topic, &QPlainTextEdit::textChanged, &m_app, [this] {
        if (m_topic->toPlainText() != m_app.creativeTopic())
            m_app.setCreativeTopic(m_topic->toPlainText());
    });
    l->addWidget(m_topic);
    return panel;
}

void OriginalPage::fillCategories()
{
    // Without the block, clearing the box and adding its first entry would emit
    // currentIndexChanged, and the handler would overwrite the model's category with that first
    // entry.
    const QSignalBlocker block(m_category);
    m_category->clear();
    m_category->addItem(QStringLiteral("全部品类"), QString());
    for (const QString &c : m_app.inspirationCategories())
        m_category->addItem(c, c);
    // Rebuilding the entries loses the selection, so it is restored from the model. The blocker
    // inside showCategory() restores the state it found, so signals stay blocked until this method
    // ends.
    showCategory();
}

void OriginalPage::showCategory()
{
    const QSignalBlocker block(m_category);
    // A category that is not among the entries gives -1 from findData(), which leaves the box
    // without a selection. fillCategories() runs this again once the list changes, so the order in
    // which category and list arrive does not matter.
    m_category->setCurrentIndex(m_category->findData(m_app.inspirationCategory()));
}

// The answer comes through buttonClicked, not through a return value, so nothing after
// presentSheet() may assume a decision. The box deletes itself on closing, and being a child of
// the page it cannot outlive it.
void OriginalPage::confirmDelete()
{
    auto *box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("deleteThemesConfirmation"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setText(QStringLiteral("删除选中的主题？"));
    box->setInformativeText(QStringLiteral("已生成歌曲和去重历史保留。"));
    QPushButton *remove = addDestructiveChoice(box, QStringLiteral("取消"), QStringLiteral("删除")).confirm;
    // Deletion needs the confirm button itself; any other button leaves the themes alone.
    connect(box, &QMessageBox::buttonClicked, &m_app, [this, remove](QAbstractButton *clicked) {
        if (clicked == remove)
            m_app.deleteSelectedThemes();
    });
    presentSheet(box);
}

// Reads the whole state from the model each time, so it can be called after any change and in any
// order of signals.
void OriginalPage::refresh()
{
    const QString &source = m_app.originalSource();
    // The library is the fallback: any source other than "rank" shows it, and the blocks are never
    // both visible. The quotes button has its own comparison, so an unknown source marks neither
    // button.
    const bool rank = source == u"rank";
    showChoice(m_quotes, source == u"quotes");
    showChoice(m_rank, rank);
    m_rankBlock->setVisible(rank);
    m_library->setVisible(!rank);
    m_rankCount->setText(QStringLiteral("已选 %1 首榜单歌名").arg(m_app.selectedReferences().size()));

    const bool busy = m_app.inspirationBusy();
    const bool none = m_app.selectedInspirationIDs().isEmpty();
    m_load->setEnabled(!busy);
    m_next->setEnabled(!busy);
    m_searchButton->setEnabled(!busy);
    showInField(m_search, m_app.inspirationSearch());
    m_counter->setText(counterText(m_app));
    m_delete->setEnabled(!none);
    m_clear->setEnabled(!none);
    // Both conditions matter: there is no page before the first, and page steps wait for a running
    // load. On page 1 the button is off even when idle.
    m_previous->setEnabled(!busy && m_app.inspirationPage() >= 2);

    // An empty page swaps the grid and its selection count for the label, whose text tells a
    // running load from an empty library. During a load with items already present the grid stays
    // visible.
    const bool empty = m_app.inspirations().isEmpty();
    m_empty->setText(busy ? QStringLiteral("正在读取澜禾原创主题库…")
                          : QStringLiteral("设置数量后点击“生成主题”，也可以直接填写自己的题材。"));
    m_empty->setVisible(empty);
    m_grid->setVisible(!empty);
    m_selectedCount->setVisible(!empty);
    m_selectedCount->setText(QStringLiteral("已选 %1 条 · 选中的金句可用于批量流水线").arg(m_app.selectedInspirationIDs().size()));
    showInField(m_topic, m_app.creativeTopic());
}

} // namespace hv
