#include "app/AppModel.h"
#include "base/Detach.h"

namespace hv {

void AppModel::startRecordPolling()
{
    if (m_recordPollingStarted || !m_isAuthenticated)
        return;
    m_recordPollingStarted = true;
    detach(runRecordPolling(), "runRecordPolling"); // runs on by itself and ends after a sign-out
}

} // namespace hv
