// Start-up with 10,000 records beside a bare Qt Widgets program, whole processes side by side: the time
// from starting the process to its first painted window, median of several rounds (offscreen).
//   bench_startup            runs the comparison
//   bench_startup --bare     a QMainWindow and nothing else
//   bench_startup --app      the application as main.cpp starts it (themed; settings values and records
//                            decoded on workers while the window comes up)
//   bench_startup --phases   the app's steps one by one (with HV_BENCH_PHASES=1: ms since main on stderr)
//   bench_startup --sync     the model reading its records before the window, as start-up did before
//   bench_startup --signed-in  the app signed in once its first window is painted: the workflow window
//                            (the release manager's start-up, its jobs read on a worker) and when the
//                            jobs are in (with release jobs in the home)
//   bench_startup --prepare  only writes the records and settings into the current home (for profiling a mode);
//                            --prepare-release the release jobs, accounts and receipts too
#include "app/AppModel.h"
#include "base/AppIdentity.h"
#include "base/Settings.h"
#include "ui/shell/Application.h"
#include "ui/shell/ContentView.h"
#include "ui/shell/Theme.h"
#include "ui/shell/WorkflowShell.h"
#include "ReleaseSeed.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

using namespace hv;

namespace {

QElapsedTimer g_sinceMain;

// Reports the first paint of any window, then, in app mode, when the records are in. Signed in, it
// signs the model in once the first window is painted (as a session restored at start does) and
// reports the first paint of the workflow window before the records.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(AppModel *model, bool signIn = false) : m_model(model), m_signIn(signIn) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        if (!m_painted) {
            m_painted = true;
            report("painted");
            QTimer::singleShot(0, [this] { m_signIn ? signIn() : waitForRecords(); });
        } else if (m_signedIn && !m_workflowPainted && insideWorkflow(watched)) {
            m_workflowPainted = true;
            report("workflow");
            QTimer::singleShot(0, [this] { waitForRecords(); });
        }
        return false;
    }

private:
    static void report(const char *line)
    {
        if (qEnvironmentVariableIsSet("HV_BENCH_PHASES"))
            std::fprintf(stderr, "%6lld ms  %s\n", qint64(g_sinceMain.elapsed()), line);
        std::puts(line);
        std::fflush(stdout);
    }
    static bool insideWorkflow(QObject *o)
    {
        for (; o; o = o->parent())
            if (qobject_cast<WorkflowShell *>(o))
                return true;
        return false;
    }
    void signIn()
    {
        m_signedIn = true;
        m_model->setApiKey(QStringLiteral("hvs_bench"));
        m_model->setIsAuthenticated(true);
        m_model->setCheckingSession(false);
    }
    void waitForRecords()
    {
        // Signed in, the release manager reads its jobs on a worker after the window is up.
        if (m_signedIn && !m_jobsReported) {
            for (QWidget *w : QApplication::allWidgets())
                if (auto *shell = qobject_cast<WorkflowShell *>(w); shell && shell->fanqie()->jobsLoaded()) {
                    m_jobsReported = true;
                    report("jobs");
                }
        }
        if ((m_model && m_model->recordsLoading()) || (m_signedIn && !m_jobsReported)) {
            QTimer::singleShot(1, [this] { waitForRecords(); });
            return;
        }
        std::printf("loaded %lld\n", m_model ? qint64(m_model->generationRecords().size()) : 0LL);
        std::fflush(stdout);
        ::_exit(0); // the teardown is not part of start-up
    }
    AppModel *m_model;
    bool m_signIn;
    bool m_painted = false;
    bool m_signedIn = false;
    bool m_workflowPainted = false;
    bool m_jobsReported = false;
};

int child(int argc, char *argv[], const QString &mode)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    nameApplication();
    if (mode == u"--bare") {
        FirstPaint watch(nullptr);
        app.installEventFilter(&watch);
        QMainWindow window;
        window.resize(1200, 800);
        window.show();
        return app.exec();
    }
    if (mode == u"--sync") {
        AppModel model(AppModel::RecordsLoad::Now);
        FirstPaint watch(&model);
        app.installEventFilter(&watch);
        MainWindow window(model);
        window.show();
        return app.exec();
    }
    if (mode == u"--phases") {
        // The app's start-up step by step, milliseconds since main() began, on stderr.
        const auto mark = [](const char *what) { std::fprintf(stderr, "%6lld ms  %s\n", qint64(g_sinceMain.elapsed()), what); };
        mark("QApplication");
        applyTheme(app);
        mark("theme");
        auto *model = new AppModel(AppModel::RecordsLoad::Background);
        mark("model");
        auto *window = new MainWindow(*model);
        mark("window");
        window->show();
        mark("show");
        FirstPaint watch(model);
        app.installEventFilter(&watch);
        return app.exec();
    }
    applyTheme(app);
    HalvoraPelloApp shell;
    FirstPaint watch(&shell.model(), mode == u"--signed-in");
    app.installEventFilter(&watch);
    return app.exec();
}

