// The maker's stand-in as a program, for the demo run: prints its base address and serves until killed.
#include "MakerStandin.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    hv::test::MakerStandin maker;
    maker.workflow.addThemes(12); // a small theme library to browse
    const QString address = maker.baseUrl().toString();
    const QStringList args = app.arguments();
    const int portFile = args.indexOf(QStringLiteral("--address-file"));
    if (portFile >= 0 && portFile + 1 < args.size()) {
        QFile file(args.at(portFile + 1));
        if (file.open(QIODevice::WriteOnly))
            file.write(address.toUtf8() + '\n');
    }
    QTextStream(stdout) << "maker stand-in at " << address << " (sign in as demo@halvora.test / demo-password)\n";
    return app.exec();
}
