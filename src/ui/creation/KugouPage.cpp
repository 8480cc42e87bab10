/*
 * Lets the user sign in to Kugou, browse ranks or search, and carry marked songs over to other
 * pages. The state lives in AppModel: the widgets call its setters and loaders, its change signals
 * come back, and refresh() rewrites the texts, visibility and enabled states from it. The rank
 * picker is kept apart, filled by fillRanks() and positioned by showSelectedRank(), because
 * touching it in code must not count as a choice. The panels are built once in the constructor and
 * must exist before any of these three run.
 */
#include "ui/creation/KugouPage.h"
#include "app/AppModel.h"
#include "base/Detach.h"
#include "ui/creation/FieldText.h"
#include "ui/creation/LazyRowView.h"
#include "ui/creation/ReferenceRow.h"
#include "ui/models/ReferenceSongListModel.h"
#include "ui/shell/PageContext.h"
#include "ui/shell/PageState.h"
#include "ui/shell/Theme.h"
#include "ui/shell/ViewPieces.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace hv {

namespace {

// Shared by the page count, the paging line's visibility and the limit of the next button, so that
// they agree on the last page.
constexpr qint64 rankPageSize = 100;
// refresh() recognises search results by this start of the source's name and shows no paging for
// them, so it must match the name the model gives a search.
const QString searchPrefix = QStringLiteral("搜索：");

QPushButton *tintedButton(const QString &text, const char *name)
{
    auto *b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    setRole(b, "tinted");
    return b;
}

} // namespace

// The division rounds up: 200 songs make 2 pages, 201 make 3. A total of 0 gives 0 pages, but
// refresh() hides the paging line then.
QString KugouPage::pageText(qint64 page, qint64 total)
{
    return QStringLiteral("第 %1 / %2 页").arg(page).arg((total + rankPageSize - 1) / rankPageSize);
}

KugouPage::KugouPage(const PageContext &context, QWidget *parent)
    : QWidget(parent), m_app(context.app), m_state(context.state), m_songs(ReferenceSongListModel::shown(m_app, this))
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(18);
    l->addWidget(handOffBar());
    l->addWidget(kugouPanel());
    l->addStretch(1);

    connect(&m_app, &AppModel::referenceRanksChanged, this, &KugouPage::fillRanks);
    connect(&m_app, &AppModel::selectedRankChanged, this, &KugouPage::showSelectedRank);
    // A new rank shows its first page; the loader's own first choice (from 0) shows itself.
    hvOnChange(&m_app, &AppModel::selectedRank, &AppModel::selectedRankChanged, this, [this](qint64 before, qint64) {
        // A change from 0 to 8 stops here; one from 8 to 5 goes on to load.
        if (before <= 0)
            return;
        // loadRankSongs() takes no page number, so the page is set before it is called; otherwise
        // the new rank could open at the old one's page.
        m_app.setRankPage(1);
        m_app.loadRankSongs();
    });
    // refresh() rebuilds everything from the current state, so it doesn't matter which signal
    // comes, in what order or how often. A new piece of state shown there needs its signal in this
    // list. The signals must all have the same signature, since a braced list has a single element
    // type.
    for (auto signal :
         {&AppModel::selectedReferencesChanged, &AppModel::kugouLoggedInChanged, &AppModel::kugouNicknameChanged,
          &AppModel::kugouLoginStatusChanged, &AppModel::kugouQRCodeChanged, &AppModel::referenceQueryChanged,
          &AppModel::rankLoadMessageChanged, &AppModel::rankLoadingChanged, &AppModel::referenceRanksChanged,
          &AppModel::referencesChanged, &AppModel::referenceSourceChanged, &AppModel::rankPageChanged,
          &AppModel::rankTotalChanged, &AppModel::selectedReferenceChanged, &AppModel::referenceLyricsChanged,
          &AppModel::creativeBusyChanged})
        connect(&m_app, signal, this, &KugouPage::refresh);
    // The signals report later changes only, so what the model already holds is shown once here.
    fillRanks();
    refresh();
}

