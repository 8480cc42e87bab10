#pragma once

// Whole processes for the start-up benchmarks: the benchmark starts a child and reads what it prints
// ("painted", "workflow", "jobs", "loaded", "peak <KiB>") against the time since it started it. The
// baselines are plain_window, a program of its own that links Qt and QtKeychain only (a bare main
// window; one that first reads the session's keychain item; one that parses the records and jobs
// files with QJsonDocument). The app modes run in the benchmark itself, which starts the application
// as main.cpp does.
#include "BenchSupport.h"
#include "PeakMemory.h"
#include "ReleaseSeed.h"
#include "app/AppModel.h"
#include "app/SessionStore.h"
#include "ui/shell/Application.h"
#include "ui/shell/Theme.h"
#include "ui/shell/WorkflowShell.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_DUMP_STATS_AT(name)
#endif
#include <qcoro/qcorotask.h>

namespace hv::bench {

// Watches every paint. Reports the first one; then, for the app, the first paint inside the
// workflow window and when the records (and, signed in, the release jobs) are in.
class PaintWatch : public QObject
{
public:
    enum class Until { RecordsIn, SignedInAndJobsIn };
    PaintWatch(AppModel *model, Until until) : m_model(model), m_until(until) { qApp->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        // Under callgrind each count up to a first paint is a part of its own (a no-op otherwise).
        if (!m_painted) {
            m_painted = true;
            CALLGRIND_DUMP_STATS_AT("painted");
            report("painted");
            QTimer::singleShot(0, [this] { poll(); });
        }
        if (!m_workflowPainted && insideWorkflow(watched)) {
            m_workflowPainted = true;
            CALLGRIND_DUMP_STATS_AT("workflow");
            report("workflow");
        }
        return false;
    }

private:
    static bool insideWorkflow(QObject *o)
    {
        for (; o; o = o->parent())
            if (qobject_cast<WorkflowShell *>(o))
                return true;
        return false;
    }
    bool jobsIn() const
    {
        for (QWidget *w : QApplication::allWidgets())
            if (auto *shell = qobject_cast<WorkflowShell *>(w); shell && shell->hasReleaseManager())
                return shell->fanqie()->jobsLoaded();
        return false;
    }
    void poll()
    {
        if (m_until == Until::SignedInAndJobsIn && !m_jobsReported && m_workflowPainted && jobsIn()) {
            m_jobsReported = true;
            report("jobs");
        }
        const bool done = !m_model->recordsLoading() && (m_until == Until::RecordsIn || m_jobsReported);
        if (!done) {
            QTimer::singleShot(1, [this] { poll(); });
            return;
        }
        report("loaded");
        // One turn more: whatever waits for the first paint is in the peak.
        QTimer::singleShot(0, [] { reportPeakAndExit(); });
    }
    AppModel *m_model;
    Until m_until;
    bool m_painted = false;
    bool m_workflowPainted = false;
    bool m_jobsReported = false;
};

// A child mode of the app (--app, --signed-in). Returns the exit code.
inline int runChildMode(int argc, char *argv[], const QString &mode)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // The application as main.cpp starts it.
    const std::unique_ptr<HalvoraPelloApp> shell = startApplication(app);
    PaintWatch watch(&shell->model(), mode == u"--signed-in" ? PaintWatch::Until::SignedInAndJobsIn
                                                            : PaintWatch::Until::RecordsIn);
    return app.exec();
}

struct Timing
{
    qint64 painted = -1;
    qint64 workflow = -1;
    qint64 jobs = -1;
    qint64 loaded = -1;
    qint64 peakKiB = -1;
};

// The baseline modes, run by plain_window (beside the benchmark).
inline bool isPlainMode(const QString &mode)
{
    return mode == u"--bare" || mode == u"--keychain-bare" || mode == u"--plain-parse";
}

