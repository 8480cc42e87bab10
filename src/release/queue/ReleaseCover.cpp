// The square release cover of a job: from the batch's, the song's or the user's chosen image, else
// the song folder's cover, rendered as "封面.jpg" beside the song.

#include "release/model/FanqieUploadManager.h"
#include "release/model/SongArtifactStore.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace hv {

namespace {

const QString chosenCoverBase = QStringLiteral("封面自选.");

// A chosen image that has vanished is an error, so the release never silently falls back to a
// different cover.
QString existingOrThrow(const QString &path, const QString &missing)
{
    if (!QFileInfo::exists(path))
        throw FanqieUploadManager::UploadError(missing);
    return path;
}

} // namespace

QString FanqieUploadManager::coverURL(const FanqieUploadJob &job)
{
    const QString folder = QFileInfo(job.audioPath).absolutePath();
    QString picked;
    // The order decides if several exist: 封面自选.png wins over 封面自选.jpg, and that over the jpeg.
    for (const char *extension : {"png", "jpg", "jpeg"}) {
        const QString candidate = QDir(folder).filePath(chosenCoverBase + QLatin1String(extension));
        if (QFileInfo::exists(candidate)) {
            picked = candidate;
            break;
        }
    }

    QString source;
    // The narrower choice wins: batch, then song, then the image picked in the song's folder, then
    // the general setting. The folder's own cover is used only when none of these is set.
    if (job.batchCoverPath)
        source = existingOrThrow(*job.batchCoverPath, QStringLiteral("本批指定封面已不存在，请重新选择封面"));
    else if (job.originalCoverPath)
        source = existingOrThrow(*job.originalCoverPath, QStringLiteral("本首选定封面已不存在"));
    else if (!picked.isEmpty())
        source = picked;
    else if (!coverPath().isEmpty())
        source = existingOrThrow(coverPath(), QStringLiteral("选定的封面已不存在"));
    else
        source = SongArtifactStore::cover(job.title, folder);

    // A size in the job's profile goes before the general one.
    const qint64 size = job.releaseProfile && job.releaseProfile->coverSize ? *job.releaseProfile->coverSize : releaseCoverSize();
    // Clamped while still 64 bits wide, so the cast to int cannot overflow: 5000000000 becomes
    // 1048576, and a negative size becomes 0.
    return SongArtifactStore::prepareReleaseCover(source, folder, int(std::clamp<qint64>(size, 0, 1 << 20)), SongArtifactStore::coverFileName);
}

} // namespace hv