QWidget *KugouPage::handOffBar()
{
    auto *panel = new Surface;
    panel->setObjectName(QStringLiteral("handOffBar"));
    auto *row = new QHBoxLayout;
    m_markedCount = plainLabel(QString(), textFont(TextStyle::Caption), "muted");
    m_markedCount->setObjectName(QStringLiteral("markedCount"));
    row->addWidget(m_markedCount);
    row->addStretch(1);
    // An empty mode or source leaves that setting as it is: the pipeline button only changes the
    // page, and the two rewriting buttons set a mode but no source.
    const struct
    {
        const char *name;
        QString text, mode, source, page;
    } buttons[] = {
        {"sameTitleOriginal", QStringLiteral("同名原创"), QStringLiteral("original"), QStringLiteral("rank"),
         QStringLiteral("original")},
        {"useForCopywrite", QStringLiteral("用于仿写"), QStringLiteral("copywrite"), QString(), QStringLiteral("copywrite")},
        {"useForParody", QStringLiteral("用于超级仿写"), QStringLiteral("parody"), QString(), QStringLiteral("parody")},
        {"openPipeline", QStringLiteral("前往批量流水线"), QString(), QString(), QStringLiteral("pipeline")},
    };
    for (const auto &b : buttons) {
        QPushButton *button = tintedButton(b.text, b.name);
        // The strings are captured by value because the table is gone by the time a button is
        // clicked.
        connect(button, &QPushButton::clicked, this, [this, mode = b.mode, source = b.source, page = b.page] {
            handOff(mode, source, page);
        });
        row->addWidget(button);
    }
    panel->content()->addLayout(row);
    return panel;
}

void KugouPage::handOff(const QString &mode, const QString &source, const QString &page)
{
    // In this order: the mode, the source, then the page, which replaces this page.
    if (!mode.isEmpty())
        m_app.setCreativeMode(mode);
    if (!source.isEmpty())
        m_app.setOriginalSource(source);
    m_state.setPage(page);
}

QWidget *KugouPage::kugouPanel()
{
    auto *panel = new Surface;
    panel->setObjectName(QStringLiteral("kugouPanel"));
    QVBoxLayout *l = panel->content();
    l->setSpacing(15);

    auto *header = new QHBoxLayout;
    header->addWidget(sectionTitle(QStringLiteral("01 · 本机素材"), QStringLiteral("选择参考歌曲")), 0, Qt::AlignVCenter);
    m_loginStatus = plainLabel(QString(), textFont(TextStyle::Caption), "muted");
    m_loginStatus->setObjectName(QStringLiteral("kugouStatus"));
    // A message naming the settings file and its keys is long: it wraps within the page, and the
    // path can be copied from it.
    m_loginStatus->setWordWrap(true);
    m_loginStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_loginStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    header->addWidget(m_loginStatus, 1, Qt::AlignVCenter);
    m_login = tintedButton(QString(), "kugouLogin");
    // One button does both jobs. The state is read at the click, and refresh() picks the label
    // from the same state. Nothing here waits for the logout to end; the page follows
    // kugouLoggedInChanged.
    connect(m_login, &QPushButton::clicked, this, [this] {
        if (m_app.kugouLoggedIn())
            detach(m_app.logoutKugou(), "Kugou logout");
        else
            m_app.startKugouLogin();
    });
    header->addWidget(m_login, 0, Qt::AlignVCenter);
    l->addLayout(header);

    l->addWidget(qrBox());
    l->addWidget(songPart());

    m_notice = plainLabel(QString(), textFont(TextStyle::Caption), "mint");
    m_notice->setObjectName(QStringLiteral("referenceNotice"));
    m_notice->setWordWrap(true);
    l->addWidget(m_notice);
    return panel;
}

QWidget *KugouPage::qrBox()
{
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("qrBox"));
    setRole(box, "tile");
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(16);
    m_qrImage = new QLabel;
    m_qrImage->setObjectName(QStringLiteral("qrImage"));
    // The same 170 px that refresh() scales the code to; change both together, or the code is cut
    // off or leaves a border.
    m_qrImage->setFixedSize(170, 170);
    m_qrImage->setAlignment(Qt::AlignCenter);
    row->addWidget(m_qrImage);
    auto *text = new QVBoxLayout;
    text->setSpacing(7);
    text->addStretch(1);
    text->addWidget(plainLabel(QStringLiteral("使用酷狗音乐 App 扫码"), textFont(TextStyle::Body), "ink"));
    QLabel *caption = plainLabel(QStringLiteral("登录信息仅保存在这台 Mac。搜索、榜单和参考歌词直接在软件内获取。"),
                                 textFont(TextStyle::Caption), "muted");
    caption->setWordWrap(true);
    text->addWidget(caption);
    text->addStretch(1);
    row->addLayout(text, 1);
    m_qrBox = box;
    return box;
}

