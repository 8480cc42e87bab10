/*
 * Builds the small widgets and strings that the pages and the frame share: panels, labels,
 * headings, dates and the buttons of a destructive alert. Fonts, margins and size policies are set
 * here, while setRole hands each styled widget a role name. Two helpers put work off to the event
 * loop, so a handler can change or drop the very widget whose signal is still being delivered.
 */
#include "ui/shell/ViewPieces.h"
#include "base/UserLocale.h"
#include "ui/shell/Application.h"
#include "ui/shell/SymbolIcon.h"
#include "ui/shell/Theme.h"

#include <QLabel>
#include <QDateTime>
#include <QLocale>
#include <QMessageBox>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace hv {

// Creating the layout on this frame installs it, so widgets added through content() become
// children of the panel.
Surface::Surface(QWidget *parent) : QFrame(parent), m_content(new QVBoxLayout(this))
{
    setRole(this, "surface");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_content->setContentsMargins(21, 21, 21, 21); // plus the 1 px border: 22 from the outline
    m_content->setSpacing(14);
}

// The part of darkInput that needs the theme; kept out of the template, it spares the header that
// include.
void applyDarkInput(QWidget *input)
{
    setRole(input, "darkInput");
}

QLabel *plainLabel(const QString &text, const QFont &font, const char *role)
{
    auto *label = new QLabel(text);
    // QLabel would otherwise guess the format and render text that looks like HTML as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setRole(label, role);
    return label;
}

QString shortDateTime(const QDateTime &date)
{
    const QLocale locale = userLocale();
    // Converted once, so the date and the time below belong to the same local moment.
    const QDateTime local = date.toLocalTime();
    return locale.toString(local.date(), QLocale::ShortFormat) + u' ' + locale.toString(local.time(), QLocale::ShortFormat);
}

QString abbreviatedDateTime(const QDateTime &date)
{
    const QLocale locale = userLocale();
    const QDateTime local = date.toLocalTime();
    // The locale's long date without the weekday, its month names shortened.
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Drops the weekday and the separator on either side of it: "dddd, MMMM d, yyyy" becomes "MMMM
    // d, yyyy", and "d MMMM yyyy, dddd" becomes "d MMMM yyyy". A single "d" stays, since four in a
    // row are needed.
    format.remove(QRegularExpression(QStringLiteral("d{4}[,.]?\\s*|[,\\s]*d{4}")));
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return locale.toString(local.date(), format.trimmed()) + u' ' + locale.toString(local.time(), QLocale::ShortFormat);
}

AlertChoice addDestructiveChoice(QMessageBox *box, const QString &cancelText, const QString &confirmText)
{
    QPushButton *cancel = box->addButton(cancelText, QMessageBox::RejectRole);
    QPushButton *confirm = box->addButton(confirmText, QMessageBox::DestructiveRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    confirm->setObjectName(QStringLiteral("confirm"));
    setRole(confirm, "destructive");
    // Without this, Return would press the confirm button once Tab had moved the focus to it; now
    // it goes to the default button.
    confirm->setAutoDefault(false);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    cancel->setFocus();
    return {cancel, confirm};
}

void afterThisEvent(QObject *context, std::function<void()> change)
{
    // Queued even on the same thread, so this returns before the change runs; a pending call is
    // dropped if context is destroyed first.
    QMetaObject::invokeMethod(context, std::move(change), Qt::QueuedConnection);
}

void discardLater(QWidget *widget)
{
    // Hidden first, since a widget without a parent is a window of its own. Losing the parent also
    // takes it out of its layout.
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

QFont eyebrowFont()
{
    QFont f(Theme::fontFamily());
    f.setPixelSize(11);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    return f;
}

QWidget *emptyState(const QString &message)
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

QWidget *sectionTitle(const QString &eyebrow, const QString &title)
{
    auto *block = new QWidget;
    // A heading never grows; given more height anyway, its two lines stay together at the top.
    block->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *l = new QVBoxLayout(block);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(5);
    l->addWidget(plainLabel(eyebrow, eyebrowFont(), "mint"));
    l->addWidget(plainLabel(title, textFont(TextStyle::Title2, QFont::DemiBold), "ink"));
    // Takes up any extra height, so the two labels keep their 5 px distance.
    l->addStretch(1);
    return block;
}

HalvoraSettingsLink::HalvoraSettingsLink(const QString &text, QWidget *parent) : QPushButton(text, parent)
{
    connect(this, &QPushButton::clicked, this, [] {
        // Looked up at the time of the click; when there is no current application the click does
        // nothing.
        if (HalvoraPelloApp *app = HalvoraPelloApp::current())
            app->showSettings();
    });
}

} // namespace hv
