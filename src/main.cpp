/*
 * Sets OpenGL context sharing before QApplication exists, as Qt requires, then runs the
 * application.
 */
#include "ui/shell/Application.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    return hv::runApplication(app);
}
