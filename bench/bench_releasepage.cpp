// The release records page at 2,000, 20,000 and 100,000 jobs of one account (two a record): opening it, each status
// filter and one job changing state (a row on screen and one off screen, apart; then a change that
// only its own row shows), each against a plain table over the same rows (a filter proxy that lists
// its rows in one pass and one reset, a table view and the page's counter line, nothing of the app's). Each step is timed on both sides in turn, round by round. Prints
// project / baseline in microseconds and the ratio. With --quick it runs once at 400 jobs.
#include "PageBench.h"
#include "BenchSupport.h"
#include "PlainRowFilter.h"
#include "ui/release/PendingPage.h"
#include "ui/release/ReleaseRecordRules.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTableView>
#include <QTextStream>
#include <QVBoxLayout>
#include <memory>

using namespace hv;
using hv::bench::median;

namespace {

const QStringList &states()
{
    static const QStringList list{QStringLiteral("待上传"), QStringLiteral("预检通过"), QStringLiteral("等待授权"),
                                  QStringLiteral("已提交"), QStringLiteral("审核中"), QStringLiteral("已上架"),
                                  QStringLiteral("未通过"), QStringLiteral("资料不全")};
    return list;
}

// Each side's work to the end: what it left for later turns (painting, widgets deleted later) is
// charged to it, not to the side timed next.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// What the user waits for: the step, then the events it left behind, painting included.
qint64 elapsedUs(const std::function<void()> &step)
{
    QElapsedTimer t;
    t.start();
    step();
    settle();
    return t.nsecsElapsed() / 1000;
}

// The baseline: the same rows as plain values in a table model, the same four filters in a plain
// filter proxy, a QTableView, and above it the page's counter line (jobs by state) in a label, kept
// by difference: the same things on screen as the page shows.
struct PlainRow
{
    QString id;
    QString title;
    QString state;
    QString mark;
    QString detail;
};

class PlainModel : public QAbstractTableModel
{
public:
    QList<PlainRow> rows;
    QHash<QString, int> counts;
    QPointer<QLabel> counter;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        const PlainRow &r = rows.at(index.row());
        switch (index.column()) {
        case 0: return r.title;
        case 1: return r.state;
        case 2: return r.mark;
        default: return r.detail;
        }
    }
    void count()
    {
        counts.clear();
        for (const PlainRow &r : std::as_const(rows))
            ++counts[r.state];
    }
    QString counterLine() const
    {
        QStringList line;
        for (const QString &state : {QStringLiteral("预检通过"), QStringLiteral("等待授权"), QStringLiteral("已提交"),
                                     QStringLiteral("审核中"), QStringLiteral("已上架"), QStringLiteral("未通过")})
            line << state + u' ' + QString::number(counts.value(state));
        return line.join(QStringLiteral("  "));
    }
    void setState(int row, const QString &state)
    {
        --counts[rows[row].state];
        ++counts[state];
        rows[row].state = state;
        emit dataChanged(index(row, 0), index(row, 3));
        if (counter)
            counter->setText(counterLine());
    }
    void setDetail(int row, const QString &detail)
    {
        rows[row].detail = detail;
        emit dataChanged(index(row, 0), index(row, 3));
    }
};

class PlainFilter : public bench::PlainRowFilter
{
public:
    QString filter = QStringLiteral("全部");
    void setFilter(const QString &f)
    {
        filter = f;
        refilter();
    }

protected:
    bool accepts(int sourceRow) const override
    {
        const PlainRow &r = static_cast<const PlainModel *>(sourceModel())->rows.at(sourceRow);
        static const QStringList released{QStringLiteral("已提交"), QStringLiteral("审核中"), QStringLiteral("已上架")};
        static const QStringList failures{QStringLiteral("待重试"), QStringLiteral("资料不全"), QStringLiteral("待核对"),
                                          QStringLiteral("需在 Chrome 上传"), QStringLiteral("未通过")};
        const bool isReleased = r.mark == u"已发行" || released.contains(r.state);
        const bool isFailed = r.mark == u"发行失败" || failures.contains(r.state);
        if (filter == u"全部")
            return true;
        if (filter == u"已发行")
            return isReleased;
        if (filter == u"发行失败")
            return isFailed;
        if (filter == u"进行中")
            return !isReleased && !isFailed;
        return false;
    }
};

FanqieUploadJobList makeJobs(const FanqieAccount &account, int count, const QString &home)
{
    FanqieUploadJobList jobs;
    jobs.reserve(count);
    for (int i = 0; i < count; ++i) {
        FanqieUploadJob j;
        j.recordID = QStringLiteral("rec-%1").arg(i / 2);
        j.id = account.id + u'-' + j.recordID + u'-' + QString::number(i % 2);
        j.accountID = account.id;
        j.version = i % 2;
        j.title = QStringLiteral("晚风 %1").arg(i / 2);
        j.audioPath = home + u'/' + j.id + QStringLiteral(".mp3");
        j.musicianID = QStringLiteral("m-1");
        j.state = states().at(i % states().size());
        j.detail = QStringLiteral("等待处理");
        jobs << j;
    }
    return jobs;
}

