// The fixed parts of the workflow frame around the pages: header, sidebar with the task badges,
// and the title block. Their texts come from the page registry.
#include "app/AppModel.h"
#include "ui/shell/PageRegistry.h"
#include "ui/shell/PageState.h"
#include "ui/shell/SymbolIcon.h"
#include "ui/shell/Theme.h"
#include "ui/shell/ViewPieces.h"
#include "ui/shell/WorkflowShell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <optional>

namespace hv {

// One sidebar entry: symbol and label, and for the task page the two badges.
class SidebarButton : public QPushButton
{
public:
    // The button's own text and icon stay empty; labels in a layout draw the entry. That is why
    // the accessible name is set by hand.
    SidebarButton(const QString &label, const QString &symbol, const QString &id) : m_symbol(symbol)
    {
        setObjectName(QStringLiteral("sidebar:") + id);
        setCursor(Qt::PointingHandCursor);
        // Reached with Tab, but a click leaves the keyboard focus where it was.
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(label);
        setRole(this, "sidebarEntry");
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(13, 12, 13, 12);
        row->setSpacing(4);
        m_icon = new QLabel;
        m_icon->setFixedSize(16, 16);
        m_text = new QLabel(label);
        m_text->setTextFormat(Qt::PlainText);
        m_badge = new QLabel;
        m_badge->setObjectName(QStringLiteral("executingBadge"));
        m_badge->setTextFormat(Qt::PlainText);
        m_badge->setFont(textFont(TextStyle::Caption, QFont::Bold));
        setRole(m_badge, "badge");
        // Both badges start hidden and appear only once setCounts gets a number above zero.
        m_badge->hide();
        m_attention = new QLabel;
        m_attention->setObjectName(QStringLiteral("attentionNote"));
        m_attention->setTextFormat(Qt::PlainText);
        m_attention->setFont(textFont(TextStyle::Caption2));
        setRole(m_attention, "attention");
        m_attention->hide();
        // The labels cover the button, so they let the mouse through; otherwise they would be the
        // target of hover and clicks instead of the button.
        for (QLabel *l : {m_icon, m_text, m_badge, m_attention})
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(m_icon);
        row->addSpacing(3);
        row->addWidget(m_text);
        row->addStretch(1);
        row->addSpacing(2);
        row->addWidget(m_badge);
        row->addWidget(m_attention);
        // m_selected is still empty here, so this call is not skipped and gives the entry its
        // first font, colours and icon.
        setSelected(false);
    }

    // QPushButton would measure its own text and icon, which are empty; the layout knows the size
    // of the labels.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

    void setSelected(bool selected)
    {
        // Every page change sets every entry: only the two that change are drawn again.
        if (m_selected == selected)
            return;
        m_selected = selected;
        const QColor &color = selected ? Theme::mint() : Theme::muted();
        m_text->setFont(textFont(TextStyle::Subheadline, selected ? QFont::DemiBold : QFont::Normal));
        const QString css = QStringLiteral("color: %1;").arg(Theme::css(color));
        m_text->setStyleSheet(css);
        // The executing badge follows the selection colour; the attention note keeps the look of
        // its role.
        m_badge->setStyleSheet(css);
        // The colour is part of the pixmap, so the symbol has to be drawn again for each state.
        m_icon->setPixmap(symbolPixmap(m_symbol, color, 16, devicePixelRatioF()));
        setStyleFlag(this, "selected", selected);
    }

