#include "release/model/FanqieUploadManager.h"

namespace hv {

FanqieUploadManager::FanqieUploadManager(QObject *parent) : QObject(parent) {}

FanqieUploadManager::~FanqieUploadManager() = default;

QList<FanqieUploadManager::JobRef> FanqieUploadManager::visibleJobs() const
{
    return {};
}

} // namespace hv
