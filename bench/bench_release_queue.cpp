// The release queue over a long-used app: manager start-up with 20,000 jobs, then the records
// observer's first pass and one heartbeat tick's queue calls over the 10,000 songs (half of them from
// daily plans, 500 daily runs), beside a plain parse of the jobs file, and the blocker sentences of 50
// daily runs as the daily page shows them; medians of five rounds.
#include "BenchSupport.h"
#include "ReleaseSeed.h"
#include "generation/RecordStatus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>

using namespace hv;

int main(int argc, char *argv[])
{
    bench::readQuick(argc, argv);
    const bench::ScratchHome home;
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(identity::organization);
    QCoreApplication::setApplicationName(identity::application);

    const bench::ReleaseSeed seed = bench::makeReleaseSeed(bench::sized(10000));
    const QByteArray data = encodeFanqieUploadJobs(seed.jobs);
    if (!bench::storeAccountsAndReceipts(seed))
        return 1;

    // The songs behind the jobs; every other one from a daily plan of its account, ten songs a run.
    GenerationRecordList records;
    QList<DailyMusicPlan> plans;
    QList<DailyMusicRun> runs;
    QSet<QString> planIDs, dailyRecords;
    for (int a = 0; a < 4; ++a) {
        DailyMusicPlan plan;
        plan.id = QStringLiteral("plan-%1").arg(a);
        plan.accountID = seed.accounts[a].id;
        plan.autoUpload = true;
        plans << plan;
        planIDs << plan.id;
    }
    for (int song = 0; song < seed.jobs.size() / 2; ++song) {
        GenerationRecord r;
        r.id = QStringLiteral("record-%1").arg(song);
        r.title = QStringLiteral("夜色温柔第%1首").arg(song);
        r.status = RecordStatus::succeeded;
        r.audioFiles = {QStringLiteral("/nonexistent/%1/a.mp3").arg(song), QStringLiteral("/nonexistent/%1/b.mp3").arg(song)};
        if (song % 2 == 0) {
            const int a = song % 4;
            r.dailyPlanID = plans[a].id;
            r.releaseAccountID = seed.accounts[a].id;
            dailyRecords << r.id;
            if (runs.isEmpty() || runs.last().requestIDs.size() == 10 || runs.last().planID != plans[a].id) {
                DailyMusicRun run;
                run.id = QStringLiteral("run-%1").arg(runs.size());
                run.planID = plans[a].id;
                runs << run;
            }
            runs.last().requestIDs << r.id;
        }
        records << r;
    }

    QList<qint64> parses, startUps, observers, ticks, blockers;
    for (int round = 0; round < bench::rounds(5); ++round) {
        if (!bench::writeFileBytes(FanqieUploadManager::jobsURL(), data))
            return 1;
        QElapsedTimer t;
        t.start();
        if (!QJsonDocument::fromJson(data).isArray())
            return 1;
        parses << t.elapsed();
        t.restart();
        FanqieUploadManager manager;
        startUps << t.elapsed();
        if (manager.jobs().size() != seed.jobs.size())
            return 1;
        manager.setAutomaticQueue(true);
        t.restart();
        manager.reconcile(records, QString());
        manager.reconcileDaily(records, plans, QString());
        manager.processDailyUploads(planIDs, plans, runs, records);
        observers << t.elapsed();
        t.restart();
        manager.reconcileDaily(records, plans, QString());
        manager.processDailyUploads(planIDs, plans, runs, records);
        manager.processAutomaticQueue(dailyRecords);
        ticks << t.elapsed();
        // The daily page's redraw: one blocker sentence per row, 50 rows (in microseconds).
        t.restart();
        qsizetype sentences = 0;
        const qsizetype rows = std::min<qsizetype>(50, runs.size());
        for (qsizetype i = 0; i < rows; ++i)
            sentences += manager.artistRunBlocker(runs[i], records, true).size();
        blockers << t.nsecsElapsed() / 1000;
        if (sentences == 0)
            return 1;
    }
    QTextStream(stdout) << seed.jobs.size() << " jobs, " << records.size() << " records, " << runs.size()
                        << " daily runs: plain JSON parse median " << bench::median(parses) << " ms, manager start-up median "
                        << bench::median(startUps) << " ms, records observer pass median " << bench::median(observers)
                        << " ms, heartbeat queue calls median " << bench::median(ticks) << " ms\n"
                        << "  " << std::min<qsizetype>(50, runs.size()) << " blocker sentences (the daily page's rows) median " << bench::median(blockers) << " us\n";
    return 0;
}
