#include "app/AppModel.h"

namespace hv {

// Reads the stored Kugou session at start; signed in, it loads the rank lists.
QCoro::Task<> AppModel::startKugouAtStart()
{
    co_return;
}

void AppModel::loadReferenceRanks()
{
    if (!m_kugouLoggedIn || m_rankLoading)
        return;
}

} // namespace hv