    // The two badges are independent, and zero hides one. With (3, 0) the first shows "3" and the
    // second is hidden, though its text is still set.
    void setCounts(qint64 executing, qint64 attention)
    {
        m_badge->setVisible(executing > 0);
        m_badge->setText(QString::number(executing));
        m_attention->setVisible(attention > 0);
        m_attention->setText(QString::number(attention) + QStringLiteral("需处理"));
    }

private:
    QString m_symbol;
    // Empty until the first setSelected, so it equals neither true nor false and the first call
    // always draws.
    std::optional<bool> m_selected;
    QLabel *m_icon;
    QLabel *m_text;
    QLabel *m_badge;
    QLabel *m_attention;
};

// Returns a 38 px square with rounded corners and a transparent ground, drawn at twice the
// resolution: 76 by 76 real pixels.
QPixmap WorkflowShell::brandImage(const QString &resource)
{
    constexpr int box = 38;
    const qreal dpr = 2.0;
    QPixmap source(resource);
    // An empty name and an image that cannot be loaded both lead to the symbol.
    const bool haveLogo = !resource.isEmpty() && !source.isNull();
    if (!haveLogo)
        source = symbolPixmap(QStringLiteral("music.note"), Theme::mint(), box, dpr);
    QPixmap out(QSize(box, box) * dpr);
    // Set before painting, so the painter below works in logical units from 0 to 38.
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, box, box), 10, 10);
    p.setClipPath(clip);
    // Scaled in logical size to fit the box with its proportions kept, then centred: a 200 by 100
    // image becomes 38 by 19 and starts at y = 9.5.
    const QSizeF fitted = QSizeF(source.size() / source.devicePixelRatio()).scaled(QSizeF(box, box), Qt::KeepAspectRatio);
    // The target rectangle is in logical units, the source rectangle in the pixmap's real pixels.
    p.drawPixmap(QRectF(QPointF((box - fitted.width()) / 2, (box - fitted.height()) / 2), fitted), source,
                 QRectF(source.rect()));
    return out;
}

// Makes m_balance as a side effect. The bar has no parent until the caller adds it to a layout.
QWidget *WorkflowShell::header()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("hvHeader"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(30, 16, 30, 16);
    row->setSpacing(14);

    auto *logo = new QLabel;
    logo->setObjectName(QStringLiteral("brandImage"));
    logo->setFixedSize(38, 38);
    logo->setPixmap(brandImage());
    logo->setAccessibleName(QStringLiteral("澜禾音乐"));
    row->addWidget(logo);

    auto *brand = new QVBoxLayout;
    brand->setSpacing(1);
    brand->addWidget(plainLabel(QStringLiteral("澜禾API"), textFont(TextStyle::Headline), "ink"));
    brand->addWidget(plainLabel(QStringLiteral("音乐工作台"), textFont(TextStyle::Caption2), "muted"));
    row->addLayout(brand);
    row->addStretch(1);

    m_balance = plainLabel(m_app.balanceText(), textFont(TextStyle::Subheadline, QFont::Medium), "capsule");
    m_balance->setObjectName(QStringLiteral("balance"));
    // The label is the connection's context, so updates end when it is destroyed.
    connect(&m_app, &AppModel::balanceTextChanged, m_balance, [this] { m_balance->setText(m_app.balanceText()); });
    row->addWidget(m_balance);

    auto *settings = new HalvoraSettingsLink(QStringLiteral("设置"));
    settings->setObjectName(QStringLiteral("settingsLink"));
    settings->setIcon(symbolIcon(QStringLiteral("gearshape"), Theme::mint(), 16));
    settings->setCursor(Qt::PointingHandCursor);
    setRole(settings, "tinted");
    row->addWidget(settings);

    auto *signOut = new QPushButton(QStringLiteral("退出"));
    signOut->setObjectName(QStringLiteral("signOut"));
    signOut->setCursor(Qt::PointingHandCursor);
    setRole(signOut, "borderless");
    connect(signOut, &QPushButton::clicked, this, [this] { m_app.logout(); });
    row->addWidget(signOut);
    return bar;
}

// Makes an entry and records it in m_entries, the list through which updateChrome and updateBadges
// reach the buttons. The caller has to place it in a layout, which gives it a parent.
SidebarButton *WorkflowShell::sidebarButton(const QString &label, const QString &symbol, const QString &id)
{
    auto *button = new SidebarButton(label, symbol, id);
    connect(button, &QPushButton::clicked, this, [this, id] { chooseSidebarEntry(id); });
    m_entries.append(button);
    return button;
}

