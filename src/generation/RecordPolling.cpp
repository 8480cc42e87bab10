#include "app/AppModel.h"

namespace hv {

void AppModel::startRecordPolling()
{
    if (recordPollingStarted || !m_isAuthenticated)
        return;
    recordPollingStarted = true;
}

} // namespace hv
