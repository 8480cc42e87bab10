#pragma once

#include <QListView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <functional>

namespace hv {

// A list whose rows are widgets, made only for the rows on screen: scrolled-away rows lose theirs,
// and a row whose data changes as a whole gets a new one, unless the view has an update that shows
// the change in the row's widget. Rows not on screen take an estimated height; a row widget that
// grows or shrinks is given its new height without being told.
class LazyRowView : public QListView
{
    Q_OBJECT
public:
    using Factory = std::function<QWidget *(const QModelIndex &)>;
    using Estimate = std::function<int(const QModelIndex &)>;
    // Shows the row's changed data in its widget; false when the widget cannot, and a new one is made.
    using Update = std::function<bool(QWidget *, const QModelIndex &)>;

    LazyRowView(Factory factory, Estimate estimate, QWidget *parent = nullptr);

    // The row's widget, or null while the row is off screen.
    QWidget *rowWidget(int row) const;
    int liveRowCount() const;
    // Rows whose whole data changes are shown again in their widgets.
    void setUpdate(Update update);
    // Every live row is made again (state they show changed outside the model).
    void remakeRows();
    // Lays the rows out as a grid of as many columns of at least this width as fit, sharing the width.
    void setColumnWidth(int minimum);
    // The width of one item: the viewport's, or one column's share of it.
    int itemWidth() const;
    // The row's widget, as the rows' sizes are asked for.
    QWidget *liveWidget(const QModelIndex &index) const;
    // The height a row is given, as the rows are laid out.
    void noteHeight(int row, int height);
    // The height a row without a widget is given.
    int estimatedHeight(const QModelIndex &index) const { return m_estimate(index); }
    void doItemsLayout() override;

    // Makes the view a whole page that scrolls as one: the header (the page's cards) lies above the
    // first row and scrolls away with the rows, at the height it asks for at the view's width. Header
    // and rows keep the page frame: inset 24 on every side, at most 1500 wide with the inset, centred;
    // the scroll bar stays at the view's edge. The view owns the header. A page built this way takes
    // PageArea::OneView, so the shell adds no inset of its own.
    void setHeaderWidget(QWidget *header);
    QWidget *headerWidget() const;

protected:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void updateGeometries() override;
    int verticalOffset() const override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int rowsTop() const;
    void placeFrame();
    void headerChanged();
    // The width the list lays its items out in.
    int layoutWidth() const;
    bool makeFirstRows();
    QWidget *makeRow(const QModelIndex &index);
    void scheduleSync();
    void sync();
    void drop(const QModelIndex &index);

    Factory m_factory;
    Estimate m_estimate;
    Update m_update;
    QList<int> m_heights; // each row's height in the last layout
    QList<QPersistentModelIndex> m_live; // the rows that have widgets
    int m_columnWidth = 0;
    QPointer<QWidget> m_header;
    int m_headerHeight = 0;
    QSet<int> m_liveRows; // during a layout: the rows of m_live
    int m_layoutWidth = 0;
    bool m_inLayout = false;
    bool m_placing = false;
    bool m_syncPending = false;
    bool m_pageBar = false; // the header's page shows its bar as needed, by the page's height
};

} // namespace hv
