#include "app/AppModel.h"

namespace hv {

void AppModel::startRecordPolling()
{
    if (recordPollingStarted || !m_isAuthenticated)
        return;
    recordPollingStarted = true;
    runRecordPolling(); // runs on by itself and ends after a sign-out
}

} // namespace hv
