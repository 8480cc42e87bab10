// The topic snapshot of a daily run: the candidate list and the topic of every song, fixed once per run.
#include "app/AppModel.h"
#include "base/Errors.h"
#include "creative/TopicDedupPolicy.h"
#include "daily/TaskTextTitles.h"

#include <QPointer>
#include <QRegularExpression>

namespace hv {

namespace {

// Rank titles as topics: bracketed parts first, then everything that is not a letter or a number.
QString rankTopicTitle(QString title)
{
    static const QRegularExpression bracketed(QStringLiteral("\\([^)]*\\)"));
    static const QRegularExpression other(QStringLiteral("[^\\p{L}\\p{N}]"));
    // The order matters: the second pattern would strip the brackets and leave their content. 夜曲
    // (Live) becomes 夜曲. Only ASCII brackets take their content along, so 夜曲（Live） becomes 夜曲Live.
    title.remove(bracketed);
    title.remove(other);
    return title;
}

bool hasTitlesFile(const DailyMusicPlan &plan) { return plan.titlesFile && !plan.titlesFile->isEmpty(); }

} // namespace

// The pointer leads into m_dailyRuns, so look the run up again after a co_await instead of keeping
// it.
DailyMusicRun *AppModel::dailyRunByID(const QString &runID)
{
    for (DailyMusicRun &r : m_dailyRuns)
        if (r.id == runID)
            return &r;
    return nullptr;
}

DailyMusicRun &AppModel::liveDailyRun(const QString &runID)
{
    DailyMusicRun *run = dailyRunByID(runID);
    if (!run)
        throw CancelledError(); // the run is gone: the run task ends without an outcome
    return *run;
}

// The first source that applies wins: the title file, the plan's own rank, generated themes for
// the original mode, and last a default rank from the loaded list.
QCoro::Task<QList<ReferenceSong>> AppModel::dailyCandidates(DailyRunStart start)
{
    QPointer self(this);
    const DailyMusicPlan &plan = start.plan;
    QList<ReferenceSong> candidates;
    if (hasTitlesFile(plan)) {
        if (plan.mode != u"original")
            throw PelloAppError(QStringLiteral("TXT 歌名来源仅用于原创任务"));
        for (const QString &t : TaskTextTitles::read(*plan.titlesFile))
            candidates.append(ReferenceSong{t, t, QString()});
    } else if (plan.sourceRankID) {
        if (!m_kugouLoggedIn)
            throw PelloAppError(QStringLiteral("请登录酷狗后继续榜单任务"));
        const QList<ReferenceSong> songs = co_await fetchEntireRank(*plan.sourceRankID, start.token);
        if (!self)
            throw CancelledError();
        for (ReferenceSong song : songs) {
            song.title = rankTopicTitle(song.title);
            candidates.append(song);
        }
    } else if (plan.mode == u"original") {
        const qint64 count = liveDailyRun(start.runID).requestIDs.size();
        const OptionalString category = plan.themeCategory;
        // Built from the run id, so a repeated fetch for the same run carries the same request id.
        const QString requestID = QStringLiteral("task-themes-") + start.runID;
        candidates = co_await fetchTaskThemes(count, category, requestID, start.token);
        if (!self)
            throw CancelledError();
    } else {
        const QString noRank = QStringLiteral("请登录酷狗，自动加载榜单后恢复任务");
        if (!m_kugouLoggedIn || m_referenceRanks.isEmpty())
            throw PelloAppError(noRank);
        // The first rank is the fallback; one whose name contains TOP500, in any letter case, is
        // preferred.
        ReferenceRank rank = m_referenceRanks.first();
        for (const ReferenceRank &r : std::as_const(m_referenceRanks))
            if (r.name.toUpper().contains(u"TOP500")) {
                rank = r;
                break;
            }
        candidates = co_await fetchEntireRank(rank.id, start.token);
        if (!self)
            throw CancelledError();
        // Later runs of the plan read this rank as their own, with the title clean-up.
        for (DailyMusicPlan &p : m_dailyPlans)
            if (p.id == plan.id) {
                // Written to the live plan, as start.plan is only this run's copy.
                p.sourceRankID = rank.id;
                p.sourceRankName = rank.name;
                break;
            }
        emit dailyPlansChanged();
        saveDailyState();
    }
    // Thrown before anything is stored in the run, so the next attempt fetches again.
    if (candidates.isEmpty())
        throw PelloAppError(QStringLiteral("题材来源暂无歌曲，请稍后恢复任务"));
    co_return candidates;
}

// Fixes the run's topics in two saved steps: the candidates in references, then one topic per song
// in selectedTopics. A restart reuses whichever step is already stored, so the source is not
// fetched twice and songs keep their topics.
QCoro::Task<QList<ReferenceSong>> AppModel::dailyTopics(DailyRunStart start)
{
    QPointer self(this);
    const DailyMusicPlan &plan = start.plan;
    if (!liveDailyRun(start.runID).references) {
        const QList<ReferenceSong> candidates = co_await dailyCandidates(start);
        if (!self)
            throw CancelledError();
        liveDailyRun(start.runID).references = candidates;
        emit dailyRunsChanged();
        saveDailyState();
    }

    DailyMusicRun &run = liveDailyRun(start.runID);
    if (!run.selectedTopics) {
        const QList<ReferenceSong> candidates = run.references ? *run.references : plan.references;
        QList<ReferenceSong> topics;
        if (plan.titlesFile) {
            // May give fewer topics than songs; runDailySongs adds the missing ones from the file
            // when it reaches them.
            topics = candidates.mid(0, std::min(candidates.size(), run.requestIDs.size()));
        } else {
            // The run's own earlier choices do not block it; a request id keeps the topic it had. The
            // kept topics are taken first, so a fresh pick never doubles a topic a later slot keeps.
            StringMap &history = usedTopics();
            StringSet used;
            for (auto it = history.cbegin(); it != history.cend(); ++it)
                if (!run.requestIDs.contains(it.key()))
                    used.insert(it.value());
            // One slot per request id, filled in two passes. If the second of two songs keeps
            // topic X, X is in used before the first slot picks, so the first gets something else.
            QList<std::optional<ReferenceSong>> chosen(run.requestIDs.size());
            for (qsizetype i = 0; i < run.requestIDs.size(); ++i) {
                const auto earlier = history.constFind(run.requestIDs[i]);
                if (earlier == history.cend())
                    continue;
                // Compared by dedup key, not by raw title. A kept topic that has left the
                // candidates is not restored, and its slot gets a fresh pick.
                const auto kept = std::find_if(candidates.cbegin(), candidates.cend(), [&](const ReferenceSong &c) {
                    return TopicDedupPolicy::key(c.title) == *earlier;
                });
                if (kept != candidates.cend()) {
                    chosen[i] = *kept;
                    used.insert(*earlier);
                }
            }
            for (qsizetype i = 0; i < run.requestIDs.size(); ++i) {
                if (!chosen[i]) {
                    // Picks one at a time, adding each key to used, so two slots of the same run
                    // cannot get the same key.
                    const QList<ReferenceSong> fresh = TopicDedupPolicy::select(candidates, 1, used);
                    if (fresh.isEmpty())
                        throw PelloAppError(QStringLiteral("该题材来源没有足够的未使用题材，请增加题材或更换榜单后恢复任务"));
                    chosen[i] = fresh.first();
                    used.insert(TopicDedupPolicy::key(fresh.first().title));
                }
                topics.append(*chosen[i]);
            }
            // Written only after every slot is filled: running short throws above and leaves the
            // history as it was.
            for (qsizetype i = 0; i < run.requestIDs.size(); ++i)
                history.insert(run.requestIDs[i], TopicDedupPolicy::key(topics[i].title));
            saveUsedTopicRequests();
        }
        run.selectedTopics = topics;
        emit dailyRunsChanged();
        saveDailyState();
    }

    // Fetched again rather than reusing run, since the signal and the save above come in between.
    const DailyMusicRun &checked = liveDailyRun(start.runID);
    const QList<ReferenceSong> topics = checked.selectedTopics.value_or(QList<ReferenceSong>{});
    // One topic per song is required except for title-file plans, whose list may still grow during
    // the run.
    if (!plan.titlesFile && topics.size() != checked.requestIDs.size())
        throw PelloAppError(QStringLiteral("当天题材快照不完整，请核对任务"));
    co_return topics;
}

} // namespace hv
