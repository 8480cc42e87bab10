// The task page "生成任务" at 1,000, 10,000 and 50,000 records: opening it, the status filter and the
// search, and one record changing (a row on screen and one off screen, apart), each beside a plain Qt
// table (a filter proxy that lists its rows in one pass and one reset, and a QTableView over the same
// rows, none of the app's code). Prints project / plain in microseconds (medians of a few rounds, the
// two taken in turn, step by step) and the ratio. "--quick" runs once at 200 records.
#include "BenchSupport.h"
#include "PageBench.h"
#include "PlainRowFilter.h"
#include "ui/creation/LazyRowView.h"
#include "ui/creation/TaskPage.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTableView>
#include <QTextStream>
#include <memory>

using namespace hv;
using hv::bench::median;

namespace {

const QStringList statuses{QStringLiteral("生成中"), QStringLiteral("生成成功"), QStringLiteral("等待提交"),
                           QStringLiteral("生成失败"), QStringLiteral("需处理"), QStringLiteral("processing")};

struct PlainRow
{
    QString id, title, status, job, time;
    bool error = false;
    int saved = 0;
};

// The plain table: the rows as a Qt developer would keep them, with the page's columns.
class PlainModel : public QAbstractTableModel
{
public:
    QList<PlainRow> rows;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        const PlainRow &r = rows.at(index.row());
        switch (index.column()) {
        case 0: return r.time;
        case 1: return r.title;
        case 2: return r.status;
        default: return QString::number(r.saved) + QStringLiteral(" 个音频");
        }
    }
    void setStatus(int row, const QString &status)
    {
        rows[row].status = status;
        emit dataChanged(index(row, 0), index(row, 3));
    }
};

// The same search and status filter, written plainly.
class PlainFilter : public bench::PlainRowFilter
{
public:
    QString search;
    QString filter = QStringLiteral("全部");
    void set(const QString &s, const QString &f)
    {
        search = s;
        filter = f;
        refilter();
    }

protected:
    bool accepts(int sourceRow) const override
    {
        const PlainRow &r = static_cast<PlainModel *>(sourceModel())->rows.at(sourceRow);
        if (!search.isEmpty() && !r.title.contains(search, Qt::CaseInsensitive) && !r.job.contains(search, Qt::CaseInsensitive))
            return false;
        if (filter == u"全部" || r.status == filter)
            return true;
        if (filter == u"生成中")
            return r.status == u"生成中" || r.status == u"等待提交" || r.status == u"processing";
        return filter == u"需处理" && (r.status.contains(u"失败") || r.error);
    }
};

struct PlainTable
{
    PlainModel model;
    PlainFilter proxy;
    QTableView view;
    explicit PlainTable(const QList<PlainRow> &rows)
    {
        model.rows = rows;
        proxy.setSourceModel(&model);
        view.verticalHeader()->setDefaultSectionSize(44);
        view.setModel(&proxy);
        view.resize(1200, 820);
        view.show();
    }
};

