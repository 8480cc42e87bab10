// The user's operations on daily plans and their batches.
#include "app/AppModel.h"
#include "base/Clock.h"
#include "daily/DailyTaskPolicy.h"
#include "generation/RecordStatus.h"
#include "release/model/FanqieUploadManager.h"

#include <QUuid>

namespace hv {

namespace {

// The UUID gives each batch a day key of its own. With the plain day, a second batch on the same
// day would match the first run in prepareDailyRecords and no new run would be created.
QString batchKey(const QDateTime &now)
{
    return AppModel::dailyDay(now) + u'-' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// New runs are appended, so the last match is the newest. The pointer leads into the given list
// and is valid only until that list changes.
const DailyMusicRun *latestRun(const QList<DailyMusicRun> &runs, const QString &planID)
{
    for (qsizetype i = runs.size() - 1; i >= 0; --i)
        if (runs[i].planID == planID)
            return &runs[i];
    return nullptr;
}

// Returns copies in the order of the record list, not of the slots. A request ID without a record
// is simply absent, so the result can be shorter than the run.
GenerationRecordList recordsOf(const GenerationRecordList &records, const DailyMusicRun &run)
{
    GenerationRecordList out;
    for (const GenerationRecord &r : records)
        if (run.requestIDs.contains(r.id))
            out.append(r);
    return out;
}

} // namespace

// Null both for an unknown ID and for a plan of another account. The pointer leads into
// m_dailyPlans, so it must not be used after plans are added or removed.
DailyMusicPlan *AppModel::accountPlan(const QString &planID)
{
    for (DailyMusicPlan &p : m_dailyPlans)
        if (p.id == planID && dailyPlanOfAccount(p))
            return &p;
    return nullptr;
}

// Keeps an ID from being queued twice. Saving and starting are left to the caller.
void AppModel::queueDailyPlan(const QString &planID)
{
    if (m_queuedDailyPlanIDs.contains(planID))
        return;
    m_queuedDailyPlanIDs.append(planID);
    emit queuedDailyPlanIDsChanged();
}

bool AppModel::saveDailyPlan(const DailyMusicPlan &plan)
{
    if (!m_isAuthenticated || !dailyPlanOfAccount(plan) || !DailyTaskPolicy::validConfiguration(plan)) {
        setDailyMessage(QStringLiteral("请填写账号、音乐人、1～200首数量和有效题材来源。"));
        return false;
    }
    // A plan with a known ID is replaced in its place, which keeps the order of the list; a new
    // one goes to the end.
    const auto at = std::find_if(m_dailyPlans.begin(), m_dailyPlans.end(), [&](const DailyMusicPlan &p) { return p.id == plan.id; });
    if (at != m_dailyPlans.end())
        *at = plan;
    else
        m_dailyPlans.append(plan);
    emit dailyPlansChanged();
    saveDailyState();
    setDailyMessage(QStringLiteral("任务已保存；默认手动执行，已有批次保持原数量和题材。"));
    return true;
}

void AppModel::addDailyPlan(const QString &accountID, const QString &musicianID, const QString &musicianName,
                            qint64 hour, qint64 minute, qint64 count, bool autoUpload, bool useRank)
{
    QList<ReferenceSong> references;
    // Only an original task without a rank takes its topics from the chosen themes; the other
    // combinations take the selected songs.
    if (m_creativeMode == u"original" && !useRank) {
        for (const Inspiration &theme : std::as_const(m_selectedInspirationItems))
            references.append(ReferenceSong{theme.id, theme.title, theme.direction});
    } else {
        references = m_selectedReferences;
    }
    const bool validMode = m_creativeMode == u"original" || m_creativeMode == u"copywrite" || m_creativeMode == u"parody";
    // A rank task needs a chosen rank and a Kugou login. Otherwise original mode may go without
    // references, while the two rewriting modes need at least one.
    const bool source = useRank ? (m_selectedRank > 0 && m_kugouLoggedIn)
                                : (m_creativeMode == u"original" || !references.isEmpty());
    if (accountID.isEmpty() || musicianID.isEmpty() || m_outputFolder.isEmpty() || !validMode || !source) {
        setDailyMessage(QStringLiteral("请选择发行账号、音乐人、成品目录及题材来源。"));
        return;
    }
    const QString label = m_creativeMode == u"original" ? QStringLiteral("原创")
                          : m_creativeMode == u"parody" ? QStringLiteral("超级仿写")
                                                        : QStringLiteral("仿写");
    DailyMusicPlan plan;
    plan.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    plan.name = musicianName + QStringLiteral(" · ") + label;
    plan.accountID = accountID;
    plan.musicianID = musicianID;
    plan.musicianName = musicianName;
    plan.references = references;
    plan.mode = m_creativeMode;
    plan.style = m_style;
    plan.outputFolder = m_outputFolder;
    plan.vocalGender = m_vocalGender;
    plan.mv = m_mv;
    plan.model = m_model;
    plan.negativeTags = m_negativeTags;
    plan.halvoraEmail = m_loginEmail;
    // Values out of range are pulled to the nearest limit, not refused: a count of 0 becomes 1,
    // 500 becomes 200, and hour 24 becomes 23.
    plan.count = std::clamp<qint64>(count, 1, 200);
    plan.hour = std::clamp<qint64>(hour, 0, 23);
    plan.minute = std::clamp<qint64>(minute, 0, 59);
    plan.enabled = true;
    plan.autoUpload = autoUpload;
    if (useRank) {
        // The rank ID is stored even if the rank is not in the loaded list; then only the name
        // stays unset.
        plan.sourceRankID = m_selectedRank;
        for (const ReferenceRank &rank : std::as_const(m_referenceRanks))
            if (rank.id == m_selectedRank) {
                plan.sourceRankName = rank.name;
                break;
            }
    }
    m_dailyPlans.append(plan);
    emit dailyPlansChanged();
    saveDailyState();
    setDailyMessage(QStringLiteral("任务已保存。榜单任务每天自动读取最新榜单；当天题材快照随任务保存，恢复时不会换歌。"));
}

// Refused while a submission is running. Runs and records are not touched, so the history outlives
// its plan.
void AppModel::removeDailyPlan(const QString &planID)
{
    if (m_dailyRunning) {
        setDailyMessage(QStringLiteral("当前正在提交任务，请完成后删除计划。"));
        return;
    }
    m_dailyPlans.removeIf([&](const DailyMusicPlan &p) { return p.id == planID && dailyPlanOfAccount(p); });
    emit dailyPlansChanged();
    QStringList queue = m_queuedDailyPlanIDs;
    queue.removeAll(planID);
    setQueuedDailyPlanIDs(queue);
    saveDailyState();
    setDailyMessage(QStringLiteral("计划已删除，已生成歌曲、发行队列与历史执行记录保留。"));
}

// Changes only the flag. arrangeSelectedNewBatches and replenishFailedDailySongs pass over a plan
// that is not enabled.
void AppModel::toggleDailyPlan(const QString &planID)
{
    for (DailyMusicPlan &p : m_dailyPlans) {
        if (p.id == planID) {
            p.enabled = !p.enabled;
            emit dailyPlansChanged();
            break;
        }
    }
    saveDailyState();
}

void AppModel::pausePlansForDeletedAccount(const QString &accountID)
{
    // The IDs are collected first because they are needed twice: to disable the plans and to take
    // them out of the queue. The plans themselves stay in the list.
    StringSet ids;
    for (const DailyMusicPlan &p : std::as_const(m_dailyPlans))
        if (p.accountID == accountID)
            ids.insert(p.id);
    for (DailyMusicPlan &p : m_dailyPlans)
        if (ids.contains(p.id))
            p.enabled = false;
    emit dailyPlansChanged();
    QStringList queue = m_queuedDailyPlanIDs;
    queue.removeIf([&](const QString &id) { return ids.contains(id); });
    setQueuedDailyPlanIDs(queue);
    saveDailyState();
}

// Begins a new batch even if the plan's last one is unfinished. The new day key comes first, then
// the run and its placeholders, then the queue, so processing finds a complete batch.
void AppModel::startArtistPlan(const QString &planID)
{
    DailyMusicPlan *plan = m_isAuthenticated ? accountPlan(planID) : nullptr;
    if (!plan)
        return;
    const QDateTime now = clock().now();
    plan->enabled = true;
    plan->executionDay = batchKey(now);
    emit dailyPlansChanged();
    // Preparing the records emits signals and saves, so work goes on with a copy instead of the
    // pointer into the plan list.
    const DailyMusicPlan copy = *plan;
    prepareDailyRecords(copy, *copy.executionDay, now);
    queueDailyPlan(planID);
    saveDailyState();
    processDailyPlans(planID);
}

// Works in two passes: the first only checks, the second creates. If plan A is finished and plan B
// is not, the return in the first pass leaves both without a new batch.
void AppModel::arrangeSelectedNewBatches(const FanqieUploadManager &manager)
{
    if (!dailyWorkAllowed()) {
        setDailyMessage(QStringLiteral("请等待当前创作提交完成后安排新批次"));
        return;
    }
    QStringList selected;
    for (const DailyMusicPlan &plan : std::as_const(m_dailyPlans)) {
        if (!plan.enabled || !dailyPlanOfAccount(plan))
            continue;
        const DailyMusicRun *run = latestRun(m_dailyRuns, plan.id);
        // A plan that has no run yet, or whose last run was skipped, is free for a new batch.
        if (run && run->state != DailyRunState::skipped
            && !manager.artistRunComplete(*run, recordsOf(generationRecords(), *run), plan.autoUpload)) {
            setDailyMessage(plan.musicianName + QStringLiteral("：仍有未完成批次，请先继续执行或跳过本批"));
            return;
        }
        selected.append(plan.id);
    }
    // Goes by index and takes a fresh copy of each plan, because the body emits signals while the
    // list is in use. Processing starts once, after all batches are queued.
    for (qsizetype i = 0; i < m_dailyPlans.size(); ++i) {
        if (!selected.contains(m_dailyPlans[i].id))
            continue;
        const QDateTime now = clock().now();
        m_dailyPlans[i].executionDay = batchKey(now);
        emit dailyPlansChanged();
        const DailyMusicPlan copy = m_dailyPlans[i];
        prepareDailyRecords(copy, *copy.executionDay, now);
        queueDailyPlan(copy.id);
    }
    saveDailyState();
    processDailyPlans();
}

// Continues an existing batch: the one with the given run ID, or the plan's newest if none is
// given. If no run matches, a new batch is started instead.
void AppModel::retryDailyPlan(const QString &planID, const OptionalString &runID)
{
    DailyMusicPlan *plan = accountPlan(planID);
    if (!plan)
        return;
    const DailyMusicRun *found = nullptr;
    for (qsizetype i = m_dailyRuns.size() - 1; i >= 0 && !found; --i)
        if (m_dailyRuns[i].planID == planID && (!runID || m_dailyRuns[i].id == *runID))
            found = &m_dailyRuns[i];
    if (!found) {
        startArtistPlan(planID);
        return;
    }
    // Copied because the calls below can change m_dailyRuns, which would leave the found pointer
    // dangling.
    const DailyMusicRun run = *found;
    plan->enabled = true;
    // Makes the retried batch the current one again, even if it is an older one.
    plan->executionDay = run.day;
    emit dailyPlansChanged();

    // Retries only unfinished songs that already have a job or lyrics; bare placeholders are left
    // to the processing below. The loop runs over copies, so retryRecord may change the record
    // list.
    for (const GenerationRecord &record : recordsOf(generationRecords(), run))
        if (record.status != RecordStatus::succeeded && (record.apiJobId || !record.lyrics.value_or(QString()).isEmpty()))
            retryRecord(record);

    // Checked after the retries. A slot still needs work if it has no record, or has no job and is
    // neither skipped nor succeeded. With one song submitted, one skipped and one queued, the
    // queued one sends the batch back to processing.
    const bool needsWriting = std::any_of(run.requestIDs.cbegin(), run.requestIDs.cend(), [this](const QString &id) {
        const GenerationRecord *r = recordByID(id);
        return !r || !(r->apiJobId || r->status == RecordStatus::skipped || r->status == RecordStatus::succeeded);
    });
    if (needsWriting) {
        for (DailyMusicRun &r : m_dailyRuns)
            if (r.id == run.id)
                r.state = DailyRunState::waiting;
        emit dailyRunsChanged();
        queueDailyPlan(planID);
        saveDailyState();
        processDailyPlans(planID);
        return;
    }
    // Reached when each slot has a job, was skipped or has succeeded, so polling is enough and the
    // plan is not queued.
    setDailyMessage(QStringLiteral("已检查已有歌曲，继续同步生成、下载和发行；不会重新写词或重新创建歌曲。"));
    saveDailyState();
    startRecordPolling();
}

void AppModel::skipArtistBatch(const QString &planID)
{
    qsizetype at = -1;
    for (qsizetype i = m_dailyRuns.size() - 1; i >= 0 && at < 0; --i)
        if (m_dailyRuns[i].planID == planID)
            at = i;
    if (at < 0)
        return;
    // This state frees the plan for arrangeSelectedNewBatches and keeps replenishFailedDailySongs
    // from refilling the batch.
    m_dailyRuns[at].state = DailyRunState::skipped;
    m_dailyRuns[at].detail = QStringLiteral("用户跳过本批；生成记录、成品和合同凭据保留");
    const QStringList ids = m_dailyRuns[at].requestIDs;
    emit dailyRunsChanged();
    QStringList queue = m_queuedDailyPlanIDs;
    queue.removeAll(planID);
    setQueuedDailyPlanIDs(queue);
    // Cancels the running task only if it is working on this plan, so another plan's submission
    // goes on.
    if (m_activeDailyPlanID && *m_activeDailyPlanID == planID)
        m_dailyExecutionTask.cancel();
    // Goes by row because updateAt needs the position. Succeeded songs keep their status, and the
    // batch's other records become stopped.
    for (qsizetype row = 0; row < m_records.size(); ++row) {
        const GenerationRecord &r = m_records.at(row);
        if (ids.contains(r.id) && r.status != RecordStatus::succeeded)
            m_records.updateAt(row, [](GenerationRecord &changed) { changed.status = RecordStatus::stopped; });
    }
    saveGenerationRecords();
    saveDailyState();
    setDailyMessage(QStringLiteral("已跳过本批，其他任务继续"));
}

} // namespace hv
