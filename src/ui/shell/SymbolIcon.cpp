/*
 * Draws small line icons from code, looked up by name in a table of painting functions. All
 * drawings use a 24 by 24 unit square; paintSymbol scales the painter to the wanted size, sets up
 * the pen and runs the drawing. symbolPixmap renders that onto a transparent pixmap, and
 * symbolIcon combines two such pixmaps for normal and high-density screens.
 */
#include "ui/shell/SymbolIcon.h"

#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <functional>

namespace hv {

namespace {

using Draw = std::function<void(QPainter &, const QPen &, const QColor &)>;

// Draws a tilted filled head centred on head, a stem from its right side up to the height stemTop
// and, if asked, a curved flag. The y axis points down, so stemTop must be smaller than the head's
// y.
void note(QPainter &p, const QColor &c, QPointF head, qreal stemTop, bool flag)
{
    p.save();
    p.setBrush(c);
    p.translate(head);
    // The rotation applies to the head only; the restore below also brings back the earlier brush
    // before the stem is drawn.
    p.rotate(-20);
    p.drawEllipse(QPointF(0, 0), 3.2, 2.4);
    p.restore();
    const QPointF stemBase(head.x() + 2.9, head.y() - 0.6);
    p.drawLine(stemBase, QPointF(stemBase.x(), stemTop));
    if (flag) {
        QPainterPath f(QPointF(stemBase.x(), stemTop));
        f.cubicTo(stemBase.x() + 1.5, stemTop + 3, stemBase.x() + 5, stemTop + 3.5, stemBase.x() + 4.5, stemTop + 8);
        p.setBrush(Qt::NoBrush);
        p.drawPath(f);
    }
}

// The map is built on first use and shared afterwards. Each function gets the painter already
// scaled, with the pen set and no brush, and may change them freely because paintSymbol restores
// the painter.
const QMap<QString, Draw> &drawings()
{
    static const QMap<QString, Draw> table{
        {QStringLiteral("square.stack.3d.up.fill"), [](QPainter &p, const QPen &, const QColor &c) {
             // Draws one flat diamond centred at height y. The calls run from the lowest to the
             // topmost, so the filled layer covers the outlines it overlaps.
             const auto layer = [&](qreal y, bool fill) {
                 QPolygonF r{{12, y - 4.5}, {20.5, y}, {12, y + 4.5}, {3.5, y}};
                 p.setBrush(fill ? QBrush(c) : QBrush(Qt::NoBrush));
                 p.drawPolygon(r);
             };
             layer(16.5, false);
             layer(12.5, false);
             layer(8.0, true);
         }},
        {QStringLiteral("clock.arrow.circlepath"), [](QPainter &p, const QPen &, const QColor &) {
             // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock.
             // Starting at 110 and sweeping 290 degrees ends at 40, which leaves a gap of 70
             // degrees at the top.
             p.drawArc(QRectF(3.5, 3.5, 17, 17), 110 * 16, 290 * 16);
             p.drawPolyline(QPolygonF{{5.2, 4.6}, {6.2, 8.6}, {10.2, 7.6}});
             p.drawPolyline(QPolygonF{{12, 7.5}, {12, 12}, {15.2, 14}});
         }},
        {QStringLiteral("music.note.list"), [](QPainter &p, const QPen &, const QColor &c) {
             p.drawLine(QPointF(3.5, 6), QPointF(14, 6));
             p.drawLine(QPointF(3.5, 11), QPointF(12, 11));
             p.drawLine(QPointF(3.5, 16), QPointF(9, 16));
             note(p, c, {15.5, 18}, 5.5, true);
         }},
        {QStringLiteral("arrow.up.doc"), [](QPainter &p, const QPen &, const QColor &) {
             QPainterPath d(QPointF(14, 3.5));
             d.lineTo(6, 3.5);
             d.quadTo(4.5, 3.5, 4.5, 5);
             d.lineTo(4.5, 19);
             d.quadTo(4.5, 20.5, 6, 20.5);
             d.lineTo(18, 20.5);
             d.quadTo(19.5, 20.5, 19.5, 19);
             d.lineTo(19.5, 9);
             // Closing the path draws the slanted edge from (19.5, 9) back to (14, 3.5), the cut
             // corner of the page.
             d.closeSubpath();
             p.drawPath(d);
             p.drawPolyline(QPolygonF{{14, 3.5}, {14, 9}, {19.5, 9}});
             p.drawLine(QPointF(12, 17.5), QPointF(12, 11));
             p.drawPolyline(QPolygonF{{9.3, 13.6}, {12, 11}, {14.7, 13.6}});
         }},
        {QStringLiteral("person.crop.rectangle.stack"), [](QPainter &p, const QPen &, const QColor &) {
             p.drawRoundedRect(QRectF(3.5, 6.5, 17, 14), 2.5, 2.5);
             p.drawLine(QPointF(6, 3.8), QPointF(18, 3.8));
             p.drawEllipse(QPointF(12, 11.6), 2.5, 2.5);
             QPainterPath s(QPointF(7.3, 20.5));
             s.cubicTo(7.8, 16.5, 16.2, 16.5, 16.7, 20.5);
             p.drawPath(s);
         }},
        {QStringLiteral("list.number"), [](QPainter &p, const QPen &pen, const QColor &c) {
             for (int i = 0; i < 3; ++i) {
                 const qreal y = 6 + i * 6;
                 p.drawLine(QPointF(9.5, y), QPointF(20.5, y));
                 QFont f = p.font();
                 // The size is in drawing units, so the digits scale with the icon like the lines.
                 f.setPixelSize(6);
                 f.setBold(true);
                 p.save();
                 p.setFont(f);
                 p.setPen(QPen(c));
                 p.drawText(QRectF(2.5, y - 4, 5, 8), Qt::AlignCenter, QString::number(i + 1));
                 p.restore();
                 p.setPen(pen);
             }
         }},
        {QStringLiteral("sparkles"), [](QPainter &p, const QPen &, const QColor &c) {
             // Uses the centre as the control point of all four curves, which pulls the sides
             // inwards and leaves four sharp tips at distance r.
             const auto star = [&](QPointF o, qreal r) {
                 QPainterPath s(QPointF(o.x(), o.y() - r));
                 s.quadTo(o, QPointF(o.x() + r, o.y()));
                 s.quadTo(o, QPointF(o.x(), o.y() + r));
                 s.quadTo(o, QPointF(o.x() - r, o.y()));
                 s.quadTo(o, QPointF(o.x(), o.y() - r));
                 p.setBrush(c);
                 p.drawPath(s);
             };
             star({10, 13}, 7);
             star({18, 5.5}, 3.2);
             star({18.5, 18}, 2.4);
         }},
        {QStringLiteral("music.note"), [](QPainter &p, const QPen &, const QColor &c) {
             note(p, c, {9.5, 17.5}, 4, true);
         }},
        {QStringLiteral("waveform"), [](QPainter &p, const QPen &, const QColor &) {
             // Bar lengths, centred on y = 12: the length 15 runs from 4.5 to 19.5. The loop's
             // count of 7 has to match the number of entries.
             const qreal heights[] = {4, 9, 15, 8, 12, 5, 2};
             for (int i = 0; i < 7; ++i) {
                 const qreal x = 3.5 + i * 2.85;
                 p.drawLine(QPointF(x, 12 - heights[i] / 2), QPointF(x, 12 + heights[i] / 2));
             }
         }},
        {QStringLiteral("rectangle.stack"), [](QPainter &p, const QPen &, const QColor &) {
             p.drawRoundedRect(QRectF(3.5, 9, 17, 11.5), 2.5, 2.5);
             p.drawLine(QPointF(5.5, 6), QPointF(18.5, 6));
             p.drawLine(QPointF(7.5, 3.3), QPointF(16.5, 3.3));
         }},
        {QStringLiteral("calendar"), [](QPainter &p, const QPen &, const QColor &c) {
             p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2.5, 2.5);
             p.drawLine(QPointF(3.5, 9.5), QPointF(20.5, 9.5));
             p.drawLine(QPointF(8, 3), QPointF(8, 6.5));
             p.drawLine(QPointF(16, 3), QPointF(16, 6.5));
             p.setBrush(c);
             for (int row = 0; row < 2; ++row)
                 for (int col = 0; col < 3; ++col)
                     p.drawEllipse(QPointF(8 + col * 4, 13 + row * 4), 0.6, 0.6);
         }},
        {QStringLiteral("square"), [](QPainter &p, const QPen &, const QColor &) {
             p.drawRoundedRect(QRectF(4, 4, 16, 16), 3, 3);
         }},
        {QStringLiteral("checkmark.square.fill"), [](QPainter &p, const QPen &pen, const QColor &c) {
             p.setBrush(c);
             p.drawRoundedRect(QRectF(4, 4, 16, 16), 3, 3);
             // Copying the pen keeps its width and round ends; only the colour changes, so the
             // mark stands out on the filled square.
             QPen mark = pen;
             mark.setColor(Qt::white);
             p.setPen(mark);
             p.drawPolyline(QPolygonF{QPointF(8, 12), QPointF(11, 15), QPointF(16.5, 8.5)});
         }},
        {QStringLiteral("minus.square.fill"), [](QPainter &p, const QPen &pen, const QColor &c) {
             p.setBrush(c);
             p.drawRoundedRect(QRectF(4, 4, 16, 16), 3, 3);
             QPen mark = pen;
             mark.setColor(Qt::white);
             p.setPen(mark);
             p.drawLine(QPointF(8, 12), QPointF(16, 12));
         }},
        {QStringLiteral("circle"), [](QPainter &p, const QPen &, const QColor &) {
             p.drawEllipse(QPointF(12, 12), 7.5, 7.5);
         }},
        {QStringLiteral("checkmark.circle.fill"), [](QPainter &p, const QPen &pen, const QColor &c) {
             p.setBrush(c);
             p.drawEllipse(QPointF(12, 12), 7.5, 7.5);
             QPen mark = pen;
             mark.setColor(Qt::white);
             p.setPen(mark);
             p.drawPolyline(QPolygonF{QPointF(8.5, 12), QPointF(11, 14.5), QPointF(15.5, 9.5)});
         }},
        {QStringLiteral("person.crop.circle"), [](QPainter &p, const QPen &, const QColor &) {
             p.drawEllipse(QPointF(12, 12), 9, 9);
             p.drawEllipse(QPointF(12, 9.6), 3.1, 3.1);
             QPainterPath shoulders(QPointF(6.4, 18.2));
             shoulders.cubicTo(7.6, 15.2, 9.6, 14.2, 12, 14.2);
             shoulders.cubicTo(14.4, 14.2, 16.4, 15.2, 17.6, 18.2);
             p.drawPath(shoulders);
         }},
        {QStringLiteral("gearshape"), [](QPainter &p, const QPen &, const QColor &) {
             QPainterPath g;
             const int teeth = 8;
             for (int i = 0; i < teeth * 2; ++i) {
                 // Steps lie 22.5 degrees apart, and each covers 9.375 degrees to either side of
                 // its centre. That leaves 3.75 degrees between neighbours, where the joining line
                 // forms the flank of a tooth.
                 const qreal a0 = (i * M_PI) / teeth - M_PI / (teeth * 2.4);
                 const qreal a1 = (i * M_PI) / teeth + M_PI / (teeth * 2.4);
                 // Even steps are tooth tips, odd ones the valleys between them.
                 const qreal r = (i % 2 == 0) ? 8.6 : 6.6;
                 const QPointF p0(12 + r * qCos(a0), 12 + r * qSin(a0));
                 const QPointF p1(12 + r * qCos(a1), 12 + r * qSin(a1));
                 if (i == 0)
                     g.moveTo(p0);
                 else
                     g.lineTo(p0);
                 g.lineTo(p1);
             }
             g.closeSubpath();
             p.drawPath(g);
             p.drawEllipse(QPointF(12, 12), 2.8, 2.8);
         }},
    };
    return table;
}

} // namespace

