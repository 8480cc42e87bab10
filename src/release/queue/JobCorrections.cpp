// The user's corrections of single release jobs from the release page's rows.
#include "release/model/FanqieUploadManager.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace hv {

namespace {
bool uploadable(const FanqieUploadJob &job)
{
    return FanqieUploadJob::uploadableStates().contains(job.state);
}
} // namespace

// The argument only names the job; the stored one decides. The profile and the prepared cover
// belong to the former identity, so both are cleared and the next preflight fills the profile from
// the current settings, which it does only when none is set.
void FanqieUploadManager::assignCurrentMusician(const FanqieUploadJob &job)
{
    if (jobsPending())
        return;
    const FanqieUploadJob *stored = m_stores.jobs.find(job.id);
    if (!stored || isWorking() || !uploadable(*stored))
        return;
    m_stores.jobs.update(job.id, [this](FanqieUploadJob &j) {
        j.musicianName = artist();
        // No selection is stored as unset rather than as an empty id; a passed preflight writes
        // the selected id later.
        j.musicianID = selectedMusicianID().isEmpty() ? std::nullopt : std::optional<QString>(selectedMusicianID());
        j.releaseProfile.reset();
        j.preparedCoverPath.reset();
        j.state = QStringLiteral("待上传");
        j.detail = QStringLiteral("已更新发行身份，等待重新预检");
    });
    persist();
}

void FanqieUploadManager::chooseLyrics(const FanqieUploadJob &job)
{
    if (jobsPending())
        return;
    // Refused while a release runs, before and after the panel, so a batch never sees its lyrics change.
    if (isWorking() || !m_factories.openFile)
        return;
    const auto path = m_factories.openFile(QStringLiteral("选择《%1》的歌词 TXT").arg(job.title),
                                           {QStringLiteral("文本文件 (*.txt)")});
    if (!path || isWorking() || !QFileInfo(*path).isFile())
        return;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Stateless decoding also reports a multi-byte character cut off at the end of the file, so a
    // truncated text is refused and the job keeps its former lyrics.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(file.readAll());
    if (decoder.hasError() || file.error() != QFileDevice::NoError || text.trimmed().isEmpty())
        return;
    // The lyrics are replaced in any state, but only an uploadable job goes back to the start. Old
    // issues must go, since the daily scheduler passes over an incomplete job as long as its list
    // of issues is not empty.
    const bool found = m_stores.jobs.update(job.id, [&](FanqieUploadJob &j) {
        j.lyrics = text;
        j.detail = QStringLiteral("歌词已补齐，等待上传");
        if (uploadable(j))
            j.state = QStringLiteral("待上传");
        j.preflightIssues.reset();
    });
    if (found)
        persist();
}

void FanqieUploadManager::chooseSongCover(const FanqieUploadJob &job)
{
    if (jobsPending())
        return;
    const FanqieUploadJob *stored = m_stores.jobs.find(job.id);
    if (isWorking() || !stored || !uploadable(*stored) || !m_factories.openFile)
        return;
    const auto path = m_factories.openFile(QStringLiteral("选择《%1》本次发行封面").arg(job.title),
                                           {QStringLiteral("图片 (*.jpg *.jpeg *.png)")});
    // The panel was modal: the job may have moved on meanwhile.
    stored = m_stores.jobs.find(job.id);
    if (!path || isWorking() || !stored || !uploadable(*stored))
        return;
    // The picture is not opened here; preflight tests that the cover can be read and is square,
    // and sets the prepared path afterwards.
    m_stores.jobs.update(job.id, [&](FanqieUploadJob &j) {
        j.originalCoverPath = *path;
        j.preparedCoverPath.reset();
        j.state = QStringLiteral("待上传");
        j.detail = QStringLiteral("已选择本首封面，等待重新预检");
    });
    persist();
}

// Takes the user's word that the site has no such work. A job with a work ID is refused, because a
// new upload would put the same song there twice.
void FanqieUploadManager::resetAfterDraftCheck(const FanqieUploadJob &job)
{
    if (jobsPending())
        return;
    const FanqieUploadJob *stored = m_stores.jobs.find(job.id);
    if (isWorking() || !stored || stored->officialWorkID
        || (stored->state != QStringLiteral("待核对") && stored->state != QStringLiteral("需在 Chrome 上传")))
        return;
    update(job.id, QStringLiteral("待上传"), QStringLiteral("已由用户核对官网无该作品、清理对应草稿，可重新预检上传"));
}

void FanqieUploadManager::cancelUnstartedRelease(const FanqieUploadJob &job)
{
    if (jobsPending())
        return;
    // The stored job decides: a row copy may be older than what the works page set.
    const FanqieUploadJob *stored = m_stores.jobs.find(job.id);
    if (isWorking() || !stored || stored->isReleased() || !uploadable(*stored))
        return;
    // The job is marked, not removed: for a song of an automatic plan, reconcileDaily would find
    // no job under its id and make a new one.
    m_stores.jobs.update(job.id, [](FanqieUploadJob &j) {
        j.state = FanqieUploadJob::cancelledState;
        j.detail = QStringLiteral("用户取消未开始的发行；保留发行记录");
    });
    persist();
}

} // namespace hv
