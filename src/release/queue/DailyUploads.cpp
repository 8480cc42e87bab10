// The daily-plan upload scheduler: one step per call towards a ready batch's upload.

#include "base/Clock.h"
#include "generation/RecordStatus.h"
#include "release/model/FanqieUploadManager.h"

#include <QHash>

namespace hv {

namespace {

const QString waitingText = QStringLiteral("等待一个音乐人的全部歌曲生成并保存完成，或等待当前账号合同处理完成");

using RecordIndex = QHash<QString, const GenerationRecord *>;

// Runs the readiness rule can pass: its own plans', not skipped, with songs asked for.
bool candidateRun(const DailyMusicRun &run, const QSet<QString> &planIDs)
{
    return run.state != DailyRunState::skipped && planIDs.contains(run.planID) && !run.requestIDs.isEmpty();
}

// The first record of each id these runs ask for, as the readiness rule reads them.
RecordIndex indexRecords(const GenerationRecordList &records, const QList<const DailyMusicRun *> &runs)
{
    QSet<QString> wanted;
    for (const DailyMusicRun *run : runs)
        for (const QString &id : run->requestIDs)
            wanted.insert(id);
    RecordIndex index;
    index.reserve(wanted.size());
    for (const GenerationRecord &r : records)
        if (wanted.contains(r.id) && !index.contains(r.id))
            index.insert(r.id, &r);
    return index;
}

bool readyRun(const DailyMusicRun &run, const RecordIndex &records)
{
    for (qsizetype i = 0; i < run.requestIDs.size(); ++i) {
        const GenerationRecord *record = records.value(run.requestIDs.at(i));
        if (!record)
            return false;
        // A given-up slot waits for its second replacement.
        if (record->status == RecordStatus::skipped) {
            if (!run.replacementCounts || run.replacementCounts->value(QString::number(i), 0) < 2)
                return false;
            continue;
        }
        const qsizetype needed = std::max<qsizetype>(2, record->remoteAudioURLs ? record->remoteAudioURLs->size() : 2);
        if (record->status != RecordStatus::succeeded || record->audioFiles.size() < needed)
            return false;
    }
    return true;
}

} // namespace

void FanqieUploadManager::processDailyUploads(const QSet<QString> &planIDs, const QList<DailyMusicPlan> &plans,
                                              const QList<DailyMusicRun> &runs, const GenerationRecordList &records)
{
    // A refusal is no failure of the run: nothing is counted and the next heartbeat asks again.
    if (jobsPending() || receiptsRefuse())
        return;
    if (isWorking() || m_queue.autoProbeInFlight || checkingOfficialStatus()) {
        setDailyUploadStatus(QStringLiteral("发行排队中，等待当前批次完成"));
        return;
    }
    const auto continueRun = [&](const DailyMusicRun &run, bool automatic) {
        if (m_factories.runContinuation)
            m_factories.runContinuation(run, plans, records, QString(), automatic);
        else
            continueArtistRun(run, plans, records, QString(), automatic);
    };
    // The pass runs on every change of the records: with no run it could pass (no daily plan, or
    // none finishing its upload) it decides what it decides below without a look at the lists.
    QList<const DailyMusicRun *> candidates;
    for (const DailyMusicRun &run : runs)
        if (candidateRun(run, planIDs))
            candidates.append(&run);
    if (candidates.isEmpty()) {
        setDailyUploadStatus(waitingText);
        return;
    }
    // Made on the first question: only a run with a job to start asks it.
    std::optional<QSet<QString>> blockedAccounts;
    const auto accountFree = [&](const FanqieUploadJob &job) {
        if (!blockedAccounts) {
            blockedAccounts.emplace();
            for (const FanqieUploadJob &j : jobs())
                if (!j.isReleased() && !j.isPaused() && (j.state == u"等待授权" || j.state == u"处理中"))
                    blockedAccounts->insert(j.accountID.value_or(QString()));
        }
        const QString account = job.accountID.value_or(QString());
        return !chromeLoginRequiredAccounts().contains(account) && !blockedAccounts->contains(account);
    };

    // Each run looks at its own songs' jobs only, through the store's index of jobs by record.
    const RecordIndex recordIndex = indexRecords(records, candidates);

    const QDateTime now = clock().now();
    const DailyMusicRun *resume = nullptr;
    const FanqieUploadJob *chosen = nullptr;
    QSet<QString> chosenSongs;
    for (const DailyMusicRun *candidate : std::as_const(candidates)) {
        const DailyMusicRun &run = *candidate;
        if (!readyRun(run, recordIndex))
            continue;
        if (m_queue.resumeRequestedRunIDs.contains(run.id)) {
            continueRun(run, false);
            return;
        }
        QSet<QString> saved;
        QList<qsizetype> rows;
        for (const QString &id : run.requestIDs) {
            const GenerationRecord *r = recordIndex.value(id);
            if (!r || r->status != RecordStatus::succeeded || saved.contains(id))
                continue;
            saved.insert(id);
            rows += m_stores.jobs.rowsOfRecord(id);
        }
        std::sort(rows.begin(), rows.end());

        bool pausedWithoutRetry = false, anyPaused = false, due = false;
        for (const qsizetype row : std::as_const(rows)) {
            const FanqieUploadJob &job = jobs().at(row);
            if (job.isReleased())
                continue;
            if (job.isPaused()) {
                anyPaused = true;
                pausedWithoutRetry = pausedWithoutRetry || !job.automaticRetryAfter;
            }
            due = due || (job.automaticRetryAfter && *job.automaticRetryAfter <= now && accountFree(job));
        }
        if (anyPaused) {
            if (!resume && due)
                resume = &run;
            if (pausedWithoutRetry)
                continue;
        }
        for (const qsizetype row : std::as_const(rows)) {
            const FanqieUploadJob &job = jobs().at(row);
            if (job.isReleased() || job.isPaused() || !FanqieUploadJob::uploadableStates().contains(job.state) || !accountFree(job))
                continue;
            if (job.state == u"资料不全" && job.preflightIssues && !job.preflightIssues->isEmpty())
                continue;
            chosen = &job;
            break;
        }
        if (chosen) {
            chosenSongs = saved;
            break;
        }
    }

    if (!chosen) {
        if (resume) {
            continueRun(*resume, true);
            return;
        }
        setDailyUploadStatus(waitingText);
        return;
    }
    const FanqieUploadJob job = *chosen;
    if (!job.accountID) {
        setDailyUploadStatus(waitingText);
        return;
    }
    if (*job.accountID != selectedAccountID()) {
        setDailyUploadStatus(QStringLiteral("准备切换任务发行账号"));
        selectAccount(*job.accountID);
        return;
    }
    if (!job.musicianID || *job.musicianID != selectedMusicianID()) {
        setDailyUploadStatus(QStringLiteral("准备切换到任务音乐人：") + job.musicianName.value_or(QString()));
        selectMusician(job.musicianID.value_or(QString()));
        return;
    }
    if (chromeLoginRequiredAccounts().contains(selectedAccountID())) {
        setMessage(accountLabel() + QStringLiteral(" 登录已过期，任务已保留；请重新登录后继续。"));
        return;
    }
    setDailyUploadStatus(QStringLiteral("准备发行：") + job.musicianName.value_or(QString()) + QStringLiteral(" · ")
                         + QString::number(chosenSongs.size()) + QStringLiteral(" 首"));
    startBatchUpload(chosenSongs, std::nullopt);
}

} // namespace hv
