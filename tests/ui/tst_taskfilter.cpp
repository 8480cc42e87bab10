/*
 * Takes one TaskFilterProxy through a scripted run of record and criteria changes and compares its
 * rows, after each step, with a filter made afresh over the whole record list. The proxy sits on a
 * GenerationRecordsTableModel over the same AppModel that the steps change, so a record's change
 * has to travel through both models. The steps build on each other: records and criteria carry
 * over from one to the next, so their order matters.
 */
#include "TestSupport.h"
#include "app/AppModel.h"
#include "ui/creation/TaskFilter.h"
#include "ui/models/GenerationRecordsTableModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {

// The fixed UTC start time keeps the records the same on whatever day the test runs.
GenerationRecord record(const QString &id, const QString &status)
{
    GenerationRecord r;
    r.id = id;
    r.title = QStringLiteral("歌") + id;
    r.status = status;
    r.startedAt = QDateTime(QDate(2025, 1, 31), QTime(8, 5), Qt::UTC);
    return r;
}

} // namespace

class TestTaskFilter : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;

private slots:
    void init() { home = std::make_unique<IsolatedHome>(); }
    void cleanup() { home.reset(); }

    // The listed rows are kept by the difference as records come, go and change and as the
    // criteria move; after every step they must be what filtering the whole list afresh gives, and
    // the model must stay sound for its views (Qt's model tester follows every signal).
    void listedRowsMatchAFreshFilter()
    {
        AppModel app;
        app.setGenerationRecords({record(QStringLiteral("a"), QStringLiteral("生成中")),
                                  record(QStringLiteral("b"), QStringLiteral("生成成功")),
                                  record(QStringLiteral("c"), QStringLiteral("平台生成失败")),
                                  record(QStringLiteral("d"), QStringLiteral("等待提交"))});
        GenerationRecordsTableModel table(app);
        TaskFilterProxy proxy(app);
        proxy.setSourceModel(&table);
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Lets steps remove or append a single record directly, where setGenerationRecords would
        // replace the whole list.
        auto &store = const_cast<AppModel::GenerationRecordStore &>(app.recordStore());
        // These three are shared by the steps, the proxy and the fresh filter. A step that changes
        // one must also call criteria(), or the proxy would still hold the old values while the
        // fresh filter uses the new ones.
        QSet<QString> hidden;
        QString search, filter = QStringLiteral("全部");
        const auto criteria = [&] { proxy.setCriteria(hidden, search, filter); };
        const auto status = [&](const char *id, const char *to) {
            app.updateRecord(QString::fromLatin1(id), [to](GenerationRecord &r) { r.status = QString::fromUtf8(to); });
        };
        QSignalSpy resets(&proxy, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&proxy, &QAbstractItemModel::dataChanged);

        struct Step
        {
            const char *name;
            std::function<void()> run;
            bool resets; // the criteria or the whole list changed
        };
        // Under the filter 生成中 the listed ids start as a, d, since 等待提交 counts as generating. They
        // become n, a, d when n comes in first, stay so for m, then n, d when a succeeds, n, b, d
        // when b turns to processing, and n, b once d is removed. The hidden id "gone" belongs to
        // no record.
        const QList<Step> steps{
            {"everything", [] {}, false},
            {"filter 生成中", [&] { filter = QStringLiteral("生成中"); criteria(); }, true},
            {"a new record comes in first", [&] { app.addGenerationRecord(QStringLiteral("n"), QStringLiteral("新"), QStringLiteral("生成中")); }, false},
            {"a new record the filter leaves out", [&] { app.addGenerationRecord(QStringLiteral("m"), QStringLiteral("新"), QStringLiteral("生成成功")); }, false},
            {"a listed record leaves the filter", [&] { status("a", "生成成功"); }, false},
            {"an unlisted record joins it", [&] { status("b", "processing"); }, false},
            {"a listed record changes within it", [&] { status("d", "生成中"); }, false},
            {"a listed record is removed", [&] { store.remove(QStringLiteral("d")); }, false},
            {"an unlisted record is removed", [&] { store.remove(QStringLiteral("m")); }, false},
            {"search", [&] { search = QStringLiteral("歌n"); filter = QStringLiteral("全部"); criteria(); }, true},
            {"search by job key", [&] { search = QStringLiteral("B"); criteria(); }, true},
            {"hide", [&] { search.clear(); hidden = {QStringLiteral("c"), QStringLiteral("gone")}; criteria(); }, true},
            {"a hidden record changes", [&] { status("c", "生成中"); }, false},
            {"needs attention", [&] { hidden.clear(); filter = QStringLiteral("需处理"); criteria(); }, true},
            {"appended at the end", [&] { store.append(record(QStringLiteral("e"), QStringLiteral("生成失败"))); }, false},
            {"reload", [&] { app.setGenerationRecords({record(QStringLiteral("x"), QStringLiteral("生成失败")), record(QStringLiteral("y"), QStringLiteral("生成中"))}); }, true},
            {"back to everything", [&] { filter = QStringLiteral("全部"); criteria(); }, true},
        };
        for (const Step &step : steps) {
            // The spy counts over the whole run, so a step is judged by whether the number grew
            // during it.
            const qsizetype resetsBefore = resets.size();
            step.run();
            const QByteArray name = step.name;
            QStringList fresh, listed;
            for (const GenerationRecord &r : app.generationRecords())
                if (!hidden.contains(r.id) && TaskFilter::matches(r, search, filter))
                    fresh << r.id;
            // Each row is read in two ways, through record() and through the id role, and both
            // must agree. The index in column 1 is mapped to the source and back, which must give
            // the same index.
            for (int row = 0; row < proxy.rowCount(); ++row) {
                listed << proxy.record(row).id;
                QCOMPARE(proxy.index(row, 0).data(GenerationRecordsTableModel::RecordIDRole).toString(), listed.last());
                QCOMPARE(proxy.mapFromSource(proxy.mapToSource(proxy.index(row, 1))), proxy.index(row, 1));
            }
            QVERIFY2(listed == fresh, "after: " + name + " listed " + listed.join(u',').toUtf8());
            // A record's own change never resets the list; only criteria and reloads do.
            QVERIFY2((resets.size() > resetsBefore) == step.resets, "resets after: " + name);
        }
        // What plays now is one announcement for the listed rows, not one per record.
        changed.clear();
        // By now the filter is 全部 and the records are x and y, so the one signal must span rows 0
        // to 1.
        app.setPlayingPath(QStringLiteral("/nothing.mp3"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 0);
        QCOMPARE(changed[0][1].toModelIndex().row(), proxy.rowCount() - 1);
    }
};

// Only models are involved, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestTaskFilter)
#include "tst_taskfilter.moc"
