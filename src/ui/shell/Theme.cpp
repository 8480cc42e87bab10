/*
 * Gives the application its look and lets single widgets change theirs later. applyTheme installs
 * a thin layer over Fusion, then the font, the palette and a style sheet whose @names are filled
 * in from the colour functions. Widgets pick their rules through object names and dynamic
 * properties, so setRole and setStyleFlag write a property and then polish the widget again.
 * Colours and the font family are worked out once and cached; the style sheet text is built anew
 * on each call.
 */
#include "ui/shell/Theme.h"
#include "ui/shell/WheelGuard.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace hv {

namespace Theme {

// Function-local statics: made once, thread-safe, on first use.
const QColor &background()
{
    // The static lives until the program ends, so callers may hold on to the returned reference.
    static const QColor c = QColor::fromRgbF(0.98f, 0.969f, 0.988f);
    return c;
}
const QColor &panel()
{
    // Also the ground that faded() in styleSheet mixes towards, so a change here shifts the dimmed
    // colours too.
    static const QColor c(Qt::white);
    return c;
}
const QColor &field()
{
    static const QColor c = QColor::fromRgbF(0.961f, 0.941f, 0.98f);
    return c;
}
const QColor &line()
{
    static const QColor c = QColor::fromRgbF(0.902f, 0.871f, 0.925f);
    return c;
}
const QColor &mint()
{
    // styleSheet derives the hover, wash, outline, dimmed and deep shades of the accent from this
    // one value, so they follow a change made here.
    static const QColor c = QColor::fromRgbF(0.329f, 0.125f, 0.471f);
    return c;
}
const QColor &muted()
{
    static const QColor c = QColor::fromRgbF(0.506f, 0.443f, 0.537f);
    return c;
}
const QColor &gold()
{
    static const QColor c = QColor::fromRgbF(0.641f, 0.42f, 0.118f);
    return c;
}
const QColor &ink()
{
    static const QColor c = QColor::fromRgbF(0.129f, 0.075f, 0.169f);
    return c;
}

QString css(const QColor &color)
{
    // HexRgb drops the alpha. A translucent colour has to go through the rgba helper in
    // styleSheet, or it would come out opaque.
    return color.name(QColor::HexRgb);
}

QString fontFamily()
{
    // Worked out on the first call and then kept: a font installed or an application font set
    // later does not change the answer. The font database needs a running QApplication, so nothing
    // may call this before one exists.
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        // In order of preference: the first family that is installed wins, even if later ones are
        // installed as well.
        for (const QString &wanted : {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
                                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Source Han Sans SC")}) {
            if (families.contains(wanted))
                return wanted;
        }
        // None of the wanted families is installed. When applyTheme makes the first call, this is
        // still the font the application started with, because the name is needed to build the
        // font that replaces it.
        return QApplication::font().family();
    }();
    return family;
}

QString styleSheet()
{
    // Between rules of equal specificity the later one wins, so the order of the states matters:
    // with :disabled last, a control that is both hovered and disabled looks disabled. Checked and
    // disabled together need their own rule, which is more specific than either. popupMode="2" is
    // QToolButton::InstantPopup, written as its number because the selector compares the
    // property's value as text.
    QString s = QStringLiteral(R"(
QWidget { color: @ink; }
QMainWindow, QDialog, QMessageBox { background: @background; }
QMenuBar { background: @panel; border-bottom: 1px solid @line; padding: 2px 6px; }
QMenuBar::item { padding: 5px 10px; border-radius: 6px; background: transparent; }
QMenuBar::item:selected { background: @field; color: @mint; }
QMenu { background: @panel; border: 1px solid @line; padding: 5px; }
QMenu::item { padding: 6px 22px 6px 14px; border-radius: 6px; }
QMenu::item:selected { background: @field; color: @mint; }
QMenu::separator { height: 1px; background: @line; margin: 4px 8px; }
QToolTip { background: @panel; color: @ink; border: 1px solid @line; padding: 4px 6px; }

QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 1px; }
QScrollBar:horizontal { background: transparent; height: 8px; margin: 1px 2px; }
QScrollBar::handle:vertical { background: @line; border-radius: 3px; min-height: 28px; }
QScrollBar::handle:horizontal { background: @line; border-radius: 3px; min-width: 28px; }
QScrollBar::handle:hover { background: @muted; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }

QPushButton, QToolButton[popupMode="2"] { background: @panel; color: @ink; border: 1px solid @line; border-radius: 8px; padding: 7px 16px; }
QPushButton:hover, QToolButton[popupMode="2"]:hover { background: @field; }
QPushButton:pressed, QToolButton[popupMode="2"]:pressed { background: @line; }
QPushButton:focus, QToolButton[popupMode="2"]:focus { border-color: @mint; }
QPushButton:checked, QToolButton[popupMode="2"]:checked { background: @mintWash; color: @mint; border-color: @mint; font-weight: 600; }
QPushButton:disabled, QToolButton[popupMode="2"]:disabled { background: @background; color: @faint; border-color: @line; }
QPushButton:checked:disabled, QToolButton[popupMode="2"]:checked:disabled { background: @field; color: @faint; border-color: @mintLine; }
QToolButton[popupMode="2"] { padding-right: 30px; }
QToolButton[popupMode="2"]::menu-indicator { image: url(:/settings/chevron-down.png); width: 12px; height: 8px;
    subcontrol-origin: padding; subcontrol-position: center right; right: 10px; }
QPushButton[hvRole="primary"] { background: @mint; color: white; border: 1px solid @mint; font-weight: 600; }
QPushButton[hvRole="primary"]:hover { background: @mintHover; }
QPushButton[hvRole="primary"]:pressed { background: @ink; border-color: @ink; }
QPushButton[hvRole="primary"]:checked { background: @mintDeep; border-color: @ink; }
QPushButton[hvRole="primary"]:disabled { background: @mintFaded; border-color: @mintFaded; color: @fadedText; }
QPushButton[hvRole="primary"]:checked:disabled { background: @inkFaded; border-color: @inkFaded; }
QPushButton[hvRole="destructive"] { background: @danger; color: white; border: 1px solid @danger; }
QPushButton[hvRole="destructive"]:hover { background: @dangerHover; border-color: @dangerHover; }
QPushButton[hvRole="destructive"]:pressed, QPushButton[hvRole="destructive"]:checked { background: @dangerDeep; border-color: @dangerDeep; }
QPushButton[hvRole="destructive"]:disabled { background: @dangerFaded; border-color: @dangerFaded; color: @fadedText; }
QPushButton[hvRole="destructive"]:checked:disabled { background: @dangerDeepFaded; border-color: @dangerDeepFaded; }
QPushButton[hvRole="tinted"] { background: @mintWash; color: @mint; border: 1px solid @mintLine; border-radius: 7px; padding: 6px 12px; }
QPushButton[hvRole="tinted"]:hover { background: @mintWashHover; }
QPushButton[hvRole="tinted"]:pressed, QPushButton[hvRole="tinted"]:checked { background: @mint; color: white; border-color: @mint; }
QPushButton[hvRole="tinted"]:disabled { background: @background; color: @mintFaded; border-color: @line; }
QPushButton[hvRole="tinted"]:checked:disabled { background: @mintFaded; color: @fadedText; border-color: @mintFaded; }
QPushButton[hvRole="gold"] { background: @goldWash; color: @gold; border: 1px solid @goldLine; border-radius: 7px; padding: 6px 12px; }
QPushButton[hvRole="gold"]:hover { background: @goldWashHover; }
QPushButton[hvRole="gold"]:pressed, QPushButton[hvRole="gold"]:checked { background: @gold; color: white; border-color: @gold; }
QPushButton[hvRole="gold"]:disabled { background: @background; color: @goldFaded; border-color: @line; }
QPushButton[hvRole="gold"]:checked:disabled { background: @goldFaded; color: @fadedText; border-color: @goldFaded; }
QPushButton[hvRole="borderless"] { background: transparent; color: @muted; border: none; padding: 6px 8px; }
QPushButton[hvRole="borderless"]:hover, QPushButton[hvRole="borderless"]:checked { color: @mint; }
QPushButton[hvRole="borderless"]:disabled { color: @faint; }
QPushButton[hvRole="link"] { background: transparent; color: @mint; border: none; padding: 0; text-align: left; }
QPushButton[hvRole="link"]:hover { text-decoration: underline; }
QPushButton[hvRole="link"]:disabled { color: @faint; text-decoration: none; }
QPushButton[hvRole="sidebarEntry"] { background: @panel; border: none; border-radius: 9px; padding: 0; text-align: left; }
QPushButton[hvRole="sidebarEntry"]:hover { background: @fieldSoft; }
QPushButton[hvRole="sidebarEntry"][selected="true"] { background: @field; }

QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QComboBox {
    background: @panel; color: @ink; border: 1px solid @line; border-radius: 8px; padding: 7px 10px;
    selection-background-color: @mint; selection-color: white; lineedit-password-character: 8226; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus, QSpinBox:focus { border-color: @mint; }
QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled, QSpinBox:disabled, QComboBox:disabled { background: @background; color: @faint; }
QComboBox { padding-right: 30px; }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 28px; border: none; background: transparent; }
QComboBox::down-arrow { image: url(:/settings/chevron-down.png); width: 12px; height: 8px; }
QLineEdit[hvRole="darkInput"], QPlainTextEdit[hvRole="darkInput"], QTextEdit[hvRole="darkInput"] {
    background: @field; color: @ink; border: 1px solid @line; border-radius: 9px; padding: 11px; }

QFrame[hvRole="surface"] { background: @panel; border: 1px solid @line; border-radius: 18px; }
QFrame[hvRole="card"] { background: @field; border: 1px solid @line; border-radius: 9px; }
QFrame[hvRole="songCard"] { background: @panel; border: 1px solid @line; border-radius: 12px; }
QFrame[hvRole="tile"] { background: @field; border: none; border-radius: 9px; }
QFrame[hvRole="divider"] { background: @line; border: none; min-height: 1px; max-height: 1px; }
QLabel[hvRole="emptyState"] { background: @field; color: @muted; border-radius: 11px; }
QLabel[hvRole="ink"] { color: @ink; }
QLabel[hvRole="muted"] { color: @muted; }
QLabel[hvRole="mint"] { color: @mint; }
QLabel[hvRole="gold"] { color: @gold; }
QLabel[hvRole="capsule"] { background: @field; color: @mint; border-radius: 16px; padding: 8px 13px; }
QLabel[hvRole="badge"] { background: @field; border-radius: 9px; padding: 3px 7px; }
QLabel[hvRole="attention"], QLabel[hvRole="orange"] { color: @orange; }

QWidget[hvRole="captureColumn"] { background: @panel; border-radius: 14px; }
QPushButton[hvRole="fieldRow"], QPushButton[hvRole="panelRow"] { border: none; border-radius: 10px; padding: 0; text-align: left; }
QPushButton[hvRole="fieldRow"] { background: @field; }
QPushButton[hvRole="panelRow"] { background: @panel; }
QPushButton[hvRole="fieldRow"]:disabled, QPushButton[hvRole="panelRow"]:disabled { color: @faint; }
QFrame[hvRole="musicianRow"] { background: @field; border: none; border-radius: 12px; }
QFrame[hvRole="panel"] { background: @panel; border: 1px solid @line; border-radius: 12px; }
QWidget[hvRole="tableRow"] { background: transparent; border: none; border-top: 1px solid @line; }
QWidget[hvRole="tableRow"][first="true"] { border-top: none; }

#hvHeader { background: @panel; border-bottom: 1px solid @line; }
#hvSidebarColumn { background: @panel; border-right: 1px solid @line; }
#hvSidebar { background: @panel; }
#hvMainColumn { background: @background; }
#hvLoginView, #hvSpinnerView { background: @background; }
)");
    // A colour laid over the panel: what a dimmed (disabled) control shows.
    const auto faded = [](const QColor &c, float strength) {
        // Mixes each channel from the panel towards the colour: strength 0 gives the panel, 1 the
        // colour itself. With the white panel, mint's red of 0.329 at strength 0.40 becomes 1 +
        // (0.329 - 1) * 0.40 = 0.732. The result is opaque, so css() can write it without loss.
        const QColor &p = panel();
        return QColor::fromRgbF(p.redF() + (c.redF() - p.redF()) * strength, p.greenF() + (c.greenF() - p.greenF()) * strength,
                                p.blueF() + (c.blueF() - p.blueF()) * strength);
    };
    // A fixed colour of the sheet, not part of the palette functions; its hover, deep and dimmed
    // shades below are computed from it.
    const QColor danger(0xc4, 0x31, 0x4b);
    // Takes the colour by value, so the shared palette colour keeps its full alpha.
    const auto seeThrough = [](QColor c, float alpha) {
        c.setAlphaF(alpha);
        return c;
    };
    // Washes and outlines keep a real alpha, unlike the faded() shades, so whatever lies behind
    // the control shows through them.
    const QColor goldWash = seeThrough(gold(), 0.10f);
    const QColor goldWashHover = seeThrough(gold(), 0.18f);
    const QColor goldLine = seeThrough(gold(), 0.40f);
    // lighter(125) multiplies the HSV value by 1.25: mint's strongest channel, 0.471, goes to
    // about 0.589 while the hue stays.
    const QColor mintHover = mint().lighter(125);
    const QColor mintWash = seeThrough(mint(), 0.10f);
    const QColor mintWashHover = seeThrough(mint(), 0.18f);
    const QColor mintLine = seeThrough(mint(), 0.35f);
    const auto rgba = [](const QColor &c) {
        // Channels are written as 0 to 255 and the alpha as a fraction with two decimals: mintWash
        // becomes "rgba(84, 32, 120, 0.10)". An alpha finer than a hundredth is rounded away.
        return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 2);
    };
    // Longer names first, so "@mint" never eats the start of "@mintHover".
    s.replace(QStringLiteral("@mintWashHover"), rgba(mintWashHover));
    // A new @name in the sheet needs a replace of its own, placed above any shorter name it begins
    // with. Without one, the raw @name stays in the text handed to Qt.
    s.replace(QStringLiteral("@mintWash"), rgba(mintWash));
    s.replace(QStringLiteral("@mintLine"), rgba(mintLine));
    s.replace(QStringLiteral("@mintHover"), css(mintHover));
    // A fixed value, so it does not follow a change of field().
    s.replace(QStringLiteral("@fieldSoft"), css(QColor::fromRgbF(0.98f, 0.969f, 0.992f)));
    s.replace(QStringLiteral("@goldWashHover"), rgba(goldWashHover));
    s.replace(QStringLiteral("@goldWash"), rgba(goldWash));
    s.replace(QStringLiteral("@goldLine"), rgba(goldLine));
    s.replace(QStringLiteral("@goldFaded"), css(faded(gold(), 0.45f)));
    s.replace(QStringLiteral("@mintFaded"), css(faded(mint(), 0.40f)));
    // darker(130) divides the HSV value by 1.3, the opposite direction to the hover shade: 0.471
    // becomes about 0.362.
    s.replace(QStringLiteral("@mintDeep"), css(mint().darker(130)));
    s.replace(QStringLiteral("@inkFaded"), css(faded(ink(), 0.45f)));
    s.replace(QStringLiteral("@dangerHover"), css(danger.lighter(115)));
    // Darkened first and dimmed after, so a destructive button that is checked and disabled still
    // differs from one that is only disabled.
    s.replace(QStringLiteral("@dangerDeepFaded"), css(faded(danger.darker(140), 0.45f)));
    s.replace(QStringLiteral("@dangerDeep"), css(danger.darker(140)));
    s.replace(QStringLiteral("@dangerFaded"), css(faded(danger, 0.40f)));
    // Must come after its longer relatives: done first, it would turn "@dangerHover" into
    // "#c4314bHover", which is no colour.
    s.replace(QStringLiteral("@danger"), css(danger));
    // An alpha of 230 out of 255 is written as 0.90, so a little of the dimmed button shows
    // through its text.
    s.replace(QStringLiteral("@fadedText"), rgba(QColor(255, 255, 255, 230)));
    s.replace(QStringLiteral("@faint"), css(faded(muted(), 0.55f)));
    s.replace(QStringLiteral("@orange"), QStringLiteral("#f08a00"));
    s.replace(QStringLiteral("@background"), css(background()));
    s.replace(QStringLiteral("@panel"), css(panel()));
    s.replace(QStringLiteral("@field"), css(field()));
    s.replace(QStringLiteral("@line"), css(line()));
    s.replace(QStringLiteral("@mint"), css(mint()));
    s.replace(QStringLiteral("@muted"), css(muted()));
    s.replace(QStringLiteral("@gold"), css(gold()));
    s.replace(QStringLiteral("@ink"), css(ink()));
    return s;
}

} // namespace Theme

