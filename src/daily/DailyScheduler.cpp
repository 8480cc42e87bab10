#include "app/AppModel.h"

namespace hv {

// One pass of the daily-plan scheduler, driven by the heartbeat. The runs themselves are not
// scheduled yet, so a pass has nothing to start.
void AppModel::processDailyPlans(const OptionalString &forceID)
{
    Q_UNUSED(forceID);
}

} // namespace hv
