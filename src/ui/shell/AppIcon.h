#pragma once

#include <QIcon>
#include <QImage>

namespace hv {

// The program's icon: the header's brand mark (the music note in the accent colour) on a tile of
// the theme's field colour with the header's rounded corners. The window icon and the icon the
// desktop entry installs are drawn by these functions.
QImage appIconImage(int size);
// The icon at the sizes desktop shells ask for, each drawn when first asked for.
QIcon appIcon();

} // namespace hv
