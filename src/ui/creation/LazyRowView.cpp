#include "ui/creation/LazyRowView.h"

#include <QEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWheelEvent>

namespace hv {

namespace {

// The page frame a header makes the view keep: the shell's inset and widest page.
constexpr int kPageInset = 24;
constexpr int kPageMaxWidth = 1500;

// Sizes rows by their widget when they have one, else by the estimate; paints nothing itself.
class RowDelegate : public QStyledItemDelegate
{
public:
    explicit RowDelegate(LazyRowView *view) : QStyledItemDelegate(view), m_view(view) {}
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        Q_UNUSED(option);
        const int width = m_view->itemWidth();
        QWidget *w = m_view->liveWidget(index);
        const int height = w ? w->sizeHint().height() : m_view->estimatedHeight(index);
        m_view->noteHeight(index.row(), height);
        return {width, height};
    }
    void paint(QPainter *, const QStyleOptionViewItem &, const QModelIndex &) const override {}
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        editor->setGeometry(option.rect);
    }

private:
    LazyRowView *m_view;
};

} // namespace

LazyRowView::LazyRowView(Factory factory, Estimate estimate, QWidget *parent)
    : QListView(parent), m_factory(std::move(factory)), m_estimate(std::move(estimate))
{
    setItemDelegate(new RowDelegate(this));
    setUniformItemSizes(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setResizeMode(QListView::Adjust);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
}

QWidget *LazyRowView::rowWidget(int row) const
{
    return model() ? indexWidget(model()->index(row, modelColumn())) : nullptr;
}

int LazyRowView::liveRowCount() const
{
    int n = 0;
    for (int row = 0; model() && row < model()->rowCount(); ++row)
        n += rowWidget(row) ? 1 : 0;
    return n;
}

void LazyRowView::setUpdate(Update update)
{
    m_update = std::move(update);
}

void LazyRowView::noteHeight(int row, int height)
{
    if (m_inLayout && row >= 0 && row < m_heights.size())
        m_heights[row] = height;
}

void LazyRowView::setColumnWidth(int minimum)
{
    m_columnWidth = minimum;
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    scheduleDelayedItemsLayout();
}

void LazyRowView::doItemsLayout()
{
    // The rows of a first screen are made before the layout that sizes them, not after it, which
    // would lay every row out once more. Made while a layout is pending, they don't each ask for
    // one; running the pending one comes back here with the rows made.
    if (makeFirstRows()) {
        executeDelayedItemsLayout();
        return;
    }
    // A layout asks every row for its size: the width and the rows with widgets are the same for
    // all of them, and looking a widget up by index costs more than the estimate.
    m_layoutWidth = itemWidth();
    m_liveRows.clear();
    for (const QPersistentModelIndex &index : std::as_const(m_live))
        if (index.isValid())
            m_liveRows.insert(index.row());
    m_heights.fill(-1, model() ? model()->rowCount(rootIndex()) : 0);
    m_inLayout = true;
    QListView::doItemsLayout();
    m_inLayout = false;
}

bool LazyRowView::makeFirstRows()
{
    // Only a list at its top: opening, filled again, or its rows changed under the first screen (a
    // filter change brings other records to the top, whose rows would otherwise be made after the
    // layout and lay every row out again).
    if (!model() || flow() != QListView::TopToBottom || verticalScrollBar()->value() != 0)
        return false;
    // Rows until one passes the bottom; one too many is dropped again once the rows are placed.
    const int rows = model()->rowCount(rootIndex());
    bool made = false;
    int y = rowsTop();
    for (int row = 0; row < rows && y < viewport()->height(); ++row) {
        if (isRowHidden(row))
            continue;
        const QModelIndex index = model()->index(row, modelColumn(), rootIndex());
        QWidget *w = indexWidget(index);
        if (!w) {
            if (!made)
                scheduleDelayedItemsLayout();
            made = true;
            w = makeRow(index);
        }
        y += w->sizeHint().height() + 2 * spacing();
    }
    return made;
}

QWidget *LazyRowView::liveWidget(const QModelIndex &index) const
{
    if (m_inLayout && !m_liveRows.contains(index.row()))
        return nullptr;
    return indexWidget(index);
}

int LazyRowView::itemWidth() const
{
    if (m_inLayout)
        return m_layoutWidth;
    if (m_columnWidth <= 0)
        return std::max(1, viewport()->width() - 2 * spacing());
    // The list puts a column every width + 2 × spacing from one spacing in, and starts a new line
    // once the next would reach the edge of its layout width.
    const int room = layoutWidth() - spacing() - 1;
    const int step = m_columnWidth + 2 * spacing();
    const int columns = std::max(1, room / step);
    return std::max(1, room / columns - 2 * spacing());
}

int LazyRowView::layoutWidth() const
{
    // Rows side by side keep room for an as-needed scroll bar whether it shows or not.
    int width = maximumViewportSize().width();
    const QScrollBar *bar = verticalScrollBar();
    const bool asNeeded = verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded
                       || (m_pageBar && verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff);
    if (asNeeded && (flow() == QListView::LeftToRight || bar->isVisible()) && bar->parentWidget()
        && !bar->parentWidget()->isHidden())
        width -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
    return width;
}

void LazyRowView::remakeRows()
{
    // Only the rows made so far: the rest have nothing to remake.
    for (const QPersistentModelIndex &index : std::as_const(m_live))
        if (index.isValid())
            drop(index);
    scheduleSync();
}

void LazyRowView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // Only a change of the whole row remakes it; a change of named roles alone (what plays now, a
    // job shown again in its card) is followed by the row widgets themselves, which repaint what
    // changed in them, and a new height reaches the view by its row filter. Such a change skips the list's
    // own handling, which lays out every row again for any change and repaints the whole row
    // under its widget; the delegate paints nothing.
    if (!roles.isEmpty() && !roles.contains(Qt::DisplayRole))
        return;
    if (m_update && !m_placing) {
        // Shown in place: no new widget, so no layout of every row. A row on screen whose height
        // moves asks for one itself (eventFilter); a row off screen, when its estimate moved.
        bool remade = false, moved = false;
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
            const QModelIndex index = model()->index(row, modelColumn(), rootIndex());
            if (QWidget *w = indexWidget(index)) {
                if (!m_update(w, index)) {
                    drop(index);
                    remade = true;
                }
            } else if (!moved && m_heights.value(row, -1) != m_estimate(index)) {
                moved = true;
                scheduleDelayedItemsLayout();
            }
        }
        if (remade)
            scheduleSync();
        return;
    }
    QListView::dataChanged(topLeft, bottomRight, roles);
    if (m_placing)
        return;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
        drop(model()->index(row, modelColumn()));
    scheduleSync();
}

