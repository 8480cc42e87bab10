// Loads and saves a records file of 10,000 records, and runs one sync pass over 1,000 saved records;
// prints the median of a few rounds.
#include "StartupProcess.h"
#include "base/AppIdentity.h"
#include "app/AppModel.h"
#include "base/Clock.h"
#include "generation/RecordPollingPolicy.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTextStream>
#include <algorithm>
#include <ctime>
#include <qcoro/qcorotask.h>

using namespace hv;

// Measures writing and reading the whole records file through AppModel, then the cost of a sync
// pass that should find nothing to do. The file rounds each use a new model inside a scratch home,
// and the load reads what the save just before it wrote. The sync rounds share one model, whose
// records are first completed so that the polling policy should select none. A wrong record count
// or any selected record ends the program with 1.
int main(int argc, char *argv[])
{
    bench::readQuick(argc, argv);
    const bench::ScratchHome home;
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(identity::organization);
    QCoreApplication::setApplicationName(identity::application);

    const int count = bench::sized(10000);
    GenerationRecordList records = bench::makeRecords(count);
    for (GenerationRecord &r : records)
        r.dailyStyle = QStringLiteral("伤感情歌, 钢琴, 女声");

    QList<qint64> saves, loads;
    for (int round = 0; round < bench::rounds(5); ++round) {
        AppModel model;
        model.setGenerationRecords(records);
        // Started after the records are set, so filling the model is not counted as saving.
        QElapsedTimer t;
        t.start();
        // Saves are coalesced: the flush is the write itself.
        model.saveGenerationRecords();
        // Without this call the time would be read before the file is written, and the load below
        // would not find this round's data.
        model.flushGenerationRecords();
        saves << t.elapsed();
        t.restart();
        model.loadGenerationRecords();
        loads << t.elapsed();
        if (model.generationRecords().size() != records.size()) {
            QTextStream(stderr) << "loaded " << model.generationRecords().size() << " of " << records.size() << "\n";
            return 1;
        }
    }
    QFile file(AppModel::recordsFileURL(false));
    QTextStream(stdout) << count << " records, " << file.size() / 1024 << " KiB: save median " << bench::median(saves)
                        << " ms, load median " << bench::median(loads) << " ms\n";

    // One sync pass over 1,000 records that need nothing: every version and cover address is saved.
    GenerationRecordList saved = records.mid(0, bench::sized(1000));
    // Covers are keyed by the audio address they belong to. Each record must already have at least
    // two audio addresses, since both are read without a check.
    for (GenerationRecord &r : saved) {
        r.startedAt = hv::clock().now().addSecs(-3600);
        r.remoteCoverURLs = QMap<QString, QString>{{r.remoteAudioURLs->at(0), QStringLiteral("https://cdn.example/c1.jpg")},
                                                   {r.remoteAudioURLs->at(1), QStringLiteral("https://cdn.example/c2.jpg")}};
    }
    QList<qint64> passes;
    AppModel model;
    model.setGenerationRecords(saved);
    for (int round = 0; round < bench::rounds(5); ++round) {
        // Processor time of this thread rather than time on the clock, so waiting and other
        // programs don't add to it.
        const qint64 start = bench::threadCpuMicros();
        // With no ids the loop below does nothing, and the pass costs just the selection over the
        // list.
        const QStringList ids = RecordPollingPolicy::select(model.generationRecords(), hv::clock().now());
        for (const QString &id : ids)
            QCoro::waitFor(model.syncRecord(id));
        passes << bench::threadCpuMicros() - start;
        // A selected record would mean that real sync work was timed, so the figure would no
        // longer stand for an idle pass.
        if (!ids.isEmpty())
            return 1;
    }
    QTextStream(stdout) << "sync pass over " << saved.size() << " saved records: median " << bench::median(passes) << " us of GUI-thread time\n";
    return 0;
}