// The two sides of one size, each with its list open.
struct Sides
{
    bench::PageBench &bench;
    FanqieJobStore &store;
    std::unique_ptr<PendingPage> page;
    PlainModel model;
    std::unique_ptr<PlainFilter> filter;
    std::unique_ptr<QWidget> window;

    void openPage()
    {
        page = std::make_unique<PendingPage>(bench.context);
        page->resize(1200, 900);
        page->show();
    }
    void openPlain()
    {
        filter = std::make_unique<PlainFilter>();
        filter->setSourceModel(&model);
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        model.counter = new QLabel(model.counterLine());
        layout->addWidget(model.counter);
        auto *view = new QTableView;
        view->setModel(filter.get());
        layout->addWidget(view);
        window->resize(1200, 900);
        window->show();
    }
};

struct Figure
{
    QString step;
    qint64 project = 0;
    qint64 plain = 0;
};

// Times each step on both sides in turn, round by round: the project's step, then the plain one's.
template<typename Project, typename Plain>
Figure alternate(const QString &step, int rounds, Project project, Plain plain)
{
    QList<qint64> a, b;
    for (int round = 0; round < rounds; ++round) {
        a << project(round);
        b << plain(round);
    }
    return {step, median(a), median(b)};
}

QList<Figure> measure(bench::PageBench &bench, const FanqieUploadJobList &jobs, int rounds)
{
    bench.setJobs(jobs);
    Sides sides{bench, const_cast<FanqieJobStore &>(bench.manager.jobStore()), {}, {}, {}, {}};
    // The rows are in memory before the view opens, as the jobs are in the store for the page.
    sides.model.rows.reserve(jobs.size());
    for (const FanqieUploadJob &j : jobs)
        sides.model.rows << PlainRow{j.id, j.title, j.state, j.releaseMark.value_or(QString()), j.detail};
    sides.model.count();

    QList<Figure> out;
    out << alternate(QStringLiteral("open"), rounds,
                     [&](int) {
                         sides.page.reset();
                         settle();
                         return elapsedUs([&] { sides.openPage(); });
                     },
                     [&](int) {
                         sides.window.reset();
                         sides.filter.reset();
                         settle();
                         return elapsedUs([&] { sides.openPlain(); });
                     });
    // Each filter is switched to from "全部" (from "已发行" for "全部" itself).
    const auto setProject = [&](const QString &option) { bench.state.setPendingFilter(option); };
    const auto setPlain = [&](const QString &option) { sides.filter->setFilter(option); };
    for (const QString &option : ReleaseRecords::filterOptions()) {
        const QString from = option != u"全部" ? QStringLiteral("全部") : QStringLiteral("已发行");
        const auto step = [&](const auto &set) {
            return [&, set](int) {
                elapsedUs([&] { set(from); });
                return elapsedUs([&] { set(option); });
            };
        };
        out << alternate(QStringLiteral("filter ") + option, rounds, step(setProject), step(setPlain));
    }
    setProject(QStringLiteral("全部"));
    setPlain(QStringLiteral("全部"));
    // One job changes state, its state moving on each time (the counter line with it): a row on
    // screen, then one far down. Then that one changes only what its own row shows.
    const auto next = [](int round) { return states().at((round + 1) % states().size()); };
    for (const bool onScreen : {true, false}) {
        const int row = onScreen ? 1 : int(jobs.size()) - 2;
        out << alternate(
            onScreen ? QStringLiteral("one job changes state, on screen") : QStringLiteral("one job changes state, off screen"),
            3 * rounds,
            [&](int round) {
                return elapsedUs([&] { sides.store.updateAt(row, [&](FanqieUploadJob &j) { j.state = next(round); }); });
            },
            [&](int round) { return elapsedUs([&] { sides.model.setState(row, next(round)); }); });
    }
    const int far = int(jobs.size()) - 2;
    const auto detail = [](int round) { return QStringLiteral("上传中 %1%").arg(round); };
    out << alternate(
        QStringLiteral("one job changes its detail only, off screen"), 3 * rounds,
        [&](int round) {
            return elapsedUs([&] { sides.store.updateAt(far, [&](FanqieUploadJob &j) { j.detail = detail(round); }); });
        },
        [&](int round) { return elapsedUs([&] { sides.model.setDetail(far, detail(round)); }); });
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

    bench::PageBench bench;
    bench.manager.setSelectedAccountID(bench.account.id);

    QTextStream out(stdout);
    out << "release records page, jobs of one account: project / plain table (us), ratio\n";
    qint64 onScreenAtFirst = 0;
    for (const int size : bench::recordCounts()) {
        // Two jobs a record, as the app keeps them.
        const QList<Figure> figures = measure(bench, makeJobs(bench.account, 2 * size, home.path()), bench::rounds(5));
        out << size << " records, " << 2 * size << " jobs\n";
        for (const Figure &f : figures) {
            out << "  " << f.step << ": " << f.project << " / " << f.plain << "  " << bench::ratio(f.project, f.plain);
            if (f.step.endsWith(u"on screen")) {
                onScreenAtFirst = onScreenAtFirst ? onScreenAtFirst : f.project;
                out << "  (against the first size: " << bench::ratio(f.project, onScreenAtFirst) << ")";
            }
            out << "\n";
        }
        out.flush();
    }
    return 0;
}
