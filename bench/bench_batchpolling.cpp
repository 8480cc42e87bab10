// A batch running over a year of songs: signed in over N records and 2N release jobs, three
// generation tasks whose running jobs each change their record once a second, for 20 s, on the task
// page and on the creation page, the heartbeat running. Every top-level event of the UI thread is
// timed: how many took over 16 ms and over 50 ms, the longest, the share of the time the thread was
// busy, and how often the records file was written (count, longest gap). Then the idle app's CPU at the
// largest size (signed in, the record polling and the heartbeat running, no batch), and the UI
// thread's cost of one record change and of one heartbeat tick at each size, with their growth.
// "--quick" runs 2 s at 200 records.
#include "BenchSupport.h"
#include "PageBench.h"
#include "StartupProcess.h"
#include "app/WorkflowHeartbeat.h"
#include "ui/creation/FolderPage.h"
#include "ui/creation/TaskPage.h"
#include "ui/shell/Theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTextStream>
#include <QTimer>
#include <ctime>
#include <functional>
#include <memory>
#include <sys/resource.h>

using namespace hv;

namespace {

qint64 processCpuMicros()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (qint64(u.ru_utime.tv_sec) + u.ru_stime.tv_sec) * 1000000 + u.ru_utime.tv_usec + u.ru_stime.tv_usec;
}

// Times every event the UI thread handles from its loop (nested ones count in their outer event).
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    struct Figures
    {
        int over16 = 0, over50 = 0;
        qint64 longestUs = 0, busyUs = 0;
    };
    Figures figures;
    bool timing = false;
    // Called after every top-level event, to see a write land.
    std::function<void()> afterEvent;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!timing || m_depth > 0)
            return nest(receiver, event);
        QElapsedTimer t;
        t.start();
        const bool handled = nest(receiver, event);
        const qint64 us = t.nsecsElapsed() / 1000;
        figures.busyUs += us;
        figures.longestUs = std::max(figures.longestUs, us);
        figures.over16 += us > 16000 ? 1 : 0;
        figures.over50 += us > 50000 ? 1 : 0;
        if (afterEvent)
            afterEvent();
        return handled;
    }

private:
    bool nest(QObject *receiver, QEvent *event)
    {
        ++m_depth;
        const bool handled = QApplication::notify(receiver, event);
        --m_depth;
        return handled;
    }
    int m_depth = 0;
};

TimedApplication *timedApp() { return static_cast<TimedApplication *>(QCoreApplication::instance()); }

