#include "app/AppModel.h"
#include "kugou/KugouSessionStore.h"

#include <QPointer>

namespace hv {

// Reads the stored Kugou session at start; signed in, it loads the rank lists. The token is not
// checked with the service here.
QCoro::Task<> AppModel::startKugouAtStart()
{
    QPointer self(this);
    const KugouSession session = co_await KugouSessionStore::load();
    if (!self)
        co_return;
    setKugouLoggedIn(session.isLoggedIn());
    setKugouNickname(session.nickname);
    if (m_kugouLoggedIn)
        loadReferenceRanks();
}

void AppModel::loadReferenceRanks()
{
    if (!m_kugouLoggedIn || m_rankLoading)
        return;
    beginRankLoading();
}

} // namespace hv