void LazyRowView::setHeaderWidget(QWidget *header)
{
    if (m_header == header)
        return;
    if (m_header) {
        m_header->removeEventFilter(this);
        m_header->hide();
        m_header->deleteLater();
    }
    m_header = header;
    m_headerHeight = 0;
    if (header) {
        // An as-needed bar is shown or hidden by the page as a whole from here on (updateGeometries).
        m_pageBar = m_pageBar || verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded;
        header->setParent(viewport());
        header->installEventFilter(this);
        header->show();
        // The scroll bar coming or going changes the width to centre in.
        verticalScrollBar()->installEventFilter(this);
    } else {
        setViewportMargins(0, 0, 0, 0);
    }
    placeFrame();
    headerChanged();
}

QWidget *LazyRowView::headerWidget() const
{
    return m_header;
}

int LazyRowView::rowsTop() const
{
    return m_header ? kPageInset + m_headerHeight : 0;
}

int LazyRowView::verticalOffset() const
{
    // Contents coordinates stay the rows' own; the header and the top inset lie above row 0. The
    // list maps every row through this offset (its rectangles, hit tests and editors alike).
    return QListView::verticalOffset() - rowsTop();
}

void LazyRowView::placeFrame()
{
    if (!m_header)
        return;
    // The width between the view's frame and its scroll bar, centred as the shell centres a page.
    // New margins may show or hide the scroll bar, which changes that width once more.
    for (int pass = 0; pass < 3; ++pass) {
        const QMargins margins = viewportMargins();
        const int available = viewport()->width() + margins.left() + margins.right();
        const int page = std::min(available, kPageMaxWidth);
        const int left = (available - page) / 2 + kPageInset;
        const int right = available - page - (available - page) / 2 + kPageInset;
        if (margins.left() == left && margins.right() == right)
            return;
        setViewportMargins(left, 0, right, 0);
    }
}

void LazyRowView::headerChanged()
{
    if (!m_header)
        return;
    const int width = viewport()->width();
    const int height = m_header->hasHeightForWidth() ? m_header->heightForWidth(width) : m_header->sizeHint().height();
    const int wanted = std::max({height, m_header->minimumHeight(), 0});
    if (wanted != m_headerHeight) {
        m_headerHeight = wanted;
        updateGeometries();
        viewport()->update();
    } else {
        m_header->setGeometry(0, kPageInset - verticalScrollBar()->value(), width, m_headerHeight);
    }
}