// Runs the event loop for ms of wall time.
void runFor(qint64 ms)
{
    QEventLoop loop;
    QTimer::singleShot(int(ms), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The signed-in app over N records and 2N jobs, with one page on screen and the heartbeat running.
struct Scene
{
    explicit Scene(int records, bool taskPage)
    {
        bench.app.setGenerationRecords(bench::makeRecords(records));
        bench.setJobs(bench::makeReleaseSeed(records).jobs);
        // The three running tasks: the newest records, as a batch makes them.
        for (int i = 0; i < 3; ++i) {
            running << bench.app.generationRecords().at(i).id;
            bench.app.updateRecord(running.last(), [](GenerationRecord &r) {
                r.status = QStringLiteral("生成中");
                r.finishedAt.reset();
            });
        }
        bench.app.saveGenerationRecords();
        bench.app.flushGenerationRecords();
        if (taskPage)
            page.reset(new TaskPage(bench.context));
        else
            page.reset(new FolderPage(bench.context));
        page->resize(1280, 860);
        page->show();
        heartbeat = std::make_unique<WorkflowHeartbeat>(bench.app, [this] { return &bench.manager; });
        heartbeat->start();
        runFor(300);
    }

    // What one poll of a running job writes into its record.
    void poll(int task)
    {
        const int n = ++polls;
        bench.app.updateRecord(running.at(task), [n](GenerationRecord &r) {
            r.status = n % 2 ? QStringLiteral("生成中") : QStringLiteral("处理中");
            r.processingStartedAt = QDateTime::currentDateTimeUtc();
            r.error = QStringLiteral("进度 %1").arg(n);
        });
        bench.app.saveGenerationRecords();
    }

    bench::PageBench bench;
    QStringList running;
    std::unique_ptr<QWidget> page;
    std::unique_ptr<WorkflowHeartbeat> heartbeat;
    int polls = 0;
};

struct BatchFigures
{
    TimedApplication::Figures events;
    qint64 wallMs = 0;
    qint64 writes = 0;
    qint64 longestGapMs = 0;
};

// Three tasks polling for the given time; each changes its record once a second, a third apart.
BatchFigures runBatch(Scene &scene, qint64 ms)
{
    BatchFigures out;
    const StoreBase &store = scene.bench.app.recordStore();
    const qint64 writesBefore = store.writeCount();
    QElapsedTimer wall;
    wall.start();
    qint64 lastWriteMs = 0;
    qint64 seenWrites = writesBefore;
    TimedApplication *app = timedApp();
    app->figures = {};
    app->afterEvent = [&] {
        if (store.writeCount() == seenWrites)
            return;
        seenWrites = store.writeCount();
        const qint64 at = wall.elapsed();
        out.longestGapMs = std::max(out.longestGapMs, at - lastWriteMs);
        lastWriteMs = at;
    };
    QList<QTimer *> tasks;
    for (int task = 0; task < 3; ++task) {
        auto *timer = new QTimer;
        timer->setInterval(1000);
        QObject::connect(timer, &QTimer::timeout, [&scene, task] { scene.poll(task); });
        QTimer::singleShot(task * 333, timer, qOverload<>(&QTimer::start));
        tasks << timer;
    }
    app->timing = true;
    runFor(ms);
    app->timing = false;
    qDeleteAll(tasks);
    out.longestGapMs = std::max(out.longestGapMs, wall.elapsed() - lastWriteMs);
    out.events = app->figures;
    app->afterEvent = {};
    out.wallMs = wall.elapsed();
    out.writes = store.writeCount() - writesBefore;
    return out;
}

// The UI thread's CPU for one record change: the change, its save request and what it posts.
qint64 changeCostUs(Scene &scene)
{
    QList<qint64> costs;
    for (int i = 0; i < bench::rounds(41); ++i) {
        QCoreApplication::processEvents();
        const qint64 start = bench::threadCpuMicros();
        scene.poll(i % 3);
        QCoreApplication::processEvents();
        costs << bench::threadCpuMicros() - start;
    }
    return bench::median(costs);
}

qint64 tickCostUs(Scene &scene)
{
    QList<qint64> costs;
    for (int i = 0; i < bench::rounds(11); ++i) {
        QCoreApplication::processEvents();
        const qint64 start = bench::threadCpuMicros();
        scene.heartbeat->tick();
        costs << bench::threadCpuMicros() - start;
    }
    return bench::median(costs);
}

QString ms(qint64 us) { return QString::number(double(us) / 1000.0, 'f', 1) + QStringLiteral(" ms"); }

} // namespace

int main(int argc, char *argv[])
{
    bench::readQuick(argc, argv);
    const bench::ScratchHome home;
    TimedApplication app(argc, argv);
    QCoreApplication::setOrganizationName(identity::organization);
    QCoreApplication::setApplicationName(identity::application);
    applyTheme(app);
    QTextStream out(stdout);
    const qint64 batchMs = bench::quick() ? 2000 : 20000;
    out << "three tasks polling for " << batchMs / 1000 << " s (targets: no event over 50 ms, none over 16 ms at 10,000, "
        << "busy <= 5 %, a write at least every 2.5 s)\n";
    out.flush();

    struct Cost
    {
        int records;
        qint64 changeUs, tickUs;
    };
    QList<Cost> costs;
    for (const int records : bench::recordCounts()) {
        for (const bool taskPage : {true, false}) {
            Scene scene(records, taskPage);
            const BatchFigures f = runBatch(scene, batchMs);
            out << QStringLiteral("  %1 records, %2: events >16 ms %3, >50 ms %4, longest %5, busy %6 %; "
                                  "records written %7 times, longest gap %8 s\n")
                       .arg(records)
                       .arg(taskPage ? QStringLiteral("生成任务") : QStringLiteral("歌词批量生成"))
                       .arg(f.events.over16)
                       .arg(f.events.over50)
                       .arg(ms(f.events.longestUs))
                       .arg(100.0 * double(f.events.busyUs) / 1000.0 / double(f.wallMs), 0, 'f', 1)
                       .arg(f.writes)
                       .arg(double(f.longestGapMs) / 1000.0, 0, 'f', 1);
            out.flush();
            if (taskPage)
                costs << Cost{records, changeCostUs(scene), tickCostUs(scene)};
        }
    }

    {
        // Idle: signed in, the record polling pass and the heartbeat running, no batch.
        Scene scene(bench::recordCounts().last(), true);
        for (const QString &id : std::as_const(scene.running))
            scene.bench.app.updateRecord(id, [](GenerationRecord &r) {
                r.status = QStringLiteral("生成成功");
                r.finishedAt = r.startedAt.addSecs(120);
            });
        scene.bench.app.startRecordPolling();
        runFor(1000);
        QElapsedTimer wall;
        wall.start();
        const qint64 cpu = processCpuMicros();
        runFor(batchMs);
        out << QStringLiteral("idle at %1 records (task page, polling and heartbeat on): %2 % of a core (target < 1 %)\n")
                   .arg(bench::recordCounts().last())
                   .arg(100.0 * double(processCpuMicros() - cpu) / 1000.0 / double(wall.elapsed()), 0, 'f', 2);
    }

    out << "UI-thread CPU per record change and per heartbeat tick (task page; target: flat within 2x):\n";
    for (const Cost &c : std::as_const(costs))
        out << QStringLiteral("  %1 records: change %2 us, tick %3 us\n").arg(c.records).arg(c.changeUs).arg(c.tickUs);
    if (costs.size() > 1)
        out << "  growth " << costs.first().records << " -> " << costs.last().records << ": change "
            << bench::ratio(double(costs.last().changeUs), double(costs.first().changeUs)) << ", tick "
            << bench::ratio(double(costs.last().tickUs), double(costs.first().tickUs)) << '\n';
    return 0;
}
