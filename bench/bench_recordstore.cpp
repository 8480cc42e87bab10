// 10,000 records, one record changed 5 times in a burst: how often and how long the records file is
// written, each change saved at once (as before the store) against coalesced saves; then the repaint
// of the records table for one changed row, row-level against a list-wide change. Medians of rounds.
#include "BenchSupport.h"
#include "app/AppModel.h"
#include "base/AppIdentity.h"
#include "ui/models/GenerationRecordsTableModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>

using namespace hv;

namespace {

// Compares a narrow way and a broad way of handling one changed record, first for the file and
// then for the screen. The first part counts writes in the record store, flushing after each
// change in one run and leaving the write to the store's delay in the other. The second part shows
// the same model in a table and times the next paint, after a one-record update and after
// replacing the whole list. Both parts change the record at index 5, and both rely on the event
// loop being run by hand.
GenerationRecordList makeRecords()
{
    GenerationRecordList records;
    const QDateTime start = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < bench::sized(10000); ++i) {
        GenerationRecord r;
        r.id = QStringLiteral("record-%1").arg(i);
        r.title = QStringLiteral("夜色温柔第%1首").arg(i);
        r.status = QStringLiteral("生成成功");
        r.startedAt = start.addSecs(-i * 60);
        r.outputFolder = QStringLiteral("/home/user/Downloads/澜禾音乐成品/夜色温柔第%1首").arg(i);
        r.audioFiles = {*r.outputFolder + QStringLiteral("/版本1/a_1.mp3"), *r.outputFolder + QStringLiteral("/版本2/a_2.mp3")};
        r.apiJobId = QStringLiteral("job-%1").arg(i);
        r.remoteAudioURLs = QStringList{QStringLiteral("https://cdn.example/%1-1.mp3").arg(i)};
        r.workflow = true;
        r.lyrics = QStringLiteral("[主歌]\n夜色温柔 晚风轻轻吹过\n我在街角 等一个你\n[副歌]\n别走 别走\n").repeated(3);
        records.append(r);
    }
    return records;
}

// Counts the paints of the table's viewport.
class PaintCounter : public QObject
{
public:
    // Only ever grows; callers compare it with an earlier reading.
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on, so the viewport still paints.
        return false;
    }
};

// Runs the loop until the viewport has painted once more; returns the microseconds since start.
qint64 untilPainted(PaintCounter &counter, const QElapsedTimer &since)
{
    // Read when the wait begins, so a paint that already happened during the change doesn't end
    // it; another one has to follow.
    const int before = counter.paints;
    // The 5 ms limit the length of one call, not the whole wait: the loop ends only with a paint.
    while (counter.paints == before)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return since.nsecsElapsed() / 1000;
}

} // namespace

int main(int argc, char *argv[])
{
    bench::readQuick(argc, argv);
    QTemporaryDir home;
    // Each variable gets its own folder in the temporary directory, named after itself. This must
    // come before the application and the model, so that the records file is looked up there and
    // not in the user's own home.
    for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        qputenv(name, (home.path() + '/' + name).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(identity::organization);
    QCoreApplication::setApplicationName(identity::application);
    QTextStream out(stdout);

    const GenerationRecordList records = makeRecords();
    AppModel model;
    model.setGenerationRecords(records);
    const QString id = QStringLiteral("record-5");
    // The number makes each of the five texts differ from the one before, so every call is a real
    // change. It asks for a save but doesn't force the write.
    const auto change = [&](int n) {
        model.updateRecord(id, [n](GenerationRecord &r) { r.status = QStringLiteral("保存中 %1").arg(n); });
        model.saveGenerationRecords();
    };

    QList<qint64> eachMs, burstMs, burstGuiUs;
    qint64 eachWrites = 0, burstWrites = 0;
    for (int round = 0; round < bench::rounds(5); ++round) {
        // The store's count runs on over all rounds, so each half takes its own starting value.
        const qint64 w0 = model.recordStore().writeCount();
        QElapsedTimer t;
        t.start();
        for (int n = 0; n < 5; ++n) {
            change(n);
            // Flushing inside the loop is what makes this the uncoalesced case.
            model.flushGenerationRecords(); // every change written at once
        }
        eachMs << t.elapsed();
        eachWrites = model.recordStore().writeCount() - w0;

        const qint64 w1 = model.recordStore().writeCount();
        t.restart();
        for (int n = 0; n < 5; ++n)
            change(n);
        // Read before the event loop runs again, so a write waiting on the store's timer is not in
        // it.
        burstGuiUs << t.nsecsElapsed() / 1000; // what the burst costs the GUI thread before its write
        // The delayed write needs the event loop to fire, and the rising count shows that it is
        // done.
        while (model.recordStore().writeCount() == w1)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The fixed waiting time is taken off to leave the work itself: if the delay were 300 ms
        // and 340 ms had passed, 40 would be noted.
        burstMs << t.elapsed() - StoreBase::defaultSaveDelay.count();
        burstWrites = model.recordStore().writeCount() - w1;
    }
    QFile file(AppModel::recordsFileURL(false));
    out << "records file: " << records.size() << " records, " << file.size() / 1024 << " KiB; one record changed 5 times in a burst\n"
        << "  each change saved at once: " << eachWrites << " writes, " << bench::median(eachMs) << " ms\n"
        << "  coalesced store:           " << burstWrites << " write, " << bench::median(burstMs)
        << " ms past the " << StoreBase::defaultSaveDelay.count() << " ms burst window (the 5 changes: "
        << bench::median(burstGuiUs) << " us)\n";

    // Declared after the model and before the view, so the view goes first on exit, then the
    // table, then the model.
    GenerationRecordsTableModel table(model);
    QTableView view;
    view.setModel(&table);
    view.resize(1200, 800);
    view.show();
    PaintCounter counter;
    view.viewport()->installEventFilter(&counter);
    // The first paint draws the whole window and must be over before timing starts, or it would
    // count for the first changed row.
    while (counter.paints == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    QList<qint64> rowUs, resetUs;
    for (int round = 0; round < bench::rounds(9); ++round) {
        QElapsedTimer t;
        t.start();
        // The title carries the round number, so no round sets the text that is already there.
        model.updateRecord(id, [round](GenerationRecord &r) { r.title = QStringLiteral("改名 %1").arg(round); });
        rowUs << untilPainted(counter, t);

        t.restart();
        GenerationRecordList all = model.generationRecords();
        // Index 5 is the record with the id used above, so both ways change the same row. Copying
        // the list and handing it back belong to the time, as they are part of a list-wide change.
        all[5].title = QStringLiteral("整表 %1").arg(round);
        model.setGenerationRecords(all); // a list-wide change, as every change was before
        resetUs << untilPainted(counter, t);
    }
    out << "records table, one changed row among " << records.size() << " (offscreen, 1200x800): row-level repaint "
        << bench::median(rowUs) << " us, list-wide change " << bench::median(resetUs) << " us\n";
    return 0;
}
