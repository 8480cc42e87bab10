#include "daily/DailyTaskPolicy.h"

namespace hv::DailyTaskPolicy {

bool shouldFinishUpload(const DailyMusicPlan &plan, const QString &loginEmail)
{
    return plan.autoUpload && plan.halvoraEmail == loginEmail;
}

} // namespace hv::DailyTaskPolicy
