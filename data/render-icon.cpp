// Build step: writes the program's icon as a PNG of the given size, drawn by the code the windows
// use, so the installed icon and the window icon are the same picture.
#include "ui/shell/AppIcon.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SIZE OUTPUT.png\n", argv[0]);
        return 2;
    }
    const int size = QByteArray(argv[1]).toInt();
    return size > 0 && hv::appIconImage(size).save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}
