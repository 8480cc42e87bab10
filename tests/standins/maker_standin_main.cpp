// The maker's stand-in as a program, for the demo run: prints its base address and serves until killed.
#include "DemoState.h"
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
    // Sessions, credits and accepted jobs outlive a restart of the demo.
    if (const QString state = hv::test::argumentAfter(QStringLiteral("--state-file")); !state.isEmpty())
        hv::test::keepDemoState(maker, state, [&maker] { return maker.savedState(); },
                                [&maker](const QJsonObject &saved) { maker.restoreSavedState(saved); });
    if (const QString path = hv::test::argumentAfter(QStringLiteral("--address-file")); !path.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(address.toUtf8() + '\n');
    }
    QTextStream(stdout) << "maker stand-in at " << address << " (sign in as demo@halvora.test / demo-password)\n";
    return app.exec();
}
