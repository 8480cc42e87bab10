// The baseline of the start-up and memory benchmarks: a Qt program with nothing of the app in it
// (it links Qt Widgets and QtKeychain only), started by them as a child. It prints "painted" at its
// first painted widget, then "peak <KiB>" (the process's peak resident memory) and exits.
//   plain_window --bare                     a main window
//   plain_window --keychain-bare SVC KEY    reads that keychain item through QtKeychain, then shows
//                                           the window (as a signed-in start must read its session)
//   plain_window --plain-parse FILE...      parses each file with QJsonDocument and holds them while
//                                           it shows the window
#include "../PeakMemory.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>
#include <qt6keychain/keychain.h>
#include <unistd.h>

namespace {

// Reports the first paint; the peak one turn later, as the app's child does.
class FirstPaint : public QObject
{
public:
    FirstPaint() { qApp->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && !m_painted) {
            m_painted = true;
            hv::bench::report("painted");
            QTimer::singleShot(0, [] { hv::bench::reportPeakAndExit(); });
        }
        return false;
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    QMainWindow window;
    window.resize(1200, 800);
    FirstPaint watch;
    QList<QJsonDocument> parsed; // held, as a program holds what it read
    if (mode == u"--plain-parse") {
        for (const QString &path : args.mid(1)) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return 1;
            parsed << QJsonDocument::fromJson(file.readAll());
        }
    } else if (mode == u"--keychain-bare") {
        QKeychain::ReadPasswordJob job(args.value(1));
        job.setAutoDelete(false);
        job.setKey(args.value(2));
        QObject::connect(&job, &QKeychain::Job::finished, &window, [&] {
            if (job.error() != QKeychain::NoError || job.textData().isEmpty())
                ::_exit(1);
            window.show();
        });
        job.start();
        return app.exec();
    } else if (mode != u"--bare") {
        std::fputs("usage: plain_window --bare | --keychain-bare SERVICE KEY | --plain-parse FILE...\n", stderr);
        return 2;
    }
    window.show();
    return app.exec();
}
