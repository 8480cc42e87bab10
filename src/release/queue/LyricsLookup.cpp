// Lyrics files beside the songs, for jobs that have none.
#include "release/model/FanqieUploadManager.h"
#include "release/model/SongArtifactStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace hv {

namespace {
constexpr qint64 maxLyricsBytes = 1'000'000;

// A title names a file only when it is one plain component: it can climb no folder.
bool isSafeFileComponent(const QString &title)
{
    // The limit is in bytes of UTF-8 with the ending included. A title of 83 Chinese characters at
    // 3 bytes each makes 249 + 4 = 253 and passes; 84 make 256 and fail.
    const QString name = title + QStringLiteral(".txt");
    return !title.isEmpty() && title != u"." && title != u".." && !title.contains(u'/') && !title.contains(QChar(0))
           && name.toUtf8().size() <= 255;
}

std::optional<QString> readLyricsFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || info.size() > maxLyricsBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Asks for one byte more than allowed, so a file that grew after the size test shows itself by
    // 1,000,001 bytes instead of being cut off unnoticed.
    const QByteArray data = file.read(maxLyricsBytes + 1);
    if (data.size() > maxLyricsBytes || file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(data);
    if (decoder.hasError() || text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}
} // namespace

// For /m/a/b/s.mp3 the order is the fixed lyrics name in /m/a/b, then the title's file in /m/a/b,
// /m/a, /m and /, and last in the source folder. A title that is no plain file name leaves only
// the first.
std::optional<QString> FanqieUploadManager::findLyrics(const QString &title, const QString &audioPath,
                                                       const QString &sourceFolder)
{
    QDir folder = QFileInfo(audioPath).absoluteDir();
    QStringList candidates{folder.filePath(SongArtifactStore::lyricsFileName)};
    if (isSafeFileComponent(title)) {
        const QString name = title + QStringLiteral(".txt");
        for (int level = 0; level < 4; ++level) {
            candidates << folder.filePath(name);
            if (!folder.cdUp())
                break;
        }
        // An empty path would make QDir stand for the working directory, hence the test.
        if (!sourceFolder.isEmpty())
            candidates << QDir(sourceFolder).filePath(name);
    }
    // A blank, oversized or undecodable file does not end the search; the next candidate gets its
    // turn.
    for (const QString &path : candidates)
        if (auto text = readLyricsFile(path))
            return text;
    return std::nullopt;
}

int FanqieUploadManager::refreshMissingLyrics()
{
    if (jobsPending())
        return 0;
    int filled = 0;
    const qsizetype count = jobs().size();
    // Both bounds are needed: jobs added during the pass are not visited, and a list that shrank
    // ends it early.
    for (qsizetype i = 0; i < count && i < jobs().size(); ++i) {
        const FanqieUploadJob &job = jobs().at(i);
        if (!job.lyrics.trimmed().isEmpty())
            continue;
        // The title without its suffix lets all versions of a song match the same file.
        const QString title = job.baseTitle.value_or(job.title);
        const auto found = findLyrics(title, job.audioPath, {});
        if (!found)
            continue;
        try {
            SongArtifactStore::saveCompanions(title, *found, QFileInfo(job.audioPath).absolutePath());
        } catch (const std::exception &) {
            // the job keeps the lyrics in the jobs file all the same
        }
        m_stores.jobs.updateAt(i, [&](FanqieUploadJob &j) {
            j.lyrics = *found;
            // Jobs in other states get the lyrics too, but keep their state and detail.
            if (j.state == QStringLiteral("待上传") || j.state == QStringLiteral("资料不全")) {
                j.state = QStringLiteral("待上传");
                j.detail = QStringLiteral("已找到同名歌词，等待上传");
            }
        });
        ++filled;
    }
    if (filled == 0) {
        setMessage(QStringLiteral("未找到可自动匹配的歌词文件"));
        return 0;
    }
    // Success is announced only when the jobs file was written; the count is returned either way.
    if (persist())
        setMessage(QStringLiteral("已为 %1 首待发行歌曲补齐同名歌词").arg(filled));
    return filled;
}

} // namespace hv
