// The creative batch: gather the material, pick unused topics, then write and submit one song after another.
#include "creative/CreativeBatch.h"
#include "base/Detach.h"
#include "app/AppModel.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "creative/TopicDedupPolicy.h"
#include "kugou/KugouClient.h"

#include <QPointer>
#include <QUuid>

namespace hv {

using namespace std::chrono_literals;

namespace {

QString newRequestID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

bool isOriginal(const CreativeBatchSnapshot &batch) { return batch.mode == u"original"; }

} // namespace

StringSet AppModel::usedTopicKeys()
{
    StringSet keys;
    // The loop walks the stored topic keys, not the request IDs they are filed under, so equal
    // keys from several requests become one.
    for (const QString &key : usedTopics())
        keys.insert(key);
    return keys;
}

void AppModel::submitCreativeBatch()
{
    if (m_outputFolder.isEmpty()) {
        setCreativeMessage(QStringLiteral("请先选择成品文件夹"));
        return;
    }
    // m_creativeBusy stays set until runCreativeBatch() has finished, so a second batch cannot
    // start beside the first.
    if (!m_isAuthenticated || m_creativeBusy || m_dailyRunning) {
        setCreativeMessage(QStringLiteral("请登录并等待当前写词提交完成"));
        return;
    }
    if (m_batchCount < CreativeBatchRules::minCount || m_batchCount > CreativeBatchRules::maxCount) {
        setCreativeMessage(QStringLiteral("请输入 1 至 200 首"));
        return;
    }

    // A copy of the choices as they stand now: later edits in the window change neither the count
    // nor the topics of a running batch.
    CreativeBatchSnapshot batch;
    batch.mode = m_creativeMode;
    batch.arrangement = m_style;
    batch.count = m_batchCount;
    batch.source = m_originalSource;
    batch.manualTopics = CreativeBatchRules::manualTopics(m_creativeTopic);
    if (isOriginal(batch) && batch.source == u"quotes") {
        // Themes take the form of songs, so both kinds of picks pass through the same selection.
        for (const Inspiration &theme : std::as_const(m_selectedInspirationItems))
            batch.picks.append(ReferenceSong{theme.id, theme.title, QString()});
    } else {
        batch.picks = m_selectedReferences;
    }
    batch.rankID = m_selectedRank;

    // Set before the coroutine starts, so another submission is refused from this point on.
    setCreativeBusy(true);
    setCreativeMessage(QStringLiteral("正在自动采集并去重素材"));
    detach(runCreativeBatch(batch), "runCreativeBatch");
}

// The batch is taken by value because the coroutine's frame must own it while suspended; a
// reference could outlive its object.
QCoro::Task<QList<ReferenceSong>> AppModel::gatherCreativeCandidates(CreativeBatchSnapshot batch)
{
    if (isOriginal(batch) && batch.source == u"manual") {
        QList<ReferenceSong> typed;
        // Typed topics have no ID from any source, so each gets a random one.
        for (const QString &topic : std::as_const(batch.manualTopics))
            typed.append(ReferenceSong{QUuid::createUuid().toString(QUuid::WithoutBraces), topic, QString()});
        co_return typed;
    }

    // Picks come first, so the selection prefers them; the whole source is read even when they suffice.
    QList<ReferenceSong> candidates = batch.picks;
    if (isOriginal(batch) && batch.source == u"quotes") {
        const OptionalString allCategories;
        const QList<ReferenceSong> themes = co_await fetchDailyInspirations(allCategories);
        candidates += themes;
        co_return candidates;
    }
    // Required even when the picks alone would fill the batch, as the chart is read in every case.
    if (!m_kugouLoggedIn)
        throw PelloAppError(QStringLiteral("请先登录酷狗，才能自动采集榜单素材"));
    const qint64 rankID = CreativeBatchRules::rankFor(batch.rankID, m_referenceRanks);
    if (rankID < 1)
        throw PelloAppError(QStringLiteral("请先加载酷狗榜单"));
    const QList<ReferenceSong> rankSongs = co_await fetchEntireRank(rankID);
    candidates += rankSongs;
    co_return candidates;
}

QCoro::Task<> AppModel::runCreativeBatch(CreativeBatchSnapshot batch)
{
    // The model can be destroyed during any co_await. self is then null, and no member may be
    // touched until it has been checked.
    QPointer self(this);
    QList<ReferenceSong> topics;
    // The exception is carried out of the handler, so that self is checked before a member is used
    // whether the wait ended well or not.
    std::exception_ptr failure;
    try {
        const QList<ReferenceSong> candidates = co_await gatherCreativeCandidates(batch);
        if (!self)
            co_return;
        // The used keys are read after the wait, so topics reserved in the meantime are left out.
        topics = TopicDedupPolicy::select(candidates, batch.count, usedTopicKeys());
        // All or nothing at the start: 8 topics for a batch of 10 submit no song. It also keeps
        // topics.at(i) within range in the loop below.
        if (topics.size() < batch.count)
            throw PelloAppError(CreativeBatchRules::shortageText(topics.size(), batch.count));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        setCreativeMessage(publicText(errorText(failure)));
        // Each way out with a living model must clear the busy state, or further submissions would
        // stay refused.
        setCreativeBusy(false);
        co_return;
    }

    qint64 submitted = 0;
    for (qint64 i = 0; i < batch.count; ++i) {
        const QString item = QString::number(i + 1);
        const QString count = QString::number(batch.count);
        setCreativeMessage(QStringLiteral("正在写词并提交 ") + item + u'/' + count);
        std::exception_ptr songFailure;
        try {
            const ReferenceSong topic = topics.at(i);
            co_await writeBatchSong(batch, topic);
        } catch (...) {
            songFailure = std::current_exception();
        }
        if (!self)
            co_return;
        if (songFailure) {
            // A failed song never stops the batch; its reserved topic stays used.
            const QString text = errorText(songFailure);
            // If the second of 5 songs fails after the first went through, this shows 1/5
            // submitted and item 2 failed. The window gets the text through publicText(), the log
            // gets it unchanged.
            setCreativeMessage(QStringLiteral("已提交 ") + QString::number(submitted) + u'/' + count
                               + QStringLiteral("；第 ") + item + QStringLiteral(" 项失败：") + publicText(text)
                               + QStringLiteral("，继续处理剩余任务"));
            appendLog(QStringLiteral("流水线第 ") + item + QStringLiteral(" 项失败：") + text);
        } else {
            ++submitted;
        }
        // Pauses after failed songs too, but not after the last. The next song replaces the
        // message, so the pause is also the time a failure stays readable.
        if (i + 1 < batch.count) {
            co_await clock().sleep(2s);
            if (!self)
                co_return;
        }
    }
    setCreativeMessage(QStringLiteral("已提交 ") + QString::number(submitted) + QStringLiteral(" 首，生成状态请查看任务记录"));
    setCreativeBusy(false);
}

// Handles one song: fetch the reference lyrics if needed, reserve the topic, request the draft,
// queue the result. Every failure leaves as an exception, which the loop in runCreativeBatch()
// catches and counts against this song alone.
QCoro::Task<> AppModel::writeBatchSong(CreativeBatchSnapshot batch, ReferenceSong topic)
{
    QPointer self(this);
    const bool original = isOriginal(batch);
    OptionalReferenceSong reference;
    QString referenceLyrics;
    if (!original) {
        referenceLyrics = co_await KugouClient::lyrics(topic.mid, topic.title, topic.artist);
        if (!self)
            throw CancelledError();
        reference = topic;
    }

    // One ID ties the song together: it files the topic reservation, gives the draft request its
    // "-lyrics" ID and becomes the ID of the queued song.
    const QString requestID = newRequestID();
    const QString key = TopicDedupPolicy::key(topic.title);
    // Checked and reserved with no wait in between, so no other writer can take the topic meanwhile.
    if (usedTopicKeys().contains(key))
        throw PelloAppError(QStringLiteral("题材已使用，已跳过"));
    // Reserved and saved before the draft is requested, so the topic counts as used during the
    // long wait.
    usedTopics().insert(requestID, key);
    saveUsedTopicRequests();

    // Every argument named: g++ 12 destroys some temporaries of a co_await expression twice.
    const QString topicText = original ? QStringLiteral("以《") + topic.title + QStringLiteral("》为题，创作全新故事与歌词")
                                       : QString();
    const QString desiredTitle = original ? topic.title : QString();
    const OptionalString mode = batch.mode;
    const OptionalString arrangement = batch.arrangement;
    const OptionalString lyricRequestID = requestID + QStringLiteral("-lyrics");
    const OptionalString templateID;
    const QJsonObject answer = co_await requestCreativeDraft(topicText, reference, referenceLyrics, mode, arrangement,
                                                             desiredTitle, lyricRequestID, templateID);
    if (!self)
        throw CancelledError();

    const QJsonValue titleValue = answer.value(u"title");
    const QJsonValue lyricsValue = answer.value(u"lyrics");
    const QJsonValue styleValue = answer.value(u"stylePrompt");
    // A missing field or one of another type becomes empty text, which the check below rejects; a
    // missing style merely falls back to the current setting.
    const QString title = titleValue.isString() ? titleValue.toString() : QString();
    const QString lyrics = lyricsValue.isString() ? lyricsValue.toString() : QString();
    // The setting as it is now, not as the batch began.
    const QString tags = styleValue.isString() ? styleValue.toString() : m_style;
    if (title.isEmpty() || lyrics.isEmpty())
        throw PelloAppError(QStringLiteral("写词结果不完整"));

    const OptionalString songID = requestID;
    co_await enqueueCreativeSong(title, lyrics, tags, songID);
}

} // namespace hv