// The library has its own way in through openLibrary; other ids go straight to setPage. The three
// creative pages also set the model's mode to their id, so choosing "parody" changes both the page
// and the mode.
void WorkflowShell::chooseSidebarEntry(const QString &id)
{
    if (id == u"library")
        m_state->openLibrary();
    else
        m_state->setPage(id);
    if (id == u"original" || id == u"copywrite" || id == u"parody")
        m_app.setCreativeMode(id);
}

QWidget *WorkflowShell::sidebar()
{
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("hvSidebar"));
    column->setAttribute(Qt::WA_StyledBackground);
    auto *l = new QVBoxLayout(column);
    l->setContentsMargins(17, 17, 17, 17);
    l->setSpacing(5);

    const auto caption = [](const QString &text) {
        QFont f = textFont(TextStyle::Caption2, QFont::Bold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
        QLabel *label = plainLabel(text, f, "muted");
        label->setContentsMargins(15, 0, 15, 10);
        return label;
    };
    // Adds the entries of one group in the order of the registry. A page with a group number other
    // than 1 or 2 gets no button, as only those two are asked for.
    const auto group = [&](int n) {
        for (const PageEntry &e : PageRegistry::pages()) {
            if (e.sidebarGroup == n)
                l->addWidget(sidebarButton(e.label, e.symbol, e.id));
        }
    };

    l->addWidget(caption(QStringLiteral("澜禾工作台")));
    group(1);
    auto *gap = new QWidget;
    auto *gapLayout = new QVBoxLayout(gap);
    gapLayout->setContentsMargins(0, 16, 0, 16);
    auto *line = new QFrame;
    setRole(line, "divider");
    gapLayout->addWidget(line);
    l->addWidget(gap);
    l->addWidget(caption(QStringLiteral("创作工具")));
    group(2);
    // At least 20 px stay above the footer; the stretch after it pushes the footer to the bottom
    // when there is room.
    l->addSpacing(20);
    l->addStretch(1);
    QLabel *footer = plainLabel(QStringLiteral("澜禾音乐 · 桌面版"), textFont(TextStyle::Caption2), "muted");
    footer->setContentsMargins(15, 0, 15, 0);
    l->addWidget(footer);
    return column;
}

// The three labels start empty; updateChrome fills them and so must not run before this has.
QWidget *WorkflowShell::hero()
{
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("hvHero"));
    auto *l = new QVBoxLayout(block);
    l->setContentsMargins(24, 18, 24, 18);
    l->setSpacing(6);
    m_eyebrow = plainLabel({}, eyebrowFont(), "mint");
    m_eyebrow->setObjectName(QStringLiteral("heroEyebrow"));
    QFont title(Theme::fontFamily());
    title.setPixelSize(24);
    title.setWeight(QFont::DemiBold);
    m_title = plainLabel({}, title, "ink");
    m_title->setObjectName(QStringLiteral("heroTitle"));
    m_subtitle = plainLabel({}, textFont(TextStyle::Subheadline), "muted");
    m_subtitle->setObjectName(QStringLiteral("heroSubtitle"));
    l->addWidget(m_eyebrow);
    l->addWidget(m_title);
    l->addWidget(m_subtitle);
    return block;
}

// Brings the title block and the sidebar in line with the current page. Entries are matched by
// object name: page "tasks" selects "sidebar:tasks". A page without an entry leaves the whole
// sidebar unselected.
void WorkflowShell::updateChrome()
{
    const QString &page = m_state->page();
    const PageRegistry::Hero hero = PageRegistry::hero(page);
    m_eyebrow->setText(hero.eyebrow);
    m_title->setText(hero.title);
    m_subtitle->setText(hero.subtitle);
    for (SidebarButton *b : std::as_const(m_entries))
        b->setSelected(b->objectName() == QStringLiteral("sidebar:") + page);
}

// Only shows the counts that m_badges already holds, so those have to be brought up to date first.
// Entries other than the task page never get counts and keep their badges hidden.
void WorkflowShell::updateBadges()
{
    const qint64 executing = visibleExecutingTaskCount();
    const qint64 attention = visibleAttentionTaskCount();
    for (SidebarButton *b : std::as_const(m_entries)) {
        if (b->objectName() == u"sidebar:tasks")
            b->setCounts(executing, attention);
    }
}

} // namespace hv
