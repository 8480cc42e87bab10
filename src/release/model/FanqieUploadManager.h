#pragma once

#include "app/Property.h"
#include "release/model/FanqieUploadJob.h"

#include <QList>
#include <QObject>
#include <QString>

namespace hv {

// The release manager: owns the release accounts, jobs and receipts and drives the uploads. The
// workflow frame makes one per sign-in and hands it to the release pages.
class FanqieUploadManager : public QObject
{
    Q_OBJECT

    HV_PROPERTY(bool, isWorking, setIsWorking) = false;
    HV_PROPERTY(bool, isCollectingMusicians, setIsCollectingMusicians) = false;

public:
    explicit FanqieUploadManager(QObject *parent = nullptr);
    ~FanqieUploadManager() override;

    // The jobs the release pages list for the selected account.
    FanqieUploadJobList visibleJobs() const;
};

} // namespace hv
