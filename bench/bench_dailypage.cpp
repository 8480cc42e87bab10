// The musician task table with 50 plans over 10,000 records and 20,000 release jobs: the first drawing,
// the redraw after one record and after one job changed (one row each), and a full pass in which nothing
// differs; prints the median of a few rounds.
#include "BenchSupport.h"
#include "PageBench.h"
#include "generation/RecordStatus.h"
#include "ui/daily/DailyPage.h"
#include "ui/daily/DailyPlanRow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

using namespace hv;
using hv::bench::medianMs;

namespace {

// Measures how much of the plan table is redrawn for a given change, by summing the redraw
// counters of its rows before and after each step. main builds plans, runs, records and jobs
// linked by their ids, loads them into the model and the upload manager, and only then creates the
// page. Two steps change a single record or job through its store and run the event loop until a
// row redraws. Two more emit a signal with no change in the data and report how many rows were
// redrawn anyway.
int redrawsOf(const DailyPage &page)
{
    int n = 0;
    for (const DailyPlanRow *row : page.rows())
        n += row->redraws();
    return n;
}

} // namespace

int main(int argc, char *argv[])
{
    bench::readQuick(argc, argv);
    const bench::ScratchHome home;
    // Qt reads the platform when QApplication is constructed, so this has to come first. A value
    // already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);

    bench::PageBench bench;
    AppModel &app = bench.app;
    FanqieUploadManager &manager = bench.manager;
    const FanqieAccount &account = bench.account;
    const QString email = bench::PageBench::email();

    QList<DailyMusicPlan> plans;
    QList<DailyMusicRun> runs;
    GenerationRecordList records;
    FanqieUploadJobList jobs;
    // 50 plans with 200 songs each give 10,000 records, and two versions a song give 20,000 jobs.
    // Only the number of songs goes through bench::sized; the 50 plans are fixed.
    for (int p = 0; p < 50; ++p) {
        DailyMusicPlan plan;
        plan.id = QStringLiteral("plan-%1").arg(p);
        plan.accountID = account.id;
        plan.musicianID = QStringLiteral("m-1");
        plan.musicianName = QStringLiteral("阿木");
        plan.mode = QStringLiteral("original");
        plan.outputFolder = home.path();
        plan.halvoraEmail = email;
        plan.count = 200;
        plan.enabled = true;
        plan.autoUpload = true;
        plans << plan;
        DailyMusicRun run;
        run.id = QStringLiteral("run-%1").arg(p);
        run.planID = plan.id;
        run.day = QStringLiteral("2026-12-31");
        run.state = QStringLiteral("上传中");
        for (int s = 0; s < bench::sized(200); ++s) {
            GenerationRecord r;
            r.id = QStringLiteral("rec-%1-%2").arg(p).arg(s);
            r.title = QStringLiteral("歌 %1-%2").arg(p).arg(s);
            r.status = RecordStatus::succeeded;
            r.startedAt = QDateTime::currentDateTimeUtc();
            r.lyrics = QStringLiteral("词");
            r.audioFiles = {home.path() + u'/' + r.id + QStringLiteral("-1.mp3"), home.path() + u'/' + r.id + QStringLiteral("-2.mp3")};
            r.dailyPlanID = plan.id;
            // The run lists its records by id, while each record names its plan, so both links
            // have to agree.
            run.requestIDs << r.id;
            records << r;
            for (qint64 v = 0; v < 2; ++v) {
                FanqieUploadJob j;
                // The id joins account, record and version, as in acc-1-rec-9-5-0. The job step
                // below spells such an id out by hand, so a change of this format or of the
                // account's id must be made there too.
                j.id = account.id + u'-' + r.id + u'-' + QString::number(v);
                j.accountID = account.id;
                j.recordID = r.id;
                j.version = v;
                // The version doubles as the index into the two audio files, so the loop must not
                // run past their number.
                j.audioPath = r.audioFiles[v];
                j.state = p % 2 == 0 ? QStringLiteral("已上架") : QStringLiteral("待上传"); // odd plans wait to release
                jobs << j;
            }
        }
        run.submitted = run.requestIDs.size();
        runs << run;
    }
    // All data is in before the page exists, so the first drawing covers the full table.
    app.setDailyPlans(plans);
    app.setDailyRuns(runs);
    app.setGenerationRecords(records);
    bench.setJobs(jobs);

    // Started before the constructor, so building the rows counts towards the first drawing along
    // with showing and painting them.
    QElapsedTimer first;
    first.start();
    DailyPage page(bench.context);
    page.resize(1100, 900);
    page.show();
    QCoreApplication::processEvents();
    const qint64 firstDraw = first.elapsed();

    int changedRedraws = 0;
    // Shared by the record and the job step and never reset. If the first step ran five rounds it
    // would use songs 0 to 4, and the second would go on with song 5. Each round thus changes an
    // item not touched before.
    int round = 0;
    const qint64 oneRecord = medianMs([&] {
        const int before = redrawsOf(page);
        // one song of plan 7 loses its lyrics: its row's counters change, no other row's
        const QString id = QStringLiteral("rec-7-%1").arg(round++);
        // The change goes straight to the store, whose accessor is read-only, hence the cast.
        // Clearing lyrics that are already gone would change nothing, so each round needs a new
        // song.
        const_cast<AppModel::GenerationRecordStore &>(app.recordStore()).update(id, [](GenerationRecord &r) { r.lyrics.reset(); });
        // Ends only when some row has redrawn, so the id must exist and the change must show in a
        // row. The time includes whatever delay the page puts before its redraw.
        while (redrawsOf(page) == before)
            QCoreApplication::processEvents();
        // Counts the redraws up to the end of the pass that saw the first one. The variable keeps
        // the figure of the last round only.
        changedRedraws = redrawsOf(page) - before;
    });
    int jobRedraws = 0;
    const qint64 oneJob = medianMs([&] {
        const int before = redrawsOf(page);
        // one version of plan 9 is released: its row's counters change
        const QString id = QStringLiteral("acc-1-rec-9-%1-0").arg(round++);
        // Plan 9 is odd, so its jobs start as 待上传 and this is a real change of state. In an even
        // plan the job would already be 已上架.
        const_cast<FanqieJobStore &>(manager.jobStore()).update(id, [](FanqieUploadJob &j) { j.state = QStringLiteral("已上架"); });
        while (redrawsOf(page) == before)
            QCoreApplication::processEvents();
        jobRedraws = redrawsOf(page) - before;
    });
    int fullRedraws = 0;
    const qint64 full = medianMs([&] {
        const int before = redrawsOf(page);
        // No redraw is expected, so a loop waiting for one might never end; a single pass of the
        // event loop is run instead.
        Q_EMIT app.dailyRunsChanged(); // a full pass over every row; nothing differs
        QCoreApplication::processEvents();
        fullRedraws = redrawsOf(page) - before;
    });
    int forcedRedraws = 0;
    const qint64 forced = medianMs([&] {
        const int before = redrawsOf(page);
        // Same pattern as the step before, with a signal of the upload manager in place of one of
        // the model.
        Q_EMIT manager.accountsChanged(); // every row computed anew; nothing differs
        QCoreApplication::processEvents();
        forcedRedraws = redrawsOf(page) - before;
    });
    QTextStream(stdout) << "50 plans, " << records.size() << " records, " << jobs.size() << " jobs: first drawing "
                        << firstDraw << " ms; one record changed " << oneRecord << " ms (" << changedRedraws
                        << " row redrawn); one job changed " << oneJob << " ms (" << jobRedraws
                        << " row redrawn); a change of the runs " << full << " ms (" << fullRedraws
                        << " rows redrawn); every row computed anew " << forced << " ms (" << forcedRedraws << " rows redrawn)\n";
    return 0;
}
