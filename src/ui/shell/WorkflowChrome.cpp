// The fixed parts of the workflow frame around the pages: header, sidebar with the task badges,
// and the title block, plus the two small pieces the pages share.
#include "ui/shell/SymbolIcon.h"
#include "ui/shell/Theme.h"
#include "ui/shell/ViewPieces.h"
#include "ui/shell/WorkflowShell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace hv {

namespace {

struct PageEntry
{
    const char16_t *id;
    int group;
    const char16_t *label;
    const char *symbol;
};

// Sidebar order within each group is the table order.
constexpr PageEntry pageEntries[] = {
    {u"files", 1, u"歌词批量生成", "square.stack.3d.up.fill"},
    {u"tasks", 1, u"生成任务", "clock.arrow.circlepath"},
    {u"library", 1, u"成品库", "music.note.list"},
    {u"fanqie", 1, u"发行记录", "arrow.up.doc"},
    {u"artists", 1, u"音乐人资料采集", "person.crop.rectangle.stack"},
    {u"kugou", 1, u"酷狗榜单选歌", "list.number"},
    {u"original", 2, u"原创写歌", "sparkles"},
    {u"copywrite", 2, u"参考仿写", "music.note"},
    {u"parody", 2, u"超级仿写", "waveform"},
    {u"pipeline", 2, u"批量流水线", "rectangle.stack"},
    {u"daily", 2, u"音乐人任务", "calendar"},
};

const PageEntry *entryFor(const QString &id)
{
    for (const PageEntry &e : pageEntries) {
        if (id == QStringView(e.id))
            return &e;
    }
    return nullptr;
}

QLabel *plainLabel(const QString &text, const QFont &font, const char *role)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setRole(label, role);
    return label;
}

QFont eyebrowFont()
{
    QFont f(Theme::fontFamily());
    f.setPixelSize(11);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    return f;
}

} // namespace

// One sidebar entry: symbol and label, and for the task page the two badges.
class SidebarButton : public QPushButton
{
public:
    SidebarButton(const QString &label, const QString &symbol, const QString &id) : m_symbol(symbol)
    {
        setObjectName(QStringLiteral("sidebar:") + id);
        setCursor(Qt::PointingHandCursor);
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
        m_badge->hide();
        m_attention = new QLabel;
        m_attention->setObjectName(QStringLiteral("attentionNote"));
        m_attention->setTextFormat(Qt::PlainText);
        m_attention->setFont(textFont(TextStyle::Caption2));
        setRole(m_attention, "attention");
        m_attention->hide();
        for (QLabel *l : {m_icon, m_text, m_badge, m_attention})
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(m_icon);
        row->addSpacing(3);
        row->addWidget(m_text);
        row->addStretch(1);
        row->addSpacing(2);
        row->addWidget(m_badge);
        row->addWidget(m_attention);
        setSelected(false);
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

    void setSelected(bool selected)
    {
        const QColor &color = selected ? Theme::mint() : Theme::muted();
        m_text->setFont(textFont(TextStyle::Subheadline, selected ? QFont::DemiBold : QFont::Normal));
        const QString css = QStringLiteral("color: %1;").arg(Theme::css(color));
        m_text->setStyleSheet(css);
        m_badge->setStyleSheet(css);
        m_icon->setPixmap(symbolPixmap(m_symbol, color, 16, devicePixelRatioF()));
        setStyleFlag(this, "selected", selected);
    }

    void setCounts(qint64 executing, qint64 attention)
    {
        m_badge->setVisible(executing > 0);
        m_badge->setText(QString::number(executing));
        m_attention->setVisible(attention > 0);
        m_attention->setText(QString::number(attention) + QStringLiteral("需处理"));
    }

private:
    QString m_symbol;
    QLabel *m_icon;
    QLabel *m_text;
    QLabel *m_badge;
    QLabel *m_attention;
};

QString WorkflowShell::pageLabel(const QString &id)
{
    const PageEntry *e = entryFor(id);
    return e ? QString::fromUtf16(e->label) : QString();
}

QString WorkflowShell::pageSymbol(const QString &id)
{
    const PageEntry *e = entryFor(id);
    return e ? QString::fromLatin1(e->symbol) : QString();
}

QString WorkflowShell::heroEyebrow(const QString &id)
{
    if (id == u"files")
        return QStringLiteral("HALVORA · GENERATE");
    if (id == u"tasks")
        return QStringLiteral("HALVORA · RECORDS");
    if (id == u"library" || id == u"fanqie" || id == u"artists")
        return QStringLiteral("HALVORA · DISTRIBUTE");
    return QStringLiteral("HALVORA · CREATIVE");
}

QString WorkflowShell::heroTitle(const QString &id)
{
    const PageEntry *e = entryFor(id);
    return e ? QString::fromUtf16(e->label) : QStringLiteral("批量流水线");
}

QString WorkflowShell::heroSubtitle(const QString &id)
{
    if (id == u"files")
        return QStringLiteral("选择 TXT 歌词目录，设置生成参数，批量提交并保存成品。");
    if (id == u"tasks")
        return QStringLiteral("查看每首歌曲的生成状态、音频链接与本地文件。");
    if (id == u"library")
        return QStringLiteral("选择歌曲和发行账号，直接启动发行；成功后自动标记已发行。");
    if (id == u"fanqie")
        return QStringLiteral("查看每个版本的发行进度、成功记录及失败原因，支持手动标记。");
    if (id == u"artists")
        return QStringLiteral("按番茄账号采集音乐人身份，明确选择同名艺人的完整 ID。");
    if (id == u"kugou")
        return QStringLiteral("在酷狗榜单中选择参考歌曲，再交给仿写或超级仿写流水线。");
    if (id == u"pipeline")
        return QStringLiteral("用题材或参考歌曲安排多首作品自动创作。");
    if (id == u"daily")
        return QStringLiteral("给音乐人安排任务，立即执行；需要每天重复时再开启定时。");
    return QStringLiteral("创建歌词和编曲提示词，再通过澜禾 API 生成音乐。");
}

QPixmap WorkflowShell::brandImage(const QString &resource)
{
    constexpr int box = 38;
    const qreal dpr = 2.0;
    QPixmap source(resource);
    const bool haveLogo = !resource.isEmpty() && !source.isNull();
    if (!haveLogo)
        source = symbolPixmap(QStringLiteral("music.note"), Theme::mint(), box, dpr);
    QPixmap out(QSize(box, box) * dpr);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, box, box), 10, 10);
    p.setClipPath(clip);
    const QSizeF fitted = QSizeF(source.size() / source.devicePixelRatio()).scaled(QSizeF(box, box), Qt::KeepAspectRatio);
    p.drawPixmap(QRectF(QPointF((box - fitted.width()) / 2, (box - fitted.height()) / 2), fitted), source,
                 QRectF(source.rect()));
    return out;
}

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

