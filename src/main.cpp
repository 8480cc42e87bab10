#include "base/AppIdentity.h"
#include "ui/shell/Application.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(hv::identity::organization);
    QCoreApplication::setApplicationName(hv::identity::application);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("澜禾音乐"));
    return hv::runApplication(app);
}