GenerationRecordList makeRecords()
{
    GenerationRecordList records;
    const QDateTime start = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 10000; ++i) {
        GenerationRecord r;
        r.id = QStringLiteral("record-%1").arg(i);
        r.title = QStringLiteral("夜色温柔第%1首").arg(i);
        r.status = QStringLiteral("生成成功");
        r.startedAt = start.addSecs(-i * 60);
        r.finishedAt = r.startedAt.addSecs(120);
        r.outputFolder = QStringLiteral("/home/user/Downloads/澜禾音乐成品/夜色温柔第%1首").arg(i);
        r.audioFiles = {*r.outputFolder + QStringLiteral("/版本1/a_1.mp3"), *r.outputFolder + QStringLiteral("/版本2/a_2.mp3")};
        r.apiJobId = QStringLiteral("job-%1").arg(i);
        r.remoteAudioURLs = QStringList{QStringLiteral("https://cdn.example/%1-1.mp3").arg(i),
                                        QStringLiteral("https://cdn.example/%1-2.mp3").arg(i)};
        r.workflow = true;
        r.lyrics = QStringLiteral("[主歌]\n夜色温柔 晚风轻轻吹过\n我在街角 等一个你\n[副歌]\n别走 别走\n").repeated(3);
        r.processingStartedAt = r.startedAt;
        records.append(r);
    }
    return records;
}

struct Timing
{
    qint64 painted = -1;
    qint64 workflow = -1;
    qint64 jobs = -1;
    qint64 loaded = -1;
};

Timing runOnce(const QString &mode)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    process.start(QCoreApplication::applicationFilePath(), {mode});
    Timing timing;
    while (process.state() != QProcess::NotRunning || process.canReadLine()) {
        if (!process.canReadLine() && !process.waitForReadyRead(30000))
            break;
        while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            if (line == "painted")
                timing.painted = t.elapsed();
            else if (line == "workflow")
                timing.workflow = t.elapsed();
            else if (line == "jobs")
                timing.jobs = t.elapsed();
            else if (line.startsWith("loaded"))
                timing.loaded = t.elapsed();
        }
        if (timing.loaded >= 0)
            break;
    }
    process.waitForFinished(30000);
    return timing;
}

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values[values.size() / 2];
}

} // namespace

// The stored state of a long-used app: 10,000 records and the used-topic history, one entry per song.
void prepareHome()
{
    const GenerationRecordList records = makeRecords();
    AppModel model;
    model.setGenerationRecords(records);
    model.saveGenerationRecords();
    model.migrateUsedTopics();
    model.flushGenerationRecords();
}

// And its release side: 20,000 jobs of these songs with their accounts and receipts; the jobs' size.
qint64 prepareReleaseSide()
{
    const bench::ReleaseSeed seed = bench::makeReleaseSeed();
    const QByteArray jobs = encodeFanqieUploadJobs(seed.jobs);
    if (!bench::storeAccountsAndReceipts(seed) || !bench::writeFileBytes(FanqieUploadManager::jobsURL(), jobs))
        return -1;
    return jobs.size();
}

QString ratio(qint64 value, qint64 bare)
{
    return QString::number(double(value) / double(std::max<qint64>(bare, 1)), 'f', 2) + QStringLiteral("x bare");
}

int main(int argc, char *argv[])
{
    g_sinceMain.start();
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == u"--prepare" || mode == u"--prepare-release") {
        QCoreApplication app(argc, argv);
        nameApplication();
        prepareHome();
        return mode == u"--prepare" || prepareReleaseSide() > 0 ? 0 : 1;
    }
    if (argc > 1)
        return child(argc, argv, mode);

    QTemporaryDir home;
    for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, (home.path() + '/' + name).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    nameApplication();
    prepareHome();
    const qint64 fileKiB = QFile(AppModel::recordsFileURL(false)).size() / 1024;

    const int rounds = 7;
    QMap<QString, QList<qint64>> painted, loaded;
    for (int round = 0; round < rounds; ++round) {
        for (const QString &mode : {QStringLiteral("--bare"), QStringLiteral("--app"), QStringLiteral("--sync")}) {
            const Timing t = runOnce(mode);
            painted[mode] << t.painted;
            loaded[mode] << t.loaded;
        }
    }
    QTextStream out(stdout);
    const qint64 bare = median(painted[QStringLiteral("--bare")]);
    out << "start-up, 10000 records (" << fileKiB << " KiB), whole processes, median of " << rounds << ", offscreen\n";
    out << "  bare Qt Widgets main window:       first paint " << bare << " ms\n";
    for (const QString &mode : {QStringLiteral("--app"), QStringLiteral("--sync")}) {
        const qint64 p = median(painted[mode]);
        out << "  " << (mode == u"--app" ? "app (records in background):      " : "model reading records first:      ")
            << " first paint " << p << " ms (" << ratio(p, bare) << "), records in " << median(loaded[mode]) << " ms\n";
    }
    out.flush();

    // The same home with the release side of those songs.
    const qint64 jobsBytes = prepareReleaseSide();
    if (jobsBytes < 0)
        return 1;
    QList<qint64> barePaints, appPaints, workflowPaints, jobsIn, appLoaded;
    for (int round = 0; round < rounds; ++round) {
        barePaints << runOnce(QStringLiteral("--bare")).painted;
        const Timing app = runOnce(QStringLiteral("--app"));
        appPaints << app.painted;
        appLoaded << app.loaded;
        const Timing signedIn = runOnce(QStringLiteral("--signed-in"));
        workflowPaints << signedIn.workflow;
        jobsIn << signedIn.jobs;
    }
    const qint64 bare2 = median(barePaints);
    out << "with 20000 release jobs as well (" << jobsBytes / 1024 << " KiB), median of " << rounds << "\n";
    out << "  bare Qt Widgets main window:       first paint " << bare2 << " ms\n";
    out << "  app:                               first paint " << median(appPaints) << " ms ("
        << ratio(median(appPaints), bare2) << "), records in " << median(appLoaded) << " ms\n";
    out << "  signed in at start:                workflow window (release manager started) painted "
        << median(workflowPaints) << " ms (" << ratio(median(workflowPaints), bare2) << "), release jobs in "
        << median(jobsIn) << " ms\n";
    return 0;
}
