#pragma once

#include <QList>
#include <QRect>
#include <QString>

class QFontMetrics;
class QPainter;

namespace hv {

// A row of buttons that a delegate paints into a cell and hit-tests itself, so a list of thousands of
// rows needs no widget per row.
struct StripButton
{
    QString label;
    bool enabled = true;
};

namespace ButtonStrip {

// The buttons' places, left to right from the cell's left edge (or ending at its right edge),
// vertically centred, gap apart.
QList<QRect> layout(const QRect &cell, const QList<StripButton> &buttons, const QFontMetrics &metrics, int gap = 4,
                    bool alignRight = false);
// Paints them in the tinted button look (muted when disabled).
void paint(QPainter *painter, const QList<StripButton> &buttons, const QList<QRect> &rects);
// The index of the enabled button under the point, or -1.
int hit(const QList<StripButton> &buttons, const QList<QRect> &rects, const QPoint &point);

} // namespace ButtonStrip

} // namespace hv
