/*
 * Drives GenerationRecordsTableModel through AppModel and checks the signals it emits and the cell
 * data it returns. The table model is built on a live AppModel, so the tests change records there
 * and read the outcome through spies, display text and custom roles. The first test follows one
 * list through an update, an insert and a load; the second builds a one-record list for each data
 * row.
 */
#include "TestSupport.h"
#include "app/AppModel.h"
#include "ui/models/GenerationRecordsTableModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

// Lets a whole record travel as a test data column and come back through QFETCH.
Q_DECLARE_METATYPE(hv::GenerationRecord)

using namespace hv;
using namespace hv::test;
using M = GenerationRecordsTableModel;

namespace {

GenerationRecord record(const QString &id, const QString &status = QStringLiteral("生成中"))
{
    GenerationRecord r;
    r.id = id;
    r.title = QStringLiteral("歌") + id;
    r.status = status;
    r.startedAt = QDateTime(QDate(2025, 1, 31), QTime(8, 5), Qt::UTC);
    return r;
}

} // namespace

class TestRecordsTableModel : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;

private slots:
    // QtTest calls init() and cleanup() around each data row as well, so a row gets a home of its
    // own.
    void init() { home = std::make_unique<IsolatedHome>(); }
    void cleanup() { home.reset(); }

    // One changed record repaints its own row; inserts and removals move rows, never reset.
    void followsTheStoreRowByRow()
    {
        AppModel app;
        GenerationRecordList list;
        // Ids match row numbers, "0" to "49", so id "17" must show up as row 17.
        for (int i = 0; i < 50; ++i)
            list << record(QString::number(i));
        app.setGenerationRecords(list);
        M model(app);
        // The tester listens from here on and turns a broken item model rule into a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The spies start after the first fill, so they count later changes alone.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        app.updateRecord(QStringLiteral("17"), [](GenerationRecord &r) { r.status = QStringLiteral("生成成功"); });
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 17);
        QCOMPARE(changed[0][1].toModelIndex().row(), 17);
        QCOMPARE(model.index(17, M::StatusColumn).data().toString(), QStringLiteral("生成成功"));

        app.addGenerationRecord(QStringLiteral("new"), QStringLiteral("新歌"), QStringLiteral("正在提交"));
        QCOMPARE(inserted.size(), 1);
        // Argument 1 of rowsInserted is the first new row. 0 means the record went to the front,
        // which moves record "17" to row 18.
        QCOMPARE(inserted[0][1].toInt(), 0);
        QCOMPARE(model.rowCount(), 51);
        QCOMPARE(model.index(0, M::TitleColumn).data().toString(), QStringLiteral("新歌"));
        QCOMPARE(model.index(18, M::StatusColumn).data().toString(), QStringLiteral("生成成功"));

        app.loadGenerationRecords(); // a load replaces the list
        QCOMPARE(reset.size(), 1);
        QCOMPARE(model.rowCount(), int(app.generationRecords().size()));
        // The load must not be reported as row removals besides the reset.
        QCOMPARE(removed.size(), 0);
    }

    void cellsReadAsTheTableShowsThem_data()
    {
        QTest::addColumn<GenerationRecord>("r");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("retry");

        // The second URL is the path the test body sets as playing, so its button reads "暂停" while
        // the first keeps "播放 1".
        GenerationRecord remote = record(QStringLiteral("r"));
        remote.remoteAudioURLs = QStringList{QStringLiteral("https://cdn/1.mp3"), QStringLiteral("https://cdn/2.mp3")};
        remote.workflow = true;
        QTest::newRow("two remote versions, none saved")
            << remote << "生成中" << "—" << QStringList{"播放 1", "暂停"} << false << true;

        // The playing path is a remote URL and matches neither local file, so both buttons offer
        // play. Retry stays hidden although workflow is set.
        GenerationRecord saved = record(QStringLiteral("s"), QStringLiteral("生成成功"));
        saved.remoteAudioURLs = QStringList{};
        saved.audioFiles = QStringList{QStringLiteral("/o/a_1.mp3"), QStringLiteral("/o/a_2.mp3")};
        saved.outputFolder = QStringLiteral("/o");
        saved.workflow = true;
        QTest::newRow("saved versions play locally, success hides retry")
            << saved << "生成成功" << "2 个音频" << QStringList{"播放 1", "播放 2"} << true << false;

        GenerationRecord coded = record(QStringLiteral("c"), QStringLiteral("佩洛 生成失败"));
        coded.error = QStringLiteral("佩洛 超时");
        QTest::newRow("product word replaced, no workflow no retry")
            << coded << "澜禾 生成失败" << "—" << QStringList{} << false << false;
    }
    void cellsReadAsTheTableShowsThem()
    {
        QFETCH(GenerationRecord, r);
        QFETCH(QString, status);
        QFETCH(QString, saved);
        QFETCH(QStringList, labels);
        QFETCH(bool, folder);
        QFETCH(bool, retry);
        AppModel app;
        app.setGenerationRecords({r});
        app.setPlayingPath(QStringLiteral("https://cdn/2.mp3"));
        M model(app);
        QCOMPARE(model.index(0, M::StatusColumn).data().toString(), status);
        QCOMPARE(model.index(0, M::SavedColumn).data().toString(), saved);
        QCOMPARE(model.index(0, M::PlaybackColumn).data(M::VersionLabelsRole).toStringList(), labels);
        QCOMPARE(model.index(0, M::ActionsColumn).data(M::FolderEnabledRole).toBool(), folder);
        QCOMPARE(model.index(0, M::ActionsColumn).data(M::RetryVisibleRole).toBool(), retry);
        // Of the data rows, the last one alone carries an error; the role must return it with the
        // product word replaced, as in the status.
        if (r.error)
            QCOMPARE(model.index(0, M::StatusColumn).data(M::ErrorRole).toString(), QStringLiteral("澜禾 超时"));
    }
};

QTEST_MAIN(TestRecordsTableModel)
#include "tst_recordstablemodel.moc"
