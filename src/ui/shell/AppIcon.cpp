/*
 * Paints the program icon at a requested pixel size and wraps that drawing in an icon engine.
 * Painting turns its rectangle into device pixels and goes through the pixmap request, which draws
 * a missing size, keeps it by side length and has the application style derive the other modes.
 */
#include "ui/shell/AppIcon.h"
#include "ui/shell/SymbolIcon.h"
#include "ui/shell/Theme.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

namespace hv {

QImage appIconImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    // At 64 pixels the radius is 640 / 38, about 16.8.
    tile.addRoundedRect(QRectF(0, 0, size, size), size * 10.0 / 38, size * 10.0 / 38); // the header's 10 of 38
    p.fillPath(tile, Theme::field());
    paintSymbol(p, QStringLiteral("music.note"), Theme::mint(), size);
    return image;
}

namespace {

// Draws each size when it is first asked for: X11 asks for every size when it makes a window,
// Wayland and the offscreen platform for none, and eight sizes drawn at every start cost about 2 ms
// before the first window.
class DrawnIconEngine final : public QIconEngine
{
public:
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        const int side = std::max(size.width(), size.height());
        // An image without a positive side would be null, and nothing could be painted on it.
        if (side <= 0)
            return {};
        // A side not seen before is inserted as a null pixmap, which marks it as still to be
        // drawn.
        QPixmap &drawn = m_drawn[side];
        if (drawn.isNull())
            drawn = QPixmap::fromImage(appIconImage(side));
        // Only the normal look is cached; disabled or selected ones are made from it at each call.
        if (mode == QIcon::Normal || !qApp)
            return drawn;
        QStyleOption option;
        option.palette = QGuiApplication::palette();
        return QApplication::style()->generatedIconPixmap(mode, drawn, &option);
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // At a ratio of 2, a 24 x 24 rectangle needs a 48 pixel drawing to stay sharp.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pm = pixmap(rect.size() * ratio, mode, state);
        // Set on a copy, so the cached pixmap keeps its own ratio.
        pm.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, pm);
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int side : {16, 22, 24, 32, 48, 64, 128, 256})
            sizes << QSize(side, side);
        return sizes;
    }
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }
    QIconEngine *clone() const override { return new DrawnIconEngine(*this); }
    QString key() const override { return QStringLiteral("hvDrawnAppIcon"); }

private:
    QHash<int, QPixmap> m_drawn;
};

} // namespace

QIcon appIcon()
{
    // The icon takes ownership of the engine.
    return QIcon(new DrawnIconEngine);
}

} // namespace hv
