// The release records page with 10,000 jobs of one account: opening it, each status filter, scrolling
// through the whole list a page at a time (the slowest step is the stall a user would feel), and one
// job changing state; prints medians of a few rounds.
#include "BenchSupport.h"
#include "PageBench.h"
#include "ui/creation/LazyRowView.h"
#include "ui/release/PendingPage.h"
#include "ui/release/ReleaseRecordRules.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTextStream>
#include <algorithm>

using namespace hv;
using hv::bench::medianMs;

namespace {

qint64 elapsedUs(const std::function<void()> &run)
{
    QElapsedTimer t;
    t.start();
    run();
    return t.nsecsElapsed() / 1000;
}

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    const bench::ScratchHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);

    bench::PageBench bench;
    FanqieUploadManager &manager = bench.manager;
    const FanqieAccount &account = bench.account;
    manager.setSelectedAccountID(account.id);

    // 5,000 songs, two versions each, spread over the states the filters tell apart.
    const QStringList states{QStringLiteral("待上传"), QStringLiteral("预检通过"), QStringLiteral("等待授权"),
                             QStringLiteral("已提交"), QStringLiteral("审核中"), QStringLiteral("已上架"),
                             QStringLiteral("发行失败"), QStringLiteral("资料不全")};
    FanqieUploadJobList jobs;
    for (int s = 0; s < 5000; ++s)
        for (qint64 v = 0; v < 2; ++v) {
            FanqieUploadJob j;
            j.recordID = QStringLiteral("rec-%1").arg(s);
            j.id = account.id + u'-' + j.recordID + u'-' + QString::number(v);
            j.accountID = account.id;
            j.version = v;
            j.title = QStringLiteral("晚风 %1").arg(s);
            j.audioPath = home.path() + u'/' + j.id + QStringLiteral(".mp3");
            j.musicianID = QStringLiteral("m-1");
            j.state = states.at((s * 2 + int(v)) % states.size());
            j.detail = QStringLiteral("等待处理");
            jobs << j;
        }
    bench.setJobs(jobs);
    PageState &state = bench.state;

    QElapsedTimer first;
    first.start();
    PendingPage page(bench.context);
    page.resize(1200, 900);
    page.show();
    QCoreApplication::processEvents();
    const qint64 open = first.elapsed();

    QList<qint64> filterRounds;
    for (int round = 0; round < 3; ++round)
        for (const QString &option : ReleaseRecords::filterOptions())
            filterRounds << elapsedUs([&] {
                state.setPendingFilter(option);
                QCoreApplication::processEvents();
            });
    state.setPendingFilter(QStringLiteral("全部"));
    QCoreApplication::processEvents();

    auto *list = page.findChild<LazyRowView *>(QStringLiteral("releaseList"));
    QList<qint64> steps;
    if (list) {
        QScrollBar *bar = list->verticalScrollBar();
        while (bar->value() < bar->maximum())
            steps << elapsedUs([&] {
                bar->setValue(bar->value() + bar->pageStep());
                QCoreApplication::processEvents();
            });
    }

    int round = 0;
    const qint64 oneJob = medianMs([&] {
        const QString id = jobs.at(round++ * 97).id;
        const_cast<FanqieJobStore &>(manager.jobStore()).update(id, [](FanqieUploadJob &j) { j.state = QStringLiteral("已上架"); });
        QCoreApplication::processEvents();
    });

    QTextStream out(stdout);
    out << "release records page, 10000 jobs of one account\n"
        << "  open (page made, shown, first layout): " << open << " ms\n"
        << "  status filter (" << filterRounds.size() << " switches): median " << median(filterRounds) << " us, slowest "
        << (filterRounds.isEmpty() ? 0 : *std::max_element(filterRounds.begin(), filterRounds.end())) << " us\n"
        << "  scroll to the end a page at a time (" << steps.size() << " steps): median " << median(steps)
        << " us, slowest " << (steps.isEmpty() ? 0 : *std::max_element(steps.begin(), steps.end())) << " us\n"
        << "  one job changes state: median " << oneJob << " ms\n";
    return list && !steps.isEmpty() ? 0 : 1;
}