bool hasSymbol(const QString &name)
{
    return drawings().contains(name);
}

// Paints with the symbol's top left corner at the painter's current origin, so a caller translates
// first to place it. The painter's state is restored at the end.
void paintSymbol(QPainter &p, const QString &name, const QColor &color, qreal size)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // At size 48 the factor is 2, so the 1.7 unit pen set below becomes 3.4 wide; line weight
    // stays in proportion to the icon.
    p.scale(size / 24.0, size / 24.0);
    QPen pen(color, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const auto it = drawings().constFind(name);
    if (it != drawings().constEnd()) {
        (*it)(p, pen, color);
    } else {
        // An unknown name draws a small dot in the middle instead of nothing; hasSymbol tells the
        // two cases apart beforehand.
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 12), 3, 3);
    }
    p.restore();
}

QPixmap symbolPixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio)
{
    // Size 20 at a ratio of 2 allocates 40 by 40 pixels. With the ratio set on the pixmap before
    // painting begins, the painter still works in 20 logical units.
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's contents are undefined, so it has to be cleared before drawing.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paintSymbol(p, name, color, size);
    return pm;
}

// Holds renderings at ratios 1 and 2, from which QIcon picks the one suited to the screen.
QIcon symbolIcon(const QString &name, const QColor &color, int size)
{
    QIcon icon;
    icon.addPixmap(symbolPixmap(name, color, size, 1.0));
    icon.addPixmap(symbolPixmap(name, color, size, 2.0));
    return icon;
}

} // namespace hv