QWidget *KugouPage::songPart()
{
    m_songPart = new QWidget;
    m_songPart->setObjectName(QStringLiteral("songPart"));
    auto *l = new QVBoxLayout(m_songPart);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(15);

    auto *searchLine = new QHBoxLayout;
    m_query = darkInput(new QLineEdit);
    m_query->setObjectName(QStringLiteral("referenceQuery"));
    m_query->setPlaceholderText(QStringLiteral("搜索歌名或歌手"));
    // textEdited fires for the user's typing but not for text set in code, so refresh() can write
    // the query into the field without sending it back to the model.
    connect(m_query, &QLineEdit::textEdited, &m_app, [this](const QString &t) { m_app.setReferenceQuery(t); });
    // Return searches even while "搜索" is disabled.
    connect(m_query, &QLineEdit::returnPressed, &m_app, [this] { m_app.searchReferences(); });
    m_search = new QPushButton(QStringLiteral("搜索"));
    m_search->setObjectName(QStringLiteral("search"));
    setRole(m_search, "primary");
    connect(m_search, &QPushButton::clicked, &m_app, [this] { m_app.searchReferences(); });
    m_refreshRanks = tintedButton(QStringLiteral("刷新榜单"), "refreshRanks");
    connect(m_refreshRanks, &QPushButton::clicked, &m_app, [this] { m_app.loadReferenceRanks(); });
    searchLine->addWidget(m_query, 1);
    searchLine->addWidget(m_search);
    searchLine->addWidget(m_refreshRanks);
    l->addLayout(searchLine);

    m_rankMessage = plainLabel(QString(), textFont(TextStyle::Caption), "muted");
    m_rankMessage->setObjectName(QStringLiteral("rankLoadMessage"));
    m_rankMessage->setWordWrap(true);
    l->addWidget(m_rankMessage);

    m_rankLine = new QWidget;
    m_rankLine->setObjectName(QStringLiteral("rankLine"));
    auto *rank = new QHBoxLayout(m_rankLine);
    rank->setContentsMargins(0, 0, 0, 0);
    rank->addWidget(plainLabel(QStringLiteral("榜单"), textFont(TextStyle::Subheadline), "muted"));
    m_rankPicker = new QComboBox;
    m_rankPicker->setObjectName(QStringLiteral("rankPicker"));
    m_rankPicker->setFixedWidth(260);
    // Only a choice of the user's writes the rank; refilling the entries is blocked from it.
    connect(m_rankPicker, &QComboBox::currentIndexChanged, &m_app, [this](int index) {
        // The index is -1 when no entry is chosen, which must not be written as a rank.
        if (index >= 0)
            m_app.setSelectedRank(m_rankPicker->itemData(index).toLongLong());
    });
    rank->addWidget(m_rankPicker);
    rank->addStretch(1);
    m_sourceLine = plainLabel(QString(), textFont(TextStyle::Subheadline), "muted");
    m_sourceLine->setObjectName(QStringLiteral("sourceLine"));
    rank->addWidget(m_sourceLine);
    l->addWidget(m_rankLine);

    // The cast is unchecked, so emptyState() has to keep returning a QLabel behind its QWidget
    // pointer.
    m_empty = static_cast<QLabel *>(emptyState(QString()));
    m_empty->setObjectName(QStringLiteral("songsEmpty"));
    l->addWidget(m_empty);
    m_list = referenceList(m_app, m_songs);
    m_list->setObjectName(QStringLiteral("songList"));
    // The view makes widgets just for rows on screen, so a fixed height with its own scrolling
    // keeps their number small however many songs are loaded.
    m_list->setFixedHeight(330);
    l->addWidget(m_list);

    m_paging = new QWidget;
    m_paging->setObjectName(QStringLiteral("pagingLine"));
    auto *paging = new QHBoxLayout(m_paging);
    paging->setContentsMargins(0, 0, 0, 0);
    m_previous = tintedButton(QStringLiteral("上一页"), "previousPage");
    // Neither paging handler checks its bounds; they rely on refresh() disabling the buttons at
    // the first and last page.
    connect(m_previous, &QPushButton::clicked, &m_app, [this] {
        m_app.setRankPage(m_app.rankPage() - 1);
        m_app.loadRankSongs();
    });
    m_pageLine = plainLabel(QString(), textFont(TextStyle::Subheadline), "ink");
    m_pageLine->setObjectName(QStringLiteral("pageLine"));
    m_next = tintedButton(QStringLiteral("下一页"), "nextPage");
    connect(m_next, &QPushButton::clicked, &m_app, [this] {
        m_app.setRankPage(m_app.rankPage() + 1);
        m_app.loadRankSongs();
    });
    paging->addWidget(m_previous);
    paging->addWidget(m_pageLine);
    paging->addWidget(m_next);
    paging->addStretch(1);
    l->addWidget(m_paging);
    return m_songPart;
}

