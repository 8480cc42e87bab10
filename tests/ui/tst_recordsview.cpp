/*
 * Shows RecordsView on a fixture model and checks what a user would read and press: summary
 * labels, cell text, button labels and the effects of clicks. Tests change records through the
 * model or its store and then read the view back, which exercises the path from a record change to
 * the table and the labels. The delegate paints the buttons, so the helpers ask it for labels and
 * rectangles and click on the table's viewport. init() sets up the model and an empty alert list;
 * open() creates the view at the point a test wants it.
 */
#include "ModelFixture.h"
#include "app/AppModel.h"
#include "ui/creation/ButtonStrip.h"
#include "ui/models/GenerationRecordsTableModel.h"
#include "ui/creation/RecordsView.h"
#include "ui/shell/Theme.h"

#include <QApplication>
#include <QLabel>
#include <QTableView>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {

GenerationRecord record(const QString &id, const QString &status)
{
    GenerationRecord r;
    r.id = id;
    r.title = QStringLiteral("歌 ") + id;
    r.status = status;
    r.startedAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    return r;
}

} // namespace

// The task-centre window: the summary lines, the table's cells and the painted buttons.
class TestRecordsView : public QObject
{
    Q_OBJECT
    std::unique_ptr<ModelFixture> fx;
    // Borrowed from the fixture and set again in init() before each test.
    AppModel *model = nullptr;
    std::unique_ptr<RecordsView> view;
    QStringList alerts;

    // Fixes the size and waits until the window is exposed, so that cell rectangles and clicks
    // work on a laid-out table.
    void open()
    {
        view = std::make_unique<RecordsView>(*model);
        view->resize(1100, 680);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }
    // The name must belong to a QLabel in the view, since the lookup result is used without a
    // check.
    QString label(const char *name) const { return view->findChild<QLabel *>(QString::fromLatin1(name))->text(); }
    QModelIndex cell(int row, int column) const { return view->table()->model()->index(row, column); }
    // Button labels in painting order, with a suffix for disabled ones: a disabled "目录" comes back
    // as "目录 (off)".
    QStringList labels(int row, int column) const
    {
        QStringList out;
        for (const StripButton &b : view->delegate()->buttons(cell(row, column)))
            out << b.label + (b.enabled ? QString() : QStringLiteral(" (off)"));
        return out;
    }
    // Clicks the centre of a painted button. The button counts from 0 and must exist in that cell,
    // and the row must be scrolled into view, because the rectangle is in viewport coordinates.
    void press(int row, int column, int button) const
    {
        const QModelIndex index = cell(row, column);
        const QRect rect = view->delegate()->buttonRects(view->table()->visualRect(index), index,
                                                         view->table()->font()).at(button);
        QTest::mouseClick(view->table()->viewport(), Qt::LeftButton, {}, rect.center());
    }

private slots:
    void initTestCase() { applyTheme(*qApp); }
    void init()
    {
        fx = std::make_unique<ModelFixture>();
        model = &fx->makeModel();
        alerts.clear();
        connect(model, &AppModel::alertRequested, this, [this](const QString &text) { alerts << text; });
    }
    // The view was built on a reference to the model, so it goes before the fixture that supplied
    // the model.
    void cleanup()
    {
        view.reset();
        fx.reset();
    }

