// What the upload steps use of the release queue: staged jobs, the draft guard, job updates and
// the material preflight.

#include "release/model/FanqieUploadManager.h"

#include <QDir>
#include <QFileInfo>

namespace hv {

FanqieUploadJobList FanqieUploadManager::stagedJobs() const
{
    FanqieUploadJobList out;
    for (const FanqieUploadJob &job : visibleJobs())
        if (job.state == u"待网页提交")
            out.append(job);
    return out;
}

bool FanqieUploadManager::hasUnresolvedDraft() const
{
    if (!m_authorizationJobIDs.isEmpty())
        return true;
    for (const FanqieUploadJob &job : visibleJobs())
        if (!job.isReleased() && !job.isPaused() && (job.state == u"等待授权" || job.state == u"处理中"))
            return true;
    return false;
}

void FanqieUploadManager::update(const QString &id, const QString &state, const QString &detail)
{
    const bool found = m_stores.jobs.update(id, [&](FanqieUploadJob &job) {
        job.state = state;
        if ((state == u"待上传" || state == u"处理中") && job.releaseMark == u"发行失败") {
            job.releaseMark.reset();
            job.releaseMarkedAt.reset();
        }
        if (state == u"已提交") {
            job.releaseMark = FanqieUploadJob::releasedMark;
            job.releaseMarkedAt = QDateTime::currentDateTimeUtc();
        }
        job.detail = detail;
        if (state == u"等待授权" && !job.submittedAt)
            job.submittedAt = QDateTime::currentDateTimeUtc();
    });
    if (found)
        persist();
}

namespace {

bool isFile(const std::optional<QString> &path) { return path && !path->isEmpty() && QFileInfo(*path).isFile(); }

// A cover the upload can take: one chosen for the job or by the user, or an image in the song's folder.
bool hasCover(const FanqieUploadJob &job, const QString &chosen)
{
    if (isFile(job.batchCoverPath) || isFile(job.preparedCoverPath) || isFile(job.originalCoverPath) || isFile(chosen))
        return true;
    const QDir folder = QFileInfo(job.audioPath).dir();
    return !folder.entryList({QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png")}, QDir::Files).isEmpty();
}

} // namespace

std::optional<FanqieUploadJob> FanqieUploadManager::preflight(const FanqieUploadJob &job)
{
    const FanqieUploadJob *stored = m_stores.jobs.find(job.id);
    if (!stored)
        return std::nullopt;
    QStringList issues;
    if (!QFileInfo(stored->audioPath).isFile())
        issues.append(QStringLiteral("音频文件不存在"));
    if (stored->lyrics.trimmed().isEmpty())
        issues.append(QStringLiteral("歌词为空"));
    if (!hasCover(*stored, coverPath()))
        issues.append(QStringLiteral("没有可用的封面"));
    m_stores.jobs.update(job.id, [&](FanqieUploadJob &j) {
        j.state = issues.isEmpty() ? QStringLiteral("预检通过") : QStringLiteral("资料不全");
        j.detail = issues.isEmpty() ? QStringLiteral("音频、歌词与封面齐全，等待上传") : issues.join(u'；');
        j.preflightIssues = issues;
    });
    persist();
    if (!issues.isEmpty())
        return std::nullopt;
    return *m_stores.jobs.find(job.id);
}

void FanqieUploadManager::runPreflight(const IDSet &recordIDs, const IDSet &jobIDs)
{
    if (isWorking())
        return;
    refreshMissingLyrics();
    int passed = 0, failed = 0;
    for (const FanqieUploadJob &job : visibleJobs()) {
        if (job.isReleased() || !FanqieUploadJob::uploadableStates().contains(job.state))
            continue;
        if (jobIDs && !jobIDs->contains(job.id))
            continue;
        if (recordIDs && (!recordIDs->contains(job.recordID) || job.musicianID != selectedMusicianID() || job.isPaused()))
            continue;
        if (preflight(job))
            ++passed;
        else
            ++failed;
    }
    const QString summary = QStringLiteral("预检通过 %1 首 · 需补资料 %2 首").arg(passed).arg(failed);
    setPreflightSummary(summary);
    setMessage(summary);
}

} // namespace hv
