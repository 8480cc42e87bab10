#pragma once

#include "base/Property.h"
#include "daily/DailyTypes.h"
#include "generation/GenerationRecord.h"
#include "release/model/FanqieUploadJob.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

namespace hv {

// The release manager: owns the release accounts, jobs and receipts and drives the uploads. The
// workflow frame makes one per sign-in and hands it to the release pages.
class FanqieUploadManager : public QObject
{
    Q_OBJECT

    HV_PROPERTY(bool, isWorking, setIsWorking) = false;
    HV_PROPERTY(bool, isCollectingMusicians, setIsCollectingMusicians) = false;
    // Every release job of every account, in queue order.
    HV_PROPERTY(FanqieUploadJobList, jobs, setJobs);

public:
    explicit FanqieUploadManager(QObject *parent = nullptr);
    ~FanqieUploadManager() override;

    // The jobs the release pages list for the selected account.
    FanqieUploadJobList visibleJobs() const;

    // Whether a daily batch is finished: every song given up or saved in all its versions and, with
    // automatic release, every saved version released under some job. No side effects.
    bool artistRunComplete(const DailyMusicRun &run, const GenerationRecordList &records, bool autoUpload) const;

    // ---- release queue: reconciliation, daily uploads, automatic queue --------------------
    // Each returns at once; the heartbeat and the records observer of the workflow window call them.
    // Queues the versions of finished songs where the selected account queues new songs on its own.
    void reconcile(const GenerationRecordList &records, const QString &sourceFolder);
    // Creates or repairs the release jobs of finished daily-plan songs.
    void reconcileDaily(const GenerationRecordList &records, const QList<DailyMusicPlan> &plans,
                        const QString &sourceFolder);
    // Starts or continues the release batch of a ready plan among planIDs.
    void processDailyUploads(const QSet<QString> &planIDs, const QList<DailyMusicPlan> &plans,
                             const QList<DailyMusicRun> &runs, const GenerationRecordList &records);
    // Starts the upload of the first waiting job whose record is not excluded.
    void processAutomaticQueue(const QSet<QString> &excludingRecordIDs);
};

} // namespace hv
