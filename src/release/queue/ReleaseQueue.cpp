/*
 * Turns the saved audio versions of generation records into upload jobs and keeps those jobs in
 * step with the files on disk. The reconcile pass looks for versions without a job and hands each
 * to the same enqueue that a single request uses, so both share its checks and texts. Deleting
 * local audio cancels the jobs that point at it, while released ones are left alone. All of this
 * works on one job store, which must have been read in before jobs are added or changed, and
 * changes are written out by persist().
 */
#include "base/Clock.h"
#include "base/Errors.h"
#include "generation/LocalPaths.h"
#include "release/model/FanqieUploadManager.h"
#include "release/model/ReleaseNaming.h"
#include "release/model/ReleaseReceiptStore.h"
#include "release/model/SongArtifactStore.h"

#include <QFileInfo>

namespace hv {

// The checks and the companion files come before the append, so a refusal leaves no new job
// behind. True means the job is in the store; when persist() answers false the result is still
// true and only the success text is left out.
bool FanqieUploadManager::enqueue(const GenerationRecord &record, qint64 version, const QString &sourceFolder)
{
    if (jobsPending())
        return false;
    // version is a zero-based index: with two audio files 0 and 1 pass and 2 is refused. The texts
    // show version + 1.
    if (version < 0 || version >= record.audioFiles.size()) {
        setMessage(QStringLiteral("这个版本还没有保存到本机"));
        return false;
    }
    const QString audio = record.audioFiles.at(version);
    if (!QFileInfo(audio).isFile()) {
        setMessage(QStringLiteral("音频文件不存在：") + audio);
        return false;
    }
    const QString account = selectedAccountID();
    // Account "a", record "r" and version 0 give "a-r-0". reconcile() builds the same string for
    // its lookup, so the two must change together.
    const QString id = account + u'-' + record.id + u'-' + QString::number(version);
    const QString versionText = QStringLiteral("《%1》版本 %2").arg(record.title).arg(version + 1);
    if (m_stores.jobs.find(id)) {
        setMessage(versionText + QStringLiteral(" 已在上传队列"));
        return false;
    }
    const std::optional<QString> suffix = suffixForNewVersion(record.id, account, version);
    if (!suffix) {
        setMessage(QStringLiteral("后缀重复或无可用后缀，请核对两个版本的命名设置"));
        return false;
    }
    QString lyrics;
    // The record's own lyrics win unless they are blank. Finding none does not refuse the job; it
    // is queued with a detail asking for the lyrics file.
    if (record.lyrics && !record.lyrics->trimmed().isEmpty())
        lyrics = *record.lyrics;
    else
        lyrics = findLyrics(record.title, audio, sourceFolder).value_or(QString());
    try {
        SongArtifactStore::saveCompanions(record.title, lyrics, QFileInfo(audio).absolutePath());
    } catch (const std::exception &e) {
        setMessage(QStringLiteral("保存歌曲封面与歌词失败：") + errorText(e));
        return false;
    }

    FanqieUploadJob job;
    job.id = id;
    job.accountID = account;
    job.recordID = record.id;
    job.version = version;
    job.title = ReleaseNaming::title(record.title, *suffix);
    job.audioPath = audio;
    job.lyrics = lyrics;
    job.musicianName = artist();
    // Left unset rather than set to an empty text, so a later value_or() can still fall back to
    // the plan's ID.
    if (!selectedMusicianID().isEmpty())
        job.musicianID = selectedMusicianID();
    job.state = QStringLiteral("待上传");
    job.detail = lyrics.trimmed().isEmpty() ? QStringLiteral("缺少歌词，请先补齐歌词文件") : QStringLiteral("等待发行预检");
    job.createdAt = hv::clock().now();
    job.signingIdentity = signingIdentity();
    job.signingCompany = signingCompany();
    job.baseTitle = record.title;
    job.namingSuffix = *suffix;
    ReleaseReceiptStore::restore(job, m_stores.receipts);
    m_stores.jobs.append(job);
    if (persist())
        setMessage(QStringLiteral("已加入") + versionText);
    return true;
}

void FanqieUploadManager::reconcile(const GenerationRecordList &records, const QString &sourceFolder)
{
    if (jobsPending())
        return;
    if (!automaticQueue())
        return;
    const auto account = std::find_if(accounts().begin(), accounts().end(),
                                      [&](const FanqieAccount &a) { return a.id == selectedAccountID(); });
    if (account == accounts().end() || !account->automaticQueueSince)
        return;
    const QDateTime since = *account->automaticQueueSince;
    const QString prefix = selectedAccountID() + u'-';
    for (const GenerationRecord &record : records) {
        // A record finished exactly at the start time of the automatic queue is taken; an earlier
        // one is not.
        if (record.releaseAccountID || !record.finishedAt || *record.finishedAt < since)
            continue;
        // Looking first keeps enqueue() from setting its "already queued" message for versions
        // that have a job.
        for (qsizetype version = 0; version < record.audioFiles.size(); ++version)
            if (!m_stores.jobs.find(prefix + record.id + u'-' + QString::number(version)))
                enqueue(record, version, sourceFolder);
    }
}

void FanqieUploadManager::cancelDeletedAssets(const QSet<QString> &paths)
{
    // The files are gone already: their jobs are cancelled once they are in.
    if (!m_jobsLoaded) {
        m_afterJobsLoad.append([this, paths] { cancelDeletedAssets(paths); });
        return;
    }
    if (isWorking())
        return;
    // Compared as path keys: a job's stored path may spell the deleted file another way.
    QSet<QString> keys;
    for (const QString &path : paths)
        keys.insert(LocalPaths::key(path));
    for (qsizetype i = 0; i < jobs().size(); ++i) {
        const FanqieUploadJob &j = jobs().at(i);
        if (!keys.contains(LocalPaths::key(j.audioPath)) || j.isReleased())
            continue;
        m_stores.jobs.updateAt(i, [](FanqieUploadJob &job) {
            job.state = FanqieUploadJob::cancelledState;
            job.automaticUploadPaused = true;
            job.detail = QStringLiteral("本地成品已删除，已停止自动发行");
        });
    }
    persist();
}

int FanqieUploadManager::batchReadyCount() const
{
    int count = 0;
    // Paused jobs and jobs waiting for a retry time are counted too, so the number can be higher
    // than what startBatchUpload() picks.
    for (const FanqieUploadJob &j : jobs())
        if (j.accountID == selectedAccountID() && !j.isReleased() && FanqieUploadJob::uploadableStates().contains(j.state))
            ++count;
    return count;
}

} // namespace hv
