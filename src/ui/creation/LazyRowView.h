#pragma once

#include <QListView>
#include <QPersistentModelIndex>
#include <functional>

namespace hv {

// A list whose rows are widgets, made only for the rows on screen: scrolled-away rows lose theirs,
// and a row whose data changes as a whole gets a new one. Rows not on screen take an estimated height.
class LazyRowView : public QListView
{
    Q_OBJECT
public:
    using Factory = std::function<QWidget *(const QModelIndex &)>;
    using Estimate = std::function<int(const QModelIndex &)>;

    LazyRowView(Factory factory, Estimate estimate, QWidget *parent = nullptr);

    // The row's widget, or null while the row is off screen.
    QWidget *rowWidget(int row) const;
    int liveRowCount() const;
    // The row's widget changed its size (a group opened or closed).
    void rowResized(QWidget *row);
    // Every live row is made again (state they show changed outside the model).
    void remakeRows();
    // Lays the rows out as a grid of as many columns of at least this width as fit, sharing the width.
    void setColumnWidth(int minimum);
    // The width of one item: the viewport's, or one column's share of it.
    int itemWidth() const;

protected:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void scheduleSync();
    void sync();
    void drop(const QModelIndex &index);

    Factory m_factory;
    QList<QPersistentModelIndex> m_live; // the rows that have widgets
    int m_columnWidth = 0;
    bool m_placing = false;
    bool m_syncPending = false;
};

} // namespace hv