void KugouPage::fillRanks()
{
    // Adding the first entry to an empty combo box selects it, which would write that rank to the
    // model and lose the real choice. The blocker in showSelectedRank() restores the state it
    // found, so the nested call doesn't lift this one early.
    const QSignalBlocker block(m_rankPicker);
    m_rankPicker->clear();
    for (const ReferenceRank &r : m_app.referenceRanks())
        m_rankPicker->addItem(r.name, r.id);
    showSelectedRank();
}

void KugouPage::showSelectedRank()
{
    const QSignalBlocker block(m_rankPicker);
    // A selected rank missing from the entries gives -1, which leaves the picker without a choice.
    m_rankPicker->setCurrentIndex(m_rankPicker->findData(m_app.selectedRank()));
}

void KugouPage::refresh()
{
    const bool loggedIn = m_app.kugouLoggedIn();
    const bool busy = m_app.creativeBusy();
    m_markedCount->setText(QStringLiteral("已选 %1 首，可跨榜单保留选择。").arg(m_app.selectedReferences().size()));
    m_loginStatus->setText(loggedIn ? QStringLiteral("酷狗已登录：") + m_app.kugouNickname() : m_app.kugouLoginStatus());
    m_login->setText(loggedIn ? QStringLiteral("退出酷狗") : QStringLiteral("扫码登录酷狗"));

    const QImage &code = m_app.kugouQRCode();
    // Signing in hides the box even if the model still holds a code.
    m_qrBox->setVisible(!code.isNull() && !loggedIn);
    // Fast scaling doesn't blend neighbouring pixels, so the edges of the code's squares stay hard
    // for the scanner.
    if (!code.isNull())
        m_qrImage->setPixmap(QPixmap::fromImage(code.scaled(170, 170, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    else
        m_qrImage->clear();

    m_songPart->setVisible(loggedIn);
    showInField(m_query, m_app.referenceQuery());
    m_search->setEnabled(!busy);
    m_refreshRanks->setEnabled(!m_app.rankLoading());
    m_rankMessage->setText(m_app.rankLoadMessage());
    m_rankMessage->setVisible(!m_app.rankLoadMessage().isEmpty());
    m_rankLine->setVisible(!m_app.referenceRanks().isEmpty());
    // arg() applies to the literal alone, so a percent sign in the source's name is left
    // untouched.
    m_sourceLine->setText(m_app.referenceSource() + QStringLiteral(" · 已加载 %1 首").arg(m_app.references().size()));

    const bool empty = m_app.references().isEmpty();
    m_empty->setText(m_app.rankLoading() ? QStringLiteral("正在自动加载酷狗榜单…")
                                         : QStringLiteral("切换榜单查看歌曲，或搜索歌名、歌手。"));
    m_empty->setVisible(empty);
    m_list->setVisible(!empty);

    const qint64 page = m_app.rankPage();
    const qint64 total = m_app.rankTotal();
    // 100 songs fit on one page and show no paging line; 101 do.
    m_paging->setVisible(total > rankPageSize && !m_app.referenceSource().startsWith(searchPrefix));
    m_previous->setEnabled(page >= 2 && !busy);
    m_pageLine->setText(pageText(page, total));
    // Of 250 songs, page 2 ends at 200 and allows a next page; page 3 would end at 300 and
    // doesn't.
    m_next->setEnabled(page * rankPageSize < total && !busy);

    const OptionalReferenceSong &reference = m_app.selectedReference();
    // Both a chosen song and its lyrics are needed. The flag also guards the access to the title
    // below, as the reference may be empty.
    const bool notice = reference && !m_app.referenceLyrics().isEmpty();
    m_notice->setVisible(notice);
    if (notice)
        m_notice->setText(QStringLiteral("已读取《") + reference->title + QStringLiteral("》的参考歌词，仅用于创作分析。"));
}

} // namespace hv
