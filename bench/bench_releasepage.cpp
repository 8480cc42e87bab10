// The release records page at 1,000, 10,000 and 50,000 jobs of one account: opening it, each status
// filter and one job changing state, each against a plain table over the same rows (a filter proxy
// and a table view, nothing of the app's). Prints project / baseline in microseconds and the ratio.
// With --quick it runs once at 200 jobs.
#include "PageBench.h"
#include "BenchSupport.h"
#include "ui/release/PendingPage.h"
#include "ui/release/ReleaseRecordRules.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTextStream>
#include <algorithm>
#include <memory>

using namespace hv;

namespace {

const QStringList &states()
{
    static const QStringList list{QStringLiteral("待上传"), QStringLiteral("预检通过"), QStringLiteral("等待授权"),
                                  QStringLiteral("已提交"), QStringLiteral("审核中"), QStringLiteral("已上架"),
                                  QStringLiteral("未通过"), QStringLiteral("资料不全")};
    return list;
}

// What the user waits for: the step, then the events it left behind, painting included.
qint64 elapsedUs(const std::function<void()> &step)
{
    QElapsedTimer t;
    t.start();
    step();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    return t.nsecsElapsed() / 1000;
}

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// The baseline: the same rows as plain values in a table model, the same four filters in a
// QSortFilterProxyModel, a QTableView.
struct PlainRow
{
    QString id;
    QString title;
    QString state;
    QString mark;
};

class PlainModel : public QAbstractTableModel
{
public:
    QList<PlainRow> rows;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        const PlainRow &r = rows.at(index.row());
        return index.column() == 0 ? r.title : index.column() == 1 ? r.state : r.mark;
    }
    void setState(int row, const QString &state)
    {
        rows[row].state = state;
        emit dataChanged(index(row, 0), index(row, 2));
    }
};

class PlainFilter : public QSortFilterProxyModel
{
public:
    QString filter = QStringLiteral("全部");
    void setFilter(const QString &f)
    {
        filter = f;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &) const override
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

struct Times
{
    qint64 open = 0;
    QList<qint64> filters; // one median per option, in option order
    qint64 oneJob = 0;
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

// Each filter is switched to from "全部" and back, rounds times; the median of switching to it.
template<typename SetFilter>
QList<qint64> filterTimes(int rounds, SetFilter setFilter)
{
    QList<qint64> out;
    for (const QString &option : ReleaseRecords::filterOptions()) {
        QList<qint64> times;
        for (int round = 0; round < rounds; ++round) {
            if (option != u"全部")
                elapsedUs([&] { setFilter(QStringLiteral("全部")); });
            else
                elapsedUs([&] { setFilter(QStringLiteral("已发行")); });
            times << elapsedUs([&] { setFilter(option); });
        }
        out << median(times);
    }
    setFilter(QStringLiteral("全部"));
    return out;
}

Times project(bench::PageBench &bench, const FanqieUploadJobList &jobs, int rounds)
{
    Times t;
    bench.setJobs(jobs);
    std::unique_ptr<PendingPage> page;
    QList<qint64> opens;
    for (int round = 0; round < rounds; ++round) {
        page.reset();
        QCoreApplication::processEvents();
        opens << elapsedUs([&] {
            page = std::make_unique<PendingPage>(bench.context);
            page->resize(1200, 900);
            page->show();
        });
    }
    t.open = median(opens);
    t.filters = filterTimes(rounds, [&](const QString &option) { bench.state.setPendingFilter(option); });
    auto &store = const_cast<FanqieJobStore &>(bench.manager.jobStore());
    QList<qint64> changes;
    for (int round = 0; round < 3 * rounds; ++round) {
        // A job on screen and one far down, in turn; its state moves on each time.
        const int row = round % 2 ? 1 : int(jobs.size()) - 2;
        changes << elapsedUs([&] {
            store.updateAt(row, [round](FanqieUploadJob &j) { j.state = states().at((round + 1) % states().size()); });
        });
    }
    t.oneJob = median(changes);
    return t;
}

Times baseline(const FanqieUploadJobList &jobs, int rounds)
{
    Times t;
    // The rows are in memory before the view opens, as the jobs are in the store for the page.
    auto model = std::make_unique<PlainModel>();
    model->rows.reserve(jobs.size());
    for (const FanqieUploadJob &j : jobs)
        model->rows << PlainRow{j.id, j.title, j.state, j.releaseMark.value_or(QString())};
    std::unique_ptr<QTableView> view;
    std::unique_ptr<PlainFilter> filter;
    QList<qint64> opens;
    for (int round = 0; round < rounds; ++round) {
        view.reset();
        filter.reset();
        QCoreApplication::processEvents();
        opens << elapsedUs([&] {
            filter = std::make_unique<PlainFilter>();
            filter->setSourceModel(model.get());
            view = std::make_unique<QTableView>();
            view->setModel(filter.get());
            view->resize(1200, 900);
            view->show();
        });
    }
    t.open = median(opens);
    t.filters = filterTimes(rounds, [&](const QString &option) { filter->setFilter(option); });
    QList<qint64> changes;
    for (int round = 0; round < 3 * rounds; ++round) {
        const int row = round % 2 ? 1 : int(jobs.size()) - 2;
        changes << elapsedUs([&] { model->setState(row, states().at((round + 1) % states().size())); });
    }
    t.oneJob = median(changes);
    return t;
}

QString ratio(qint64 project, qint64 baseline)
{
    return baseline > 0 ? QString::number(double(project) / double(baseline), 'f', 2) + u'x' : QStringLiteral("n/a");
}

} // namespace

int main(int argc, char *argv[])
{
    const bench::ScratchHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const bool quick = QCoreApplication::arguments().contains(QStringLiteral("--quick"));
    const QList<int> sizes = quick ? QList<int>{200} : QList<int>{1000, 10000, 50000};
    const int rounds = quick ? 1 : 5;

    bench::PageBench bench;
    bench.manager.setSelectedAccountID(bench.account.id);

    QTextStream out(stdout);
    out << "release records page, jobs of one account: project / plain table (us), ratio\n";
    qint64 oneJobAtFirst = 0;
    for (const int size : sizes) {
        const FanqieUploadJobList jobs = makeJobs(bench.account, size, home.path());
        const Times base = baseline(jobs, rounds);
        const Times page = project(bench, jobs, rounds);
        if (size == sizes.first())
            oneJobAtFirst = page.oneJob;
        out << size << " jobs\n";
        out << "  open: " << page.open << " / " << base.open << "  " << ratio(page.open, base.open) << "\n";
        for (int i = 0; i < page.filters.size(); ++i)
            out << "  filter " << ReleaseRecords::filterOptions().at(i) << ": " << page.filters.at(i) << " / "
                << base.filters.at(i) << "  " << ratio(page.filters.at(i), base.filters.at(i)) << "\n";
        out << "  one job changes state: " << page.oneJob << " / " << base.oneJob << "  " << ratio(page.oneJob, base.oneJob)
            << "  (against " << sizes.first() << " jobs: " << ratio(page.oneJob, oneJobAtFirst) << ")\n";
        out.flush();
    }
    return 0;
}
