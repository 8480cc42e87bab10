// Release manager start-up over 20,000 jobs (four accounts, two versions a song, some needing each
// repair, receipts for some) beside a plain parse of the same jobs file, read at once and on a worker as
// the workflow window reads them; medians of five rounds.
#include "BenchSupport.h"
#include "ReleaseSeed.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTextStream>
#include <algorithm>

using namespace hv;

int main(int argc, char *argv[])
{
    const bench::ScratchHome home;
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(identity::organization);
    QCoreApplication::setApplicationName(identity::application);

    const bench::ReleaseSeed seed = bench::makeReleaseSeed();
    const FanqieUploadJobList &jobs = seed.jobs;
    const QByteArray data = encodeFanqieUploadJobs(jobs);
    if (!bench::storeAccountsAndReceipts(seed))
        return 1;

    QList<qint64> parses, decodes, startUps, blocking, jobsIn;
    for (int round = 0; round < 5; ++round) {
        if (!bench::writeFileBytes(FanqieUploadManager::jobsURL(), data))
            return 1;
        QElapsedTimer t;
        t.start();
        const QJsonDocument doc = QJsonDocument::fromJson(data);
        parses << t.elapsed();
        if (!doc.isArray())
            return 1;
        t.restart();
        if (decodeFanqieUploadJobs(data).size() != jobs.size())
            return 1;
        decodes << t.elapsed();
        t.restart();
        FanqieUploadManager manager;
        startUps << t.elapsed();
        if (manager.jobs().size() != jobs.size())
            return 1;

        // As the workflow window starts it: the read and repairs on a worker, the rest when they arrive.
        if (!bench::writeFileBytes(FanqieUploadManager::jobsURL(), data))
            return 1;
        t.restart();
        FanqieUploadManager background(FanqieUploadManager::Factories{}, FanqieUploadManager::JobsLoad::Background);
        blocking << t.elapsed();
        while (!background.jobsLoaded())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        jobsIn << t.elapsed();
        if (background.jobs().size() != jobs.size())
            return 1;
    }
    std::sort(parses.begin(), parses.end());
    std::sort(decodes.begin(), decodes.end());
    std::sort(startUps.begin(), startUps.end());
    std::sort(blocking.begin(), blocking.end());
    std::sort(jobsIn.begin(), jobsIn.end());
    QTextStream(stdout) << jobs.size() << " jobs, " << data.size() / 1024 << " KiB: plain JSON parse median "
                        << parses[2] << " ms, job decode median " << decodes[2] << " ms, manager start-up median "
                        << startUps[2] << " ms (read, repairs, write)\n"
                        << "  jobs read on a worker: constructor returns after " << blocking[2]
                        << " ms (median), jobs in after " << jobsIn[2] << " ms\n";
    return 0;
}
