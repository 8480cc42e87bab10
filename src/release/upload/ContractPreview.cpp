// The contract steps after the authorization step.

#include "release/model/FanqieUploadManager.h"

namespace hv {

QCoro::Task<> FanqieUploadManager::prepareContractPreview()
{
    // The contract preview, work ids and signing follow; until then the batch waits in the
    // authorization step for the user.
    co_return;
}

} // namespace hv