// Starts a child in this mode (plain_window for a baseline, else this program) and times what it
// reports; -1 for what it did not.
inline Timing runChild(const QString &mode, const QStringList &args = {})
{
    const QString program = isPlainMode(mode) ? QCoreApplication::applicationDirPath() + QStringLiteral("/plain_window")
                                              : QCoreApplication::applicationFilePath();
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    process.start(program, QStringList{mode} + args);
    Timing timing;
    while (timing.peakKiB < 0) {
        if (!process.canReadLine() && !process.waitForReadyRead(60000))
            break;
        while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            if (line == "painted")
                timing.painted = t.elapsed();
            else if (line == "workflow")
                timing.workflow = t.elapsed();
            else if (line == "jobs")
                timing.jobs = t.elapsed();
            else if (line == "loaded")
                timing.loaded = t.elapsed();
            else if (line.startsWith("peak "))
                timing.peakKiB = line.mid(5).toLongLong();
        }
    }
    if (!process.waitForFinished(30000))
        process.kill();
    return timing;
}

// The stored state of a long-used app with this many songs: the records, the used-topic history
// (one entry per song), and its release side (two jobs a song, accounts, receipts). Returns the
// paths of the records and jobs files, empty when a write failed.
inline GenerationRecordList makeRecords(int count)
{
    GenerationRecordList records;
    const QDateTime start = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < count; ++i) {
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

inline QStringList prepareHome(int songs)
{
    {
        AppModel model;
        model.setGenerationRecords(makeRecords(songs));
        model.saveGenerationRecords();
        model.migrateUsedTopics();
        model.flushGenerationRecords();
    }
    const ReleaseSeed seed = makeReleaseSeed(songs);
    if (!storeAccountsAndReceipts(seed) || !writeFileBytes(FanqieUploadManager::jobsURL(), encodeFanqieUploadJobs(seed.jobs)))
        return {};
    // The file as earlier runs of the app left it: two starts (an unnamed first version is named
    // once its sibling has a suffix).
    for (int start = 0; start < 2; ++start)
        FanqieUploadManager manager;
    return {AppModel::recordsFileURL(false), FanqieUploadManager::jobsURL()};
}

// The session in the keychain (signed in at the next start), or none.
inline bool storeSession(bool signedIn)
{
    return QCoro::waitFor(SessionStore::save(signedIn ? QStringLiteral("hvs_bench-session") : QString()));
}

// The preparing modes, in a child so that every size gets a home of its own (the settings' place is
// fixed once per process): "--prepare N" writes the home and prints the two files' paths,
// "--session on|off" stores the session or removes it.
inline int runPreparingMode(int argc, char *argv[], const QString &mode, const QString &arg)
{
    QCoreApplication app(argc, argv);
    nameApplication();
    if (mode == u"--session")
        return storeSession(arg == u"on") ? 0 : 1;
    const QStringList paths = prepareHome(arg.toInt());
    if (paths.isEmpty())
        return 1;
    QTextStream(stdout) << paths.join(u'\n') << '\n';
    return 0;
}

inline bool isPreparingMode(const QString &mode) { return mode == u"--prepare" || mode == u"--session"; }

// A fresh home for the children (every place the app keeps data in), prepared with this many songs;
// the paths of its records and jobs files, empty on failure.
inline QStringList useFreshHome(const QTemporaryDir &home, int songs)
{
    for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, (home.path() + u'/' + QString::fromLatin1(name)).toUtf8());
    QProcess prepare;
    prepare.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    prepare.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--prepare"), QString::number(songs)});
    if (!prepare.waitForFinished(600000) || prepare.exitCode() != 0)
        return {};
    return QString::fromUtf8(prepare.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

inline bool setSession(bool signedIn)
{
    return QProcess::execute(QCoreApplication::applicationFilePath(),
                             {QStringLiteral("--session"), signedIn ? QStringLiteral("on") : QStringLiteral("off")})
        == 0;
}

// Runs the child or preparing mode named on the command line, if any; nullopt for the comparison.
inline std::optional<int> runModeOfCommandLine(int argc, char *argv[])
{
    readQuick(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (isPreparingMode(mode))
        return runPreparingMode(argc, argv, mode, argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
    if (!mode.startsWith(u"--") || mode == u"--quick")
        return std::nullopt;
    return runChildMode(argc, argv, mode);
}

// Every figure was reported: a benchmark never prints a missing one as a number.
inline bool complete(const QList<qint64> &values)
{
    return !values.isEmpty() && std::all_of(values.begin(), values.end(), [](qint64 v) { return v >= 0; });
}

} // namespace hv::bench
