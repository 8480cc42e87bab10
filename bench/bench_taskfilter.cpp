// The task page's search and status filters over 10,000 records: through the page's proxy model
// beside a plain loop with the same predicate over the same list; prints the median of a few rounds.
#include "BenchSupport.h"
#include "app/AppModel.h"
#include "base/AppIdentity.h"
#include "ui/models/GenerationRecordsTableModel.h"
#include "ui/creation/TaskFilter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>

using namespace hv;

namespace {
template<typename Setup, typename F>
qint64 medianMicros(Setup setup, F run)
{
    QList<qint64> rounds;
    for (int i = 0; i < 7; ++i) {
        setup();
        QElapsedTimer t;
        t.start();
        run();
        rounds << t.nsecsElapsed() / 1000;
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds[3];
}
} // namespace

int main(int argc, char *argv[])
{
    const bench::ScratchHome home;
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(identity::organization);
    QCoreApplication::setApplicationName(identity::application);

    const QStringList statuses{QStringLiteral("生成中"), QStringLiteral("生成成功"), QStringLiteral("等待提交"),
                               QStringLiteral("生成失败"), QStringLiteral("需处理"), QStringLiteral("processing")};
    GenerationRecordList records;
    for (int i = 0; i < 10000; ++i) {
        GenerationRecord r;
        r.id = QStringLiteral("record-%1").arg(i);
        r.title = QStringLiteral("夜色温柔第%1首").arg(i);
        r.status = statuses[i % statuses.size()];
        r.apiJobId = QStringLiteral("job-%1").arg(i);
        if (i % 7 == 0)
            r.error = QStringLiteral("封面下载失败");
        records.append(r);
    }
    AppModel model;
    model.setGenerationRecords(records);
    GenerationRecordsTableModel rows(model);
    TaskFilterProxy proxy(model);
    proxy.setSourceModel(&rows);
    QSet<QString> hidden;
    for (int i = 0; i < 10000; i += 10)
        hidden.insert(QStringLiteral("record-%1").arg(i));

    QTextStream outStream(stdout);
    outStream << "10000 task records, 1000 hidden; median of 7 rounds (us): proxy / plain loop, rows\n";
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("第12"), QStringLiteral("全部")},     {QStringLiteral("JOB-99"), QStringLiteral("全部")},
        {QString(), QStringLiteral("全部")},                  {QString(), QStringLiteral("生成中")},
        {QString(), QStringLiteral("生成成功")},              {QString(), QStringLiteral("需处理")},
    };
    for (const auto &[search, filter] : cases) {
        int viaProxy = 0;
        const qint64 proxyTime = medianMicros(
            [&] { proxy.setCriteria({}, QStringLiteral("\x01"), QStringLiteral("全部")); }, // a change every round
            [&] {
            proxy.setCriteria(hidden, search, filter);
            viaProxy = proxy.rowCount();
        });
        int viaLoop = 0;
        const qint64 loopTime = medianMicros([] {}, [&] {
            viaLoop = 0;
            for (const GenerationRecord &r : model.generationRecords())
                viaLoop += !hidden.contains(r.id) && TaskFilter::matches(r, search, filter);
        });
        if (viaProxy != viaLoop)
            return 1;
        outStream << "search \"" << search << "\", filter " << filter << ": " << proxyTime << " / " << loopTime << ", "
                  << viaLoop << " rows\n";
    }
    return 0;
}