QFont textFont(TextStyle style, QFont::Weight weight)
{
    QFont f(Theme::fontFamily());
    // The same size as Body, kept for a value that matches no case.
    int px = 14;
    switch (style) {
    case TextStyle::LargeTitle: px = 28; break;
    case TextStyle::Title2: px = 19; break;
    case TextStyle::Headline:
        px = 15;
        // Normal is also the default argument, so a caller who passes it on purpose gets DemiBold
        // too. Any other weight is kept, for example Bold or Light.
        if (weight == QFont::Normal)
            weight = QFont::DemiBold;
        break;
    case TextStyle::Body: px = 14; break;
    case TextStyle::Subheadline: px = 13; break;
    case TextStyle::Caption: px = 12; break;
    case TextStyle::Caption2: px = 11; break;
    }
    // Pixels, as in the style sheet's own px lengths; a size in points would vary with the
    // screen's font resolution.
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

namespace {

// A style's standard icon, asked of the style when it is first drawn or measured.
class DeferredStandardIcon final : public QIconEngine
{
public:
    // Only notes what to ask for; the style is not touched until one of the overrides below calls
    // icon().
    DeferredStandardIcon(QStyle *style, QStyle::StandardPixmap which) : m_style(style), m_which(which) {}
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    // Like the other overrides, passes the request on to the real icon, so the first call of any
    // of them fetches it.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override { return icon().pixmap(size, mode, state); }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override { return icon().availableSizes(mode, state); }
    // Even this question fetches the icon, since only the style knows whether there is one. Code
    // that tests the icon for null early gives up the delay.
    bool isNull() override { return icon().isNull(); }
    // The copy takes the present state along: a clone made before the first ask will ask the style
    // itself, one made afterwards already holds the icon.
    QIconEngine *clone() const override { return new DeferredStandardIcon(*this); }
    QString key() const override { return QStringLiteral("hvDeferredStandardIcon"); }

private:
    const QIcon &icon()
    {
        // A flag and not a test for a null m_icon: a style that has no such icon, or is already
        // gone, would otherwise be tried again on every draw.
        if (!m_asked) {
            m_asked = true;
            if (m_style)
                m_icon = m_style->standardIcon(m_which);
        }
        return m_icon;
    }
    // The icon can outlive the style, for instance when the application's style is replaced. The
    // pointer then turns null, and an icon not fetched by that time stays empty.
    QPointer<QStyle> m_style;
    QStyle::StandardPixmap m_which;
    bool m_asked = false;
    QIcon m_icon;
};

// Fusion, except that a menu bar's overflow button gets its icon when the button is first drawn:
// Qt asks for it when it makes a menu bar and decodes three images for it then, for a button the
// window's one menu bar shows only when it is narrower than its menus.
class ThemeStyle final : public QProxyStyle
{
public:
    // QProxyStyle takes ownership of the style it is given, so the caller must not delete it.
    explicit ThemeStyle(QStyle *fusion) : QProxyStyle(fusion) {}
    QIcon standardIcon(StandardPixmap which, const QStyleOption *option, const QWidget *widget) const override
    {
        // The engine gets the base style and not this one, which would answer the delayed ask with
        // yet another deferred icon. A call with an option goes straight through, because the
        // option may no longer exist when the icon is drawn. The widget is not passed on to the
        // delayed ask.
        if (which == SP_ToolBarHorizontalExtensionButton && !option)
            return QIcon(new DeferredStandardIcon(baseStyle(), which));
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

} // namespace

void applyTheme(QApplication &app)
{
    // create returns null if the style is not available; the application then keeps the style it
    // has, and the rest of the theme still applies. setStyle takes ownership and may reset the
    // palette, so it comes before setPalette.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(new ThemeStyle(fusion));
    // The default for widgets that are given no font of their own by textFont.
    app.setFont(textFont(TextStyle::Body));

    // Repeats the main colours for whatever is painted from the palette and not from a style sheet
    // rule, such as placeholder text. setColor without a group sets the active, inactive and
    // disabled groups alike, so the dimmed look of disabled controls comes from the sheet's
    // :disabled rules.
    QPalette p;
    p.setColor(QPalette::Window, Theme::background());
    p.setColor(QPalette::WindowText, Theme::ink());
    p.setColor(QPalette::Base, Theme::panel());
    p.setColor(QPalette::AlternateBase, Theme::field());
    p.setColor(QPalette::Text, Theme::ink());
    p.setColor(QPalette::Button, Theme::panel());
    p.setColor(QPalette::ButtonText, Theme::ink());
    p.setColor(QPalette::Highlight, Theme::mint());
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, Theme::muted());
    p.setColor(QPalette::Link, Theme::mint());
    p.setColor(QPalette::ToolTipBase, Theme::panel());
    p.setColor(QPalette::ToolTipText, Theme::ink());
    app.setPalette(p);
    app.setStyleSheet(Theme::styleSheet());
    installWheelGuard(app);
}

namespace {

// A widget not yet polished takes its style from its properties when it is first polished (before it
// is first shown or measured): polishing it now would do the style sheet's matching twice.
void repolish(QWidget *widget)
{
    if (!widget->testAttribute(Qt::WA_WState_Polished))
        return;
    // Property selectors such as [hvRole="gold"] are matched when a widget is polished, so
    // changing the property alone would leave the old look on screen. unpolish first lets the
    // style drop what it set up for the old rules.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace

void setRole(QWidget *widget, const char *role)
{
    // The text must equal a role in the style sheet exactly. An unknown one raises no error: the
    // widget just falls back to the rules for its class. Unlike setStyleFlag, this polishes again
    // even when the role is unchanged.
    widget->setProperty("hvRole", QString::fromLatin1(role));
    repolish(widget);
}

void setStyleFlag(QWidget *widget, const char *name, bool value)
{
    // An unset property also reads as false, so isValid tells "never set" from "set to false". A
    // first call with false therefore still stores the property, and a repeated one returns here
    // without the cost of polishing.
    if (widget->property(name).toBool() == value && widget->property(name).isValid())
        return;
    // Selectors see the bool as text: true matches a rule such as [selected="true"] or
    // [first="true"].
    widget->setProperty(name, value);
    repolish(widget);
}

} // namespace hv