// Each side's work to the end: what it left for later turns (a layout on a timer, widgets deleted
// later) is charged to it, not to the side timed next.
void settle()
{
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

qint64 elapsedUs(const std::function<void()> &run)
{
    QElapsedTimer t;
    t.start();
    run();
    settle();
    return t.nsecsElapsed() / 1000;
}

struct Figure
{
    QString step;
    qint64 project = 0;
    qint64 plain = 0;
};

// One size: both sides built on the same rows, each step timed in alternating rounds.
QList<Figure> measure(int n, int rounds)
{
    GenerationRecordList records;
    QList<PlainRow> plainRows;
    for (int i = 0; i < n; ++i) {
        GenerationRecord r;
        r.id = QStringLiteral("record-%1").arg(i);
        r.title = QStringLiteral("夜色温柔第%1首").arg(i);
        r.status = statuses[i % statuses.size()];
        r.apiJobId = QStringLiteral("job-%1").arg(i);
        r.startedAt = QDateTime::fromSecsSinceEpoch(1700000000 + i, Qt::UTC);
        if (i % 7 == 0)
            r.error = QStringLiteral("封面下载失败");
        records.append(r);
        plainRows.append({r.id, r.title, r.status, *r.apiJobId, r.startedAt.toString(), r.error.has_value(), 0});
    }
    bench::PageBench bench;
    bench.app.setGenerationRecords(records);
    PageState &state = bench.state;

    QList<qint64> openProject, openPlain;
    for (int round = 0; round < rounds; ++round) {
        openProject << elapsedUs([&] {
            TaskPage page(bench.context);
            page.resize(1200, 820);
            page.show();
            QCoreApplication::processEvents();
        });
        openPlain << elapsedUs([&] { PlainTable table(plainRows); QCoreApplication::processEvents(); });
    }
    QList<Figure> out{{QStringLiteral("open"), median(openProject), median(openPlain)}};

    auto page = std::make_unique<TaskPage>(bench.context);
    page->resize(1200, 820);
    page->show();
    PlainTable table(plainRows);
    QCoreApplication::processEvents();

    struct Change
    {
        QString step, search, filter;
    };
    // Each step starts from everything listed, as a user's first choice does.
    const QList<Change> changes{
        {QStringLiteral("filter 全部 → 生成中"), QString(), QStringLiteral("生成中")},
        {QStringLiteral("filter 全部 → 生成成功"), QString(), QStringLiteral("生成成功")},
        {QStringLiteral("filter 全部 → 需处理"), QString(), QStringLiteral("需处理")},
        {QStringLiteral("search \"第12\""), QStringLiteral("第12"), QStringLiteral("全部")},
        {QStringLiteral("search \"job-99\""), QStringLiteral("job-99"), QStringLiteral("全部")},
    };
    for (const Change &c : changes) {
        QList<qint64> project, plain, back, plainBack;
        for (int round = 0; round < rounds; ++round) {
            project << elapsedUs([&] {
                state.setTaskSearch(c.search);
                state.setTaskFilter(c.filter);
            });
            back << elapsedUs([&] {
                state.setTaskSearch(QString());
                state.setTaskFilter(QStringLiteral("全部"));
            });
            plain << elapsedUs([&] { table.proxy.set(c.search, c.filter); });
            plainBack << elapsedUs([&] { table.proxy.set(QString(), QStringLiteral("全部")); });
        }
        out << Figure{c.step, median(project), median(plain)}
            << Figure{QStringLiteral("  and back to all"), median(back), median(plainBack)};
    }

    // One record changes its status: a row on screen, then one far down the list.
    for (const int row : {1, n / 2 + 1}) {
        QList<qint64> project, plain;
        for (int round = 0; round < rounds * 3; ++round) {
            const QString status = statuses[(row + round + 1) % statuses.size()];
            project << elapsedUs([&] {
                bench.app.updateRecord(records.at(row).id, [&](GenerationRecord &r) { r.status = status; });
            });
            plain << elapsedUs([&] { table.model.setStatus(row, status); });
        }
        out << Figure{row == 1 ? QStringLiteral("one record changes, on screen") : QStringLiteral("one record changes, off screen"),
                      median(project), median(plain)};
    }
    if (page->list()->model()->rowCount() != n)
        out.clear(); // the page lost rows: no figure is worth printing
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    bench::readQuick(argc, argv);
    const bench::ScratchHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);

    QTextStream out(stdout);
    out << "task page 生成任务 beside a plain filter proxy (one reset per change) + QTableView; project / plain (us), ratio\n";
    for (const int n : bench::recordCounts()) {
        const QList<Figure> figures = measure(n, bench::rounds(5));
        if (figures.isEmpty())
            return 1;
        out << n << " records\n";
        for (const Figure &f : figures)
            out << "  " << f.step << ": " << f.project << " / " << f.plain << ", " << bench::ratio(f.project, f.plain) << "\n";
        out.flush();
    }
    return 0;
}
