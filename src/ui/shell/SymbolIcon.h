#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace hv {

// Small line icons drawn in one style, named like the symbols the pages ask for
// ("music.note", "gearshape", "calendar", …). An unknown name draws a dot.
QPixmap symbolPixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio = 1.0);
QIcon symbolIcon(const QString &name, const QColor &color, int size);
bool hasSymbol(const QString &name);

} // namespace hv
