// The creator site's stand-in as a program, for the demo run: prints its port and serves until killed.
#include "CreatorSiteStandin.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    hv::test::CreatorSiteStandin site;
    site.setRequireLogin(true);
    const QStringList args = app.arguments();
    const int portFile = args.indexOf(QStringLiteral("--port-file"));
    if (portFile >= 0 && portFile + 1 < args.size()) {
        QFile file(args.at(portFile + 1));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray::number(site.port()) + '\n');
    }
    QTextStream(stdout) << "creator-site stand-in at " << site.url(QStringLiteral("/")).toString()
                        << " (hosts fanqie.test, esign.test, other.test on 127.0.0.1; sign in as 13800000000 / demo-password)\n";
    return app.exec();
}
