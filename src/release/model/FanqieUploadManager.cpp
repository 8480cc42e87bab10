#include "release/model/FanqieUploadManager.h"

namespace hv {

FanqieUploadManager::FanqieUploadManager(QObject *parent) : QObject(parent) {}

FanqieUploadManager::~FanqieUploadManager() = default;

FanqieUploadJobList FanqieUploadManager::visibleJobs() const
{
    return {};
}

} // namespace hv
