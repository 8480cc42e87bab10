#pragma once

#include "daily/DailyTypes.h"

#include <QString>

namespace hv {

// When the songs of a daily plan are due for release.
namespace DailyTaskPolicy {

// A plan finishes its uploads on its own only when it asks for it and belongs to the signed-in account.
bool shouldFinishUpload(const DailyMusicPlan &plan, const QString &loginEmail);

} // namespace DailyTaskPolicy

} // namespace hv
