#include "app/AppModel.h"
#include "base/Detach.h"
#include "base/Errors.h"
#include "base/Json.h"
#include "kugou/KugouClient.h"

#include <QJsonArray>
#include <QPointer>
#include <QRegularExpression>
#include <QUuid>
#include <cmath>
#include <qcoro/qcorosignal.h>
#include <memory>

namespace hv {

namespace {

constexpr qsizetype rankDownloadsAtOnce = 3;
constexpr qint64 rankPageSize = 100;

// Wakes the loading when a download of its group answered. One per wait: it is destroyed right after
// the wait, which also drops any wake-up still queued for it.
class RankWaker : public QObject
{
    Q_OBJECT
signals:
    void answered();
};

// One group of parallel rank downloads: each answer is queued as it arrives, in completion order.
struct RankGroup
{
    struct Answer
    {
        qint64 rankID = 0;
        std::optional<QList<ReferenceSong>> songs; // none when the download failed
    };
    QList<Answer> answers;
    QPointer<RankWaker> waker;
};

qint64 rankIDOf(const QJsonValue &value)
{
    if (value.isDouble())
        return json::integerOf(value).value_or(0);
    if (value.isString()) {
        static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
        const QString text = value.toString();
        bool ok = false;
        const qint64 id = decimal.match(text).hasMatch() ? text.toLongLong(&ok) : 0;
        return ok ? id : 0;
    }
    return 0;
}

bool isObjectList(const QJsonValue &value)
{
    if (!value.isArray())
        return false;
    for (const QJsonValue &item : value.toArray())
        if (!item.isObject())
            return false;
    return true;
}

void visit(const QJsonArray &nodes, QSet<qint64> &taken, QList<ReferenceRank> &ranks)
{
    for (const QJsonValue &value : nodes) {
        const QJsonObject node = value.toObject();
        const qint64 id = rankIDOf(node.value(u"rankid"));
        const QJsonValue name = node.value(u"rankname");
        if (id > 0 && name.isString() && !taken.contains(id)) {
            taken.insert(id);
            ranks.append({id, name.toString()});
        }
        for (auto it = node.constBegin(); it != node.constEnd(); ++it)
            if (isObjectList(it.value()))
                visit(it.value().toArray(), taken, ranks);
    }
}

QCoro::Task<> downloadRank(QPointer<AppModel> model, qint64 rankID, CancelToken token,
                           std::shared_ptr<RankGroup> group)
{
    std::optional<QList<ReferenceSong>> songs;
    try {
        if (model)
            songs = co_await model->fetchEntireRank(rankID, token);
    } catch (...) {
    }
    group->answers.append({rankID, std::move(songs)});
    if (group->waker)
        emit group->waker->answered();
}

} // namespace

QList<ReferenceRank> AppModel::rankTree(const QList<QJsonObject> &nodes)
{
    QJsonArray top;
    for (const QJsonObject &node : nodes)
        top.append(node);
    QSet<qint64> taken;
    QList<ReferenceRank> ranks;
    visit(top, taken, ranks);
    return ranks;
}

QString AppModel::rankProgressText(qint64 loaded, qint64 total, qint64 failed)
{
    QString text = QStringLiteral("全部榜单 %1/%2 已缓存").arg(loaded).arg(total);
    if (failed > 0)
        text += QStringLiteral(" · %1 个暂时不可用").arg(failed);
    return text;
}

void AppModel::beginRankLoading()
{
    setRankLoading(true);
    m_rankLoadEpoch = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_rankLoadTask = CancelToken::create();
    detach(runRankLoading(m_rankLoadEpoch, m_rankLoadTask), "runRankLoading");
}

QCoro::Task<> AppModel::runRankLoading(QString epoch, CancelToken token)
{
    QPointer self(this);
    const auto current = [self, epoch] { return self && self->m_rankLoadEpoch == epoch; };
    setRankLoadMessage(QStringLiteral("正在自动读取全部榜单…"));
    try {
        const QList<QJsonObject> tree = co_await KugouClient::ranks(token);
        const QList<ReferenceRank> ranks = rankTree(tree);
        if (!token.isCancelled() && current() && m_kugouLoggedIn) {
            setReferenceRanks(ranks);
            const bool stillListed =
                std::any_of(ranks.cbegin(), ranks.cend(), [this](const ReferenceRank &r) { return r.id == m_selectedRank; });
            if (!stillListed)
                setSelectedRank(ranks.isEmpty() ? 0 : ranks.first().id);
            setRankPage(1);
            loadRankSongs();

            qint64 loaded = 0;
            qint64 failed = 0;
            if (ranks.isEmpty())
                setRankLoadMessage(QStringLiteral("暂未返回可用榜单，请刷新重试"));
            for (qsizetype start = 0; start < ranks.size(); start += rankDownloadsAtOnce) {
                token.throwIfCancelled();
                const QList<ReferenceRank> members = ranks.mid(start, rankDownloadsAtOnce);
                auto group = std::make_shared<RankGroup>();
                for (const ReferenceRank &rank : members)
                    detach(downloadRank(self, rank.id, token, group), "downloadRank");
                for (qsizetype answered = 0; answered < members.size(); ++answered) {
                    if (group->answers.isEmpty()) {
                        RankWaker waker;
                        group->waker = &waker;
                        co_await qCoro(&waker, &RankWaker::answered);
                    }
                    if (!self)
                        co_return;
                    const RankGroup::Answer answer = group->answers.takeFirst();
                    if (!current() || !m_kugouLoggedIn || token.isCancelled())
                        continue; // dropped, counted nowhere
                    if (answer.songs) {
                        m_rankCache.insert(answer.rankID, *answer.songs);
                        ++loaded;
                    } else {
                        ++failed;
                    }
                    setRankLoadMessage(rankProgressText(loaded, ranks.size(), failed));
                    if (answer.rankID == m_selectedRank && !m_referenceSource.startsWith(QStringLiteral("搜索：")))
                        showCachedRank(answer.rankID);
                }
            }
        }
    } catch (...) {
        if (current())
            setRankLoadMessage(publicText(errorText(std::current_exception())));
    }
    if (current())
        setRankLoading(false);
}

QCoro::Task<QList<ReferenceSong>> AppModel::fetchEntireRank(qint64 rankID, CancelToken token)
{
    // Touches no model state: the creative batch and the daily run call it as well.
    token.throwIfCancelled();
    // A rank announcing a huge total while repeating its songs must not be paged for ever.
    constexpr qint64 mostPages = 100;
    QList<ReferenceSong> songs;
    QSet<QString> known;
    for (qint64 page = 1;; ++page) {
        const KugouClient::RankPage answer = co_await KugouClient::rankSongs(rankID, page, token);
        QList<ReferenceSong> pageSongs;
        for (const QJsonObject &item : answer.songs)
            if (auto song = referenceSong(item, true))
                pageSongs.append(*song);
        if (pageSongs.isEmpty() && songs.size() < answer.total)
            throw PelloAppError(QStringLiteral("榜单歌曲未完整返回，请稍后重试"));
        songs += pageSongs;
        bool addedAny = false;
        for (const ReferenceSong &song : std::as_const(pageSongs))
            if (!known.contains(song.mid)) {
                known.insert(song.mid);
                addedAny = true;
            }
        if (page * rankPageSize >= answer.total || page >= mostPages || (page > 1 && !addedAny)) {
            QSet<QString> seen;
            QList<ReferenceSong> unique;
            for (const ReferenceSong &song : std::as_const(songs))
                if (!seen.contains(song.mid)) {
                    seen.insert(song.mid);
                    unique.append(song);
                }
            co_return unique;
        }
        token.throwIfCancelled();
    }
}

} // namespace hv

#include "KugouRanks.moc"
