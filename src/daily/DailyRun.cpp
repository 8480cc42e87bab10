#include "app/AppModel.h"

namespace hv {

QCoro::Task<> AppModel::runDailyTask(DailyRunStart start)
{
    for (DailyMusicRun &run : m_dailyRuns)
        if (run.id == start.runID && run.state == DailyRunState::running)
            run.state = DailyRunState::attention;
    emit dailyRunsChanged();
    saveDailyState();
    co_return;
}

} // namespace hv