    void summaryCountsVersionsAndOutcomes()
    {
        open();
        QCOMPARE(label("recordsSummary"), QStringLiteral("共 0 首 · 已取链 0 个版本 · 已保存 0 个版本"));
        QCOMPARE(label("recordsOutcome"), QStringLiteral("成功 0 · 未成功 0"));

        GenerationRecord a = record(QStringLiteral("a"), QStringLiteral("生成成功"));
        a.remoteAudioURLs = QStringList{QStringLiteral("https://x/1.mp3"), QStringLiteral("https://x/2.mp3")};
        a.audioFiles = {QStringLiteral("/x/a1.mp3")};
        GenerationRecord b = record(QStringLiteral("b"), QStringLiteral("保存中"));
        // Two links and one file all come from a. Record b is still saving and counts as neither
        // success nor failure, which leaves a and c for 1 and 1.
        model->setGenerationRecords({a, b, record(QStringLiteral("c"), QStringLiteral("生成失败"))});
        QCOMPARE(label("recordsSummary"), QStringLiteral("共 3 首 · 已取链 2 个版本 · 已保存 1 个版本"));
        QCOMPARE(label("recordsOutcome"), QStringLiteral("成功 1 · 未成功 1"));

        model->setGenerationRecords({a, b, record(QStringLiteral("c"), QStringLiteral("生成失败")),
                                     record(QStringLiteral("d"), QStringLiteral("失败已跳过")),
                                     record(QStringLiteral("e"), QStringLiteral("已停止"))});
        // Skipped and stopped records count as not succeeded too, so c, d and e make 3.
        QCOMPARE(label("recordsOutcome"), QStringLiteral("成功 1 · 未成功 3"));

        // Row by row, the lines follow by the difference.
        model->updateRecord(QStringLiteral("b"), [](GenerationRecord &r) {
            r.status = QStringLiteral("生成成功");
            r.audioFiles = {QStringLiteral("/x/b1.mp3"), QStringLiteral("/x/b2.mp3")};
        });
        model->addGenerationRecord(QStringLiteral("f"), QStringLiteral("新歌"), QStringLiteral("生成失败"));
        // recordStore() hands out a const store; the cast lets the test remove a record directly,
        // so the view has to follow the store's own change.
        auto &store = const_cast<AppModel::GenerationRecordStore &>(model->recordStore());
        store.remove(QStringLiteral("a"));
        // Songs: 5 + 1 added - 1 removed = 5. Links: the 2 of a go with it. Files: 1 + 2 from b -
        // 1 from a = 2.
        QCOMPARE(label("recordsSummary"), QStringLiteral("共 5 首 · 已取链 0 个版本 · 已保存 2 个版本"));
        // Successes: a, plus b, minus a = 1. Failures: the earlier 3 plus f = 4.
        QCOMPARE(label("recordsOutcome"), QStringLiteral("成功 1 · 未成功 4"));
    }

    void cells()
    {
        // Links without files: the row offers play buttons from the URLs, yet its saved column
        // stays at "—".
        GenerationRecord linked = record(QStringLiteral("l"), QStringLiteral("佩洛生成中"));
        linked.remoteAudioURLs = QStringList{QStringLiteral("https://x/1.mp3"), QStringLiteral("https://x/2.mp3")};
        linked.workflow = true;
        linked.error = QStringLiteral("Pello 超时");
        GenerationRecord saved = record(QStringLiteral("s"), QStringLiteral("生成成功"));
        saved.audioFiles = {QStringLiteral("/x/s1.mp3"), QStringLiteral("/x/s2.mp3")};
        saved.workflow = true;
        saved.outputFolder = QStringLiteral("/x");
        model->setGenerationRecords({linked, saved, record(QStringLiteral("n"), QStringLiteral("生成失败"))});
        open();
        QCOMPARE(cell(0, GenerationRecordsTableModel::StatusColumn).data().toString(), QStringLiteral("澜禾生成中"));
        QCOMPARE(cell(0, GenerationRecordsTableModel::SavedColumn).data().toString(), QStringLiteral("—"));
        QCOMPARE(cell(1, GenerationRecordsTableModel::SavedColumn).data().toString(), QStringLiteral("2 个音频"));
        QCOMPARE(labels(0, GenerationRecordsTableModel::PlaybackColumn), (QStringList{"播放 1", "播放 2"}));
        QCOMPARE(labels(1, GenerationRecordsTableModel::PlaybackColumn), (QStringList{"播放 1", "播放 2"}));
        QCOMPARE(labels(2, GenerationRecordsTableModel::PlaybackColumn), QStringList{});
        // "重试" only on workflow records not yet succeeded; "目录" needs a folder
        QCOMPARE(labels(0, GenerationRecordsTableModel::ActionsColumn), (QStringList{"目录 (off)", "重试"}));
        QCOMPARE(labels(1, GenerationRecordsTableModel::ActionsColumn), (QStringList{"目录"}));
        QCOMPARE(labels(2, GenerationRecordsTableModel::ActionsColumn), (QStringList{"目录 (off)"}));

        // the second version plays: its button reads "暂停", the first keeps its label
        model->setPlayingPath(QStringLiteral("https://x/2.mp3"));
        QCOMPARE(labels(0, GenerationRecordsTableModel::PlaybackColumn), (QStringList{"播放 1", "暂停"}));
        // a pressed button is the model's operation, hit through the painted cell
        press(1, GenerationRecordsTableModel::PlaybackColumn, 0);
        // The file path is made up. The button is offered because the record names a file, and the
        // missing file is noticed on the press.
        QCOMPARE(alerts, QStringList{QStringLiteral("本地音频不存在")});
        press(1, GenerationRecordsTableModel::ActionsColumn, 0);
        // "目录" works the same way: a recorded folder enables the button, and whether it can be
        // used is decided on the press.
        QCOMPARE(alerts.last(), QStringLiteral("这条记录没有可用的作品目录"));
        QVERIFY(view->table()->viewport()->findChildren<QWidget *>().isEmpty()); // painted, no widget per row
    }

