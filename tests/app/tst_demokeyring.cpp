// The demo run's keyring fallback (scripts/demo-keyring): without a session bus it gives the command
// a Secret Service of its own whose items outlive the run, in the demo folder only. The program
// runs itself as the command: with HV_KEYCHAIN_PROBE set it stores or reads one item and exits.
#include "TestSupport.h"
#include "base/Keychain.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

using namespace hv;
using namespace hv::test;

namespace {

const QString service = QStringLiteral("halvora-demo-probe");

int probe(const QByteArray &mode)
{
    if (mode == "store") {
        const Outcome<bool> stored = await(keychain::write(service, QStringLiteral("demo"), QStringLiteral("会话-1")));
        return stored.value.value_or(false) ? 0 : 1;
    }
    const Outcome<std::optional<QString>> read = await(keychain::read(service, QStringLiteral("demo")));
    if (!read.value || !*read.value)
        return 2;
    std::fputs(read.value->value().toUtf8().constData(), stdout);
    return 0;
}

} // namespace

class TestDemoKeyring : public QObject
{
    Q_OBJECT

    // The script around this program, with no session bus in sight.
    QProcess *run(const QString &demo, const QString &mode, const QString &runtime)
    {
        auto *p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("HV_KEYCHAIN_PROBE"), mode);
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(HV_TEST_SOURCE_DIR "/../scripts/demo-keyring"),
                 {demo, QCoreApplication::applicationFilePath()});
        return p;
    }

private slots:
    void storedThenReadOnAPrivateBus()
    {
        QTemporaryDir scratch;
        const QString demo = scratch.path() + QStringLiteral("/demo");
        const QString runtime = scratch.path() + QStringLiteral("/run");
        QVERIFY(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        QProcess *store = run(demo, QStringLiteral("store"), runtime);
        QVERIFY(store->waitForFinished(60000));
        QCOMPARE(store->exitCode(), 0);
        QVERIFY(QString::fromUtf8(store->readAllStandardError()).contains(QStringLiteral("没有可用的 Secret Service")));

        QProcess *read = run(demo, QStringLiteral("read"), runtime);
        QVERIFY(read->waitForFinished(60000));
        QCOMPARE(read->exitCode(), 0);
        QCOMPARE(QString::fromUtf8(read->readAllStandardOutput()), QStringLiteral("会话-1"));

        // The keyring lives in the demo folder, closed to others.
        QVERIFY(QFileInfo::exists(demo + QStringLiteral("/keyring/data/keyrings/login.keyring")));
        QCOMPARE(QFileInfo(demo + QStringLiteral("/keyring")).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QByteArray mode = qgetenv("HV_KEYCHAIN_PROBE");
    if (!mode.isEmpty())
        return probe(mode);
    TestDemoKeyring test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_demokeyring.moc"
