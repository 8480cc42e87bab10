#include "app/AppModel.h"
#include "base/Detach.h"
#include "base/Errors.h"
#include "kugou/KugouClient.h"

#include <QPointer>

namespace hv {

namespace {
constexpr qint64 rankPageSize = 100;
const QString searchLabel = QStringLiteral("搜索：");
} // namespace

QString AppModel::rankName(qint64 rankID) const
{
    for (const ReferenceRank &rank : m_referenceRanks)
        if (rank.id == rankID)
            return rank.name;
    return QStringLiteral("酷狗榜单");
}

void AppModel::loadRankSongs()
{
    if (m_selectedRank < 1 || !m_kugouLoggedIn)
        return;
    const qint64 serial = ++m_referenceRequestSerial;
    if (m_rankCache.contains(m_selectedRank)) {
        showCachedRank(m_selectedRank);
        return;
    }
    setReferenceSource(rankName(m_selectedRank));
    detach(fetchRankPage(m_selectedRank, m_rankPage, m_rankLoadEpoch, serial), "fetchRankPage");
}

QCoro::Task<> AppModel::fetchRankPage(qint64 rankID, qint64 page, QString epoch, qint64 serial)
{
    QPointer self(this);
    try {
        const KugouClient::RankPage answer = co_await KugouClient::rankSongs(rankID, page);
        // Only the latest request for the rank and page still on show may change it.
        if (!self || m_selectedRank != rankID || m_rankPage != page || m_rankLoadEpoch != epoch
            || m_referenceRequestSerial != serial || !m_kugouLoggedIn)
            co_return;
        QList<ReferenceSong> songs;
        for (const QJsonObject &item : answer.songs)
            if (auto song = referenceSong(item, true))
                songs.append(*song);
        setReferences(songs);
        setRankTotal(answer.total);
        setReferenceSource(rankName(rankID));
    } catch (...) {
        if (self && m_rankLoadEpoch == epoch)
            setCreativeMessage(publicText(errorText(std::current_exception())));
    }
}

void AppModel::showCachedRank(qint64 rankID)
{
    const auto cached = m_rankCache.constFind(rankID);
    if (cached == m_rankCache.constEnd())
        return;
    const qint64 count = cached->size();
    const qint64 lastPage = std::max<qint64>(1, (count + rankPageSize - 1) / rankPageSize);
    setRankTotal(count);
    setRankPage(std::clamp<qint64>(m_rankPage, 1, lastPage));
    const qint64 from = (m_rankPage - 1) * rankPageSize;
    setReferences(cached->mid(from, std::min(from + rankPageSize, count) - from));
    setReferenceSource(rankName(rankID));
}

void AppModel::searchReferences()
{
    const QString text = m_referenceQuery;
    if (text.trimmed().isEmpty())
        return;
    setCreativeBusy(true);
    const qint64 serial = ++m_referenceRequestSerial;
    setReferenceSource(searchLabel + text);
    detach(runSearch(text, serial), "runSearch");
}

QCoro::Task<> AppModel::runSearch(QString text, qint64 serial)
{
    QPointer self(this);
    try {
        const QList<QJsonObject> items = co_await KugouClient::search(text);
        if (!self)
            co_return;
        QList<ReferenceSong> songs;
        for (const QJsonObject &item : items)
            if (auto song = referenceSong(item, false))
                songs.append(*song);
        // A newer search or rank page, or a logout, makes this answer stale.
        if (m_referenceRequestSerial == serial && m_kugouLoggedIn) {
            setReferences(songs);
            setReferenceSource(searchLabel + text);
            setCreativeMessage(QStringLiteral("找到 %1 首参考歌曲").arg(songs.size()));
        }
        setCreativeBusy(false);
    } catch (...) {
        if (!self)
            co_return;
        setCreativeMessage(publicText(errorText(std::current_exception())));
        setCreativeBusy(false);
    }
}

} // namespace hv