SidebarButton *WorkflowShell::sidebarButton(const QString &label, const QString &symbol, const QString &id)
{
    auto *button = new SidebarButton(label, symbol, id);
    connect(button, &QPushButton::clicked, this, [this, id] { chooseSidebarEntry(id); });
    m_entries.append(button);
    return button;
}

void WorkflowShell::chooseSidebarEntry(const QString &id)
{
    setPage(id);
    if (id == u"library")
        refreshLibrary();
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
    const auto group = [&](int n) {
        for (const PageEntry &e : pageEntries) {
            if (e.group == n)
                l->addWidget(sidebarButton(QString::fromUtf16(e.label), QString::fromLatin1(e.symbol),
                                           QString::fromUtf16(e.id)));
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
    l->addSpacing(20);
    l->addStretch(1);
    QLabel *footer = plainLabel(QStringLiteral("澜禾音乐 · 桌面版"), textFont(TextStyle::Caption2), "muted");
    footer->setContentsMargins(15, 0, 15, 0);
    l->addWidget(footer);
    return column;
}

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

void WorkflowShell::updateChrome()
{
    m_eyebrow->setText(heroEyebrow(m_page));
    m_title->setText(heroTitle(m_page));
    m_subtitle->setText(heroSubtitle(m_page));
    for (SidebarButton *b : std::as_const(m_entries))
        b->setSelected(b->objectName() == QStringLiteral("sidebar:") + m_page);
}

void WorkflowShell::updateBadges()
{
    const qint64 executing = visibleExecutingTaskCount();
    const qint64 attention = visibleAttentionTaskCount();
    for (SidebarButton *b : std::as_const(m_entries)) {
        if (b->objectName() == u"sidebar:tasks")
            b->setCounts(executing, attention);
    }
}

QWidget *WorkflowShell::emptyState(const QString &message)
{
    auto *box = new QLabel(message);
    box->setTextFormat(Qt::PlainText);
    box->setWordWrap(true);
    box->setAlignment(Qt::AlignCenter);
    box->setMinimumHeight(90);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    box->setContentsMargins(16, 12, 16, 12);
    box->setFont(textFont(TextStyle::Subheadline));
    setRole(box, "emptyState");
    return box;
}

QWidget *WorkflowShell::sectionTitle(const QString &eyebrow, const QString &title)
{
    auto *block = new QWidget;
    auto *l = new QVBoxLayout(block);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(5);
    l->addWidget(plainLabel(eyebrow, eyebrowFont(), "mint"));
    l->addWidget(plainLabel(title, textFont(TextStyle::Title2, QFont::DemiBold), "ink"));
    return block;
}

} // namespace hv
