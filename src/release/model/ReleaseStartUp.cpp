#include "release/model/FanqieUploadManager.h"

namespace hv {

void FanqieUploadManager::startUp()
{
}

} // namespace hv