    void retryButtonRetriesTheRecord()
    {
        GenerationRecord stopped = record(QStringLiteral("t"), QStringLiteral("已停止"));
        stopped.workflow = true;
        model->setGenerationRecords({stopped});
        open();
        // Retrying passes through several statuses quickly, so each change is recorded instead of
        // reading the status once at the end.
        QStringList statuses;
        connect(model, &AppModel::generationRecordsChanged, this,
                [&] { statuses << model->generationRecords().first().status; });
        // Button 1 is "重试", after "目录" at 0. It is there because the record has a workflow and has
        // not succeeded.
        press(0, GenerationRecordsTableModel::ActionsColumn, 1);
        // put back to waiting, then synced at once with the stand-in
        QVERIFY2(statuses.contains(QStringLiteral("等待同步")), qPrintable(statuses.join(u',')));
        // The sync may still be running or may already have moved on; more than two recorded
        // changes stand for the second case.
        QVERIFY(model->activeRecordSyncs().contains(QStringLiteral("t")) || statuses.size() > 2);
    }

    void tenThousandRecordsChangeRowByRow()
    {
        GenerationRecordList many;
        for (int i = 0; i < 10000; ++i)
            many.append(record(QStringLiteral("m%1").arg(i), QStringLiteral("生成中")));
        model->setGenerationRecords(many);
        open();
        // The spies are set up after open(), so the initial fill of the table is not counted.
        QSignalSpy resets(view->table()->model(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(view->table()->model(), &QAbstractItemModel::dataChanged);
        QSignalSpy inserts(view->table()->model(), &QAbstractItemModel::rowsInserted);
        QVERIFY(model->updateRecord(QStringLiteral("m9000"), [](GenerationRecord &r) { r.status = QStringLiteral("生成成功"); }));
        QCOMPARE(changes.size(), 1);
        // Ids carry their row number, so "m9000" must repaint row 9000 and nothing else.
        QCOMPARE(changes.first().at(0).value<QModelIndex>().row(), 9000);
        // a new record goes to the front: one insertion
        model->addGenerationRecord(QStringLiteral("new"), QStringLiteral("新歌"), QStringLiteral("等待提交"));
        QCOMPARE(inserts.size(), 1);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(view->table()->model()->rowCount(), 10001);

        // With HV_ARTIFACTS set, a picture of the window is saved in that folder, which is created
        // if needed; unset or empty skips this step.
        const QString dir = qEnvironmentVariable("HV_ARTIFACTS");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            QVERIFY(view->grab().save(QDir(dir).filePath(QStringLiteral("records-window.png"))));
        }
    }
};

QTEST_MAIN(TestRecordsView)
#include "tst_recordsview.moc"
