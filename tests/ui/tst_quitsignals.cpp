/*
 * Checks that SIGTERM, SIGINT and SIGHUP end the program with a normal exit and with a just-added
 * record on disk. The binary plays both parts: the test starts it again as a child with a flag and
 * a signal number, and main() then runs the application in place of the tests. The child adds the
 * record and signals itself; the parent reads the exit state and the records file.
 */
#include "TestSupport.h"
#include "app/AppModel.h"
#include "ui/shell/Application.h"

#include <QApplication>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <unistd.h>

using namespace hv;
using namespace hv::test;

namespace {

const char *const childFlag = "--as-program";

// The program as it runs, with one records change waiting in its coalescing window when the
// signal arrives.
int runAsProgram(QApplication &app, int signal)
{
    nameApplication();
    // The zero timer waits for the event loop, so the model is looked up while runApplication() is
    // running.
    QTimer::singleShot(0, &app, [signal] {
        AppModel &model = HalvoraPelloApp::current()->model();
        const auto changeThenSignal = [&model, signal] {
            model.addGenerationRecord(QStringLiteral("rec-before-signal"), QStringLiteral("信号前的歌"),
                                      QStringLiteral("生成中"));
            ::kill(::getpid(), signal);
        };
        if (!model.recordsLoading()) {
            changeThenSignal();
            return;
        }
        auto *once = new QObject(&model);
        QObject::connect(&model, &AppModel::recordsLoadingChanged, once, [&model, once, changeThenSignal] {
            if (model.recordsLoading())
                return;
            // Deleting the context object drops this connection, so a later loading change cannot
            // add the record and signal a second time.
            delete once;
            changeThenSignal();
        });
    });
    return runApplication(app);
}

} // namespace

class TestQuitSignals : public QObject
{
    Q_OBJECT

private slots:
    void aSignalQuitsThroughTheNormalPath_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void aSignalQuitsThroughTheNormalPath()
    {
        QFETCH(int, signal);
        IsolatedHome home;
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(childFlag), QString::number(signal)});
        QVERIFY(program.waitForFinished(240000));
        // A process ended by an unhandled signal reports CrashExit, so this line tells a handled
        // signal from the default action.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QByteArray records = readFile(AppModel::recordsFileURL(false));
        QVERIFY2(records.contains("rec-before-signal"), records.constData());
    }
};

int main(int argc, char *argv[])
{
    // Qt needs this attribute before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], childFlag) == 0)
        return runAsProgram(app, QByteArray(argv[2]).toInt());
    TestQuitSignals test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quitsignals.moc"
