#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;

namespace hv {

// Small line icons drawn in one style, named like the symbols the pages ask for
// ("music.note", "gearshape", "calendar", …). An unknown name draws a dot.
QPixmap symbolPixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio = 1.0);
// Draws the symbol into the square (0, 0, size, size) of the painter's coordinates.
void paintSymbol(QPainter &painter, const QString &name, const QColor &color, qreal size);
QIcon symbolIcon(const QString &name, const QColor &color, int size);
bool hasSymbol(const QString &name);

} // namespace hv
