#include "ui/creation/ButtonStrip.h"
#include "ui/shell/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace hv::ButtonStrip {

QList<QRect> layout(const QRect &cell, const QList<StripButton> &buttons, const QFontMetrics &metrics, int gap,
                    bool alignRight)
{
    QList<QRect> out;
    const int height = metrics.height() + 10;
    int x = cell.left() + 4;
    for (const StripButton &b : buttons) {
        const int width = metrics.horizontalAdvance(b.label) + 18;
        out.append(QRect(x, cell.center().y() - height / 2, width, height));
        x += width + gap;
    }
    if (alignRight && !out.isEmpty()) {
        const int shift = cell.right() - 4 - out.last().right();
        for (QRect &r : out)
            r.translate(shift, 0);
    }
    return out;
}

void paint(QPainter *painter, const QList<StripButton> &buttons, const QList<QRect> &rects)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < buttons.size(); ++i) {
        const QRectF r = QRectF(rects[i]).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor fill = Theme::mint();
        fill.setAlphaF(buttons[i].enabled ? 0.10 : 0.04);
        QColor edge = Theme::mint();
        edge.setAlphaF(buttons[i].enabled ? 0.35 : 0.15);
        QPainterPath path;
        path.addRoundedRect(r, 7, 7);
        painter->fillPath(path, fill);
        painter->setPen(edge);
        painter->drawPath(path);
        painter->setPen(buttons[i].enabled ? Theme::mint() : Theme::muted());
        painter->drawText(rects[i], Qt::AlignCenter, buttons[i].label);
    }
    painter->restore();
}

int hit(const QList<StripButton> &buttons, const QList<QRect> &rects, const QPoint &point)
{
    for (int i = 0; i < rects.size(); ++i) {
        if (rects[i].contains(point))
            return buttons[i].enabled ? i : -1;
    }
    return -1;
}

} // namespace hv::ButtonStrip
