#include "ui/shell/AppIcon.h"
#include "ui/shell/SymbolIcon.h"
#include "ui/shell/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace hv {

QImage appIconImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(0, 0, size, size), size * 10.0 / 38, size * 10.0 / 38); // the header's 10 of 38
    p.fillPath(tile, Theme::field());
    paintSymbol(p, QStringLiteral("music.note"), Theme::mint(), size);
    return image;
}

QIcon appIcon()
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(appIconImage(size)));
    return icon;
}

} // namespace hv
