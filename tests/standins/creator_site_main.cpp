// The creator site's stand-in as a program, for the demo run: prints its port and serves until killed.
#include "CreatorSiteStandin.h"
#include "DemoState.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    hv::test::CreatorSiteStandin site;
    site.setRequireLogin(true);
    // The login and the works outlive a restart of the demo.
    if (const QString state = hv::test::argumentAfter(QStringLiteral("--state-file")); !state.isEmpty())
        hv::test::keepDemoState(site.server(), state, [&site] { return site.savedState(); },
                                [&site](const QJsonObject &saved) { site.restoreSavedState(saved); });
    if (const QString path = hv::test::argumentAfter(QStringLiteral("--port-file")); !path.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray::number(site.port()) + '\n');
    }
    QTextStream(stdout) << "creator-site stand-in at " << site.url(QStringLiteral("/")).toString()
                        << " (hosts fanqie.test, esign.test, other.test on 127.0.0.1; sign in as 13800000000 / demo-password)\n";
    return app.exec();
}
