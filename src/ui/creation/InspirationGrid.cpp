/*
 * Paints themes as cards in two columns and passes a click on a card to the app as a toggle. The
 * grid derives one cell size from its viewport and the delegate's card height, and the delegate
 * returns that size as its hint. The selected and used states are read from the model's roles
 * while painting, so the click handler changes nothing in the view itself.
 */
#include "ui/creation/InspirationGrid.h"
#include "app/AppModel.h"
#include "ui/models/InspirationListModel.h"
#include "ui/shell/SymbolIcon.h"
#include "ui/shell/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace hv {

namespace {
constexpr int gap = 4; // half the space between cards
constexpr int padding = 12;
constexpr int mark = 18;
} // namespace

// The height is the same for every theme, so one grid cell fits them all: 36 px of fixed space (24
// padding, 4 under the title, 8 outer gap) plus a title line and two caption lines. paint() uses
// the same fonts and distances; change both together.
int InspirationCardDelegate::cardHeight()
{
    return padding * 2 + QFontMetrics(textFont(TextStyle::Subheadline, QFont::DemiBold)).height() + 4 +
           QFontMetrics(textFont(TextStyle::Caption)).lineSpacing() * 2 + 2 * gap;
}

QString InspirationCardDelegate::titleLine(const QString &title, bool used)
{
    return used ? title + QStringLiteral(" · 已使用") : title;
}

QSize InspirationCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // A grid's cell, so that two cards share a row.
    if (const auto *view = qobject_cast<const QListView *>(parent()); view && view->gridSize().isValid())
        return view->gridSize();
    return {std::max(1, option.rect.width()), cardHeight()};
}

void InspirationCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool selected = index.data(InspirationListModel::SelectedRole).toBool();
    const bool used = index.data(InspirationListModel::UsedRole).toBool();
    const QRect card = option.rect.adjusted(gap, gap, -gap, -gap);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset puts the 1 px outline on whole pixels; without it antialiasing would
    // spread the line over two.
    path.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter->fillPath(path, Theme::field());
    painter->setPen(QPen(selected ? Theme::mint() : Theme::line(), 1));
    painter->drawPath(path);

    const QPoint markAt(card.left() + padding, card.top() + padding);
    painter->drawPixmap(markAt, selected ? symbolPixmap(QStringLiteral("checkmark.circle.fill"), Theme::mint(), mark,
                                                        painter->device()->devicePixelRatioF())
                                         : symbolPixmap(QStringLiteral("circle"), Theme::muted(), mark,
                                                        painter->device()->devicePixelRatioF()));

    const int left = markAt.x() + mark + 8;
    // right() is the last pixel inside the card, so a card 300 px wide leaves 299 - 12 - 38 = 249
    // px for text.
    const int width = card.right() - padding - left;
    const QFont titleFont = textFont(TextStyle::Subheadline, QFont::DemiBold);
    const QFontMetrics titleMetrics(titleFont);
    painter->setFont(titleFont);
    painter->setPen(used ? Theme::muted() : Theme::ink());
    const QRect titleRect(left, card.top() + padding, width, titleMetrics.height());
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(titleLine(index.data().toString(), used), Qt::ElideRight, width));

    // At most two lines of direction, the second elided.
    const QFont captionFont = textFont(TextStyle::Caption);
    const QFontMetrics caption(captionFont);
    painter->setFont(captionFont);
    painter->setPen(Theme::muted());
    QString rest = index.data(InspirationListModel::DirectionRole).toString().simplified();
    int y = titleRect.bottom() + 1 + 4;
    for (int line = 0; line < 2 && !rest.isEmpty(); ++line) {
        int fit = 0;
        while (fit < rest.size() && caption.horizontalAdvance(rest.left(fit + 1)) <= width)
            ++fit;
        // Lines break between characters, not words. One character is taken even when none fits,
        // so the loop always moves on.
        QString text = rest.left(std::max(fit, 1));
        rest = rest.mid(text.size());
        // The second line gets the remainder back before eliding: of 50 characters at 20 a line,
        // it elides the last 30.
        if (line == 1 && !rest.isEmpty())
            text = caption.elidedText(text + rest, Qt::ElideRight, width);
        painter->drawText(QRect(left, y, width, caption.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, text);
        y += caption.lineSpacing();
    }
    painter->restore();
}

InspirationGrid::InspirationGrid(AppModel &app, InspirationListModel *themes, QWidget *parent) : QListView(parent)
{
    setModel(themes);
    // The view must be the delegate's parent: sizeHint() finds the grid size through it.
    setItemDelegate(new InspirationCardDelegate(this));
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    connect(this, &QListView::clicked, &app, [&app, themes](const QModelIndex &index) {
        if (index.isValid() && index.row() < themes->rowCount())
            app.toggleInspiration(themes->item(index.row()));
    });
    updateGrid();
}

void InspirationGrid::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    updateGrid();
}

bool InspirationGrid::viewportEvent(QEvent *event)
{
    // The viewport narrows without the view resizing when the scroll bar comes.
    if (event->type() == QEvent::Resize)
        updateGrid();
    return QListView::viewportEvent(event);
}

void InspirationGrid::updateGrid()
{
    // Two equal columns over the whole width.
    // The list lays out within the viewport's largest width less a scroll bar's extent.
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    // Leaving out the scroll bar's extent even while it is hidden keeps the column width steady
    // when the bar comes or goes.
    const int width = std::min(viewport()->width(), maximumViewportSize().width() - extent);
    // Two cells stay narrower than the width, or the second card would wrap: 800 gives 399 each,
    // 801 gives 400.
    const QSize cell(std::max(1, (width - 1) / 2), InspirationCardDelegate::cardHeight());
    // Setting the size starts a new layout, which can resize the viewport and lead back here; an
    // unchanged size ends that round.
    if (gridSize() != cell)
        setGridSize(cell);
}

} // namespace hv