void LazyRowView::updateGeometries()
{
    if (!m_header) {
        QListView::updateGeometries();
        scheduleSync();
        return;
    }
    // The list sets the range for its rows alone; the header and both insets lengthen it. The value
    // the list would clamp to its shorter range is put back.
    // Signals are held meanwhile, so the bar reports only the change from before to after.
    // The list shows an as-needed bar for its rows alone, and showing or hiding it resizes the
    // viewport, which lays out again: when the rows fit and the page does not, the bar would come and
    // go for ever. The page decides instead; its height does not depend on the bar.
    const int rows = model() && model()->rowCount(rootIndex()) > 0 ? contentsSize().height() : 0;
    if (m_pageBar) {
        const auto policy = rowsTop() + rows + kPageInset > viewport()->height() ? Qt::ScrollBarAlwaysOn
                                                                                 : Qt::ScrollBarAlwaysOff;
        if (verticalScrollBarPolicy() != policy)
            setVerticalScrollBarPolicy(policy);
    }
    QScrollBar *bar = verticalScrollBar();
    const int value = bar->value(), minimum = bar->minimum(), maximum = bar->maximum();
    {
        const QSignalBlocker blocker(bar);
        QListView::updateGeometries();
        bar->setRange(minimum, maximum);
        bar->setValue(value);
    }
    bar->setRange(0, std::max(0, rowsTop() + rows + kPageInset - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setValue(value);
    // The list placed the row widgets while its shorter range held the bar lower down: place them
    // again at the value put back, or rows scrolled down to stay where the top of the page was.
    updateEditorGeometries();
    m_header->setGeometry(0, kPageInset - bar->value(), viewport()->width(), m_headerHeight);
    scheduleSync();
}

void LazyRowView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    scheduleSync();
}

void LazyRowView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    placeFrame();
    headerChanged();
    scheduleSync();
}

bool LazyRowView::event(QEvent *event)
{
    // The page frame's side margins are the view's own area, not the viewport's: a wheel there
    // still scrolls the page.
    if (m_header && event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent *>(event));
        return event->isAccepted();
    }
    return QListView::event(event);
}

bool LazyRowView::viewportEvent(QEvent *event)
{
    // A header without a layout of its own asks its parent, the viewport, to lay it out again.
    if (event->type() == QEvent::LayoutRequest)
        headerChanged();
    return QListView::viewportEvent(event);
}

bool LazyRowView::eventFilter(QObject *watched, QEvent *event)
{
    // A row whose contents change its height (a group opened, its controls shown only afterwards)
    // gets a new place, whether or not its owner said so.
    if (event->type() == QEvent::LayoutRequest && watched != m_header && watched->parent() == viewport()) {
        auto *row = static_cast<QWidget *>(watched);
        if (row->isVisible() && row->sizeHint().height() != row->height())
            scheduleDelayedItemsLayout();
    }
    if (watched == m_header && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, &LazyRowView::headerChanged);
    if (m_header && watched == verticalScrollBar() && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        QTimer::singleShot(0, this, [this] {
            placeFrame();
            headerChanged();
        });
    return QListView::eventFilter(watched, event);
}

void LazyRowView::scheduleSync()
{
    if (m_syncPending)
        return;
    m_syncPending = true;
    QTimer::singleShot(0, this, [this] {
        m_syncPending = false;
        sync();
    });
}

void LazyRowView::drop(const QModelIndex &index)
{
    if (QWidget *w = indexWidget(index)) {
        m_placing = true;
        setIndexWidget(index, nullptr);
        m_placing = false;
        w->hide();
    }
}

void LazyRowView::sync()
{
    if (!model())
        return;
    const QRect area = viewport()->rect();
    // Rows that left the screen lose their widgets; only the rows made so far are looked at.
    for (auto it = m_live.begin(); it != m_live.end();) {
        const QPersistentModelIndex index = *it;
        if (index.isValid() && indexWidget(index) && visualRect(index).intersects(area)) {
            ++it;
            continue;
        }
        if (index.isValid())
            drop(index);
        it = m_live.erase(it);
    }
    // Rows on screen get theirs: from the first row at the top, until the rows pass the bottom.
    const int rows = model()->rowCount();
    int from = 0;
    for (int y = area.top(); y <= area.top() + 2 * spacing() + 2; ++y) {
        const QModelIndex top = indexAt(QPoint(area.left() + spacing() + 1, y));
        if (top.isValid()) {
            from = top.row();
            break;
        }
    }
    // The rows are found first and made after: a new row widget asks for a layout of every row,
    // which the next position read would run at once, once per row made.
    QList<QPersistentModelIndex> wanted;
    for (int row = from; row < rows; ++row) {
        const QModelIndex index = model()->index(row, modelColumn());
        const QRect rect = visualRect(index);
        if (!rect.isValid())
            continue;
        if (rect.top() > area.bottom())
            break;
        if (rect.intersects(area) && !indexWidget(index))
            wanted.append(QPersistentModelIndex(index));
    }
    for (const QPersistentModelIndex &index : std::as_const(wanted)) {
        if (!index.isValid())
            continue;
        makeRow(index);
    }
}

QWidget *LazyRowView::makeRow(const QModelIndex &index)
{
    QWidget *row = m_factory(index);
    row->installEventFilter(this);
    m_placing = true;
    setIndexWidget(index, row);
    m_placing = false;
    // A row dropped since the last pass over the made rows may still be listed.
    if (const QPersistentModelIndex made(index); !m_live.contains(made))
        m_live.append(made);
    return row;
}

} // namespace hv
