/*
 * Scans the output folder and appends one succeeded record for each subfolder in which audio is
 * found, either directly or in its version folders. Title, dates and lyrics are derived from the
 * folder name, the files' modification times and a lyrics file. The list is sorted newest first
 * once all folders are in.
 */
#include "app/AppModel.h"
#include "base/Clock.h"
#include "generation/AudioListing.h"
#include "generation/RecordStatus.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace hv {

namespace {

// Gives nothing when the file cannot be opened or is not valid UTF-8, so the record gets no lyrics
// rather than garbled ones.
std::optional<QString> readUtf8(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

// Turns song folders already in the output folder into finished records at the first start.
void AppModel::importExistingAudioRecords()
{
    if (m_outputFolder.isEmpty())
        return;
    const QFileInfo outputInfo(m_outputFolder);
    if (!outputInfo.isDir() || !outputInfo.isReadable())
        return;

    const QString lyricsName = QStringLiteral("歌词.txt");
    for (const QFileInfo &entry : AudioListing::entries(m_outputFolder)) {
        if (!entry.isDir())
            continue;
        const QString songFolder = QDir::cleanPath(entry.absoluteFilePath());
        const QFileInfoList songEntries = AudioListing::entries(songFolder);

        QFileInfoList versionFolders;
        for (const QFileInfo &e : songEntries)
            if (e.fileName().startsWith(QStringLiteral("版本")) && e.isDir())
                versionFolders << e;
        AudioListing::sortByName(versionFolders);

        // Files directly in the song folder come first, then those of each version folder in
        // number order, with 版本2 before 版本10.
        QStringList audio;
        for (const QFileInfo &e : songEntries)
            if (!AudioListing::isHiddenName(e.fileName()) && AudioListing::hasAudioExtension(e.fileName()))
                audio << e.absoluteFilePath();
        for (const QFileInfo &version : versionFolders)
            audio << AudioListing::audioFiles(version.absoluteFilePath());
        if (audio.isEmpty())
            continue;

        QDateTime date;
        // The newest modification time dates the song. Files without a valid time are passed over,
        // and the current time is used when none has one.
        for (const QString &file : audio) {
            const QDateTime modified = QFileInfo(file).lastModified();
            if (modified.isValid() && (!date.isValid() || modified > date))
                date = modified;
        }
        if (!date.isValid())
            date = clock().now();
        // Stored dates keep whole seconds, as the records file does.
        date = QDateTime::fromSecsSinceEpoch(date.toSecsSinceEpoch(), Qt::UTC);

        QString lyricsPath = QDir(songFolder).filePath(lyricsName);
        // The first audio file with lyrics beside it decides, in the order of the list. Without
        // any, the path stays on the song folder, where the read then gives nothing.
        for (const QString &file : audio) {
            const QString candidate = QFileInfo(file).dir().filePath(lyricsName);
            if (QFileInfo::exists(candidate)) {
                lyricsPath = candidate;
                break;
            }
        }

        GenerationRecord record;
        // Derived from the path, so the same folder gives the same id: /music/A becomes
        // "imported-/music/A".
        record.id = QStringLiteral("imported-") + songFolder;
        record.title = entry.fileName();
        record.status = RecordStatus::succeeded;
        record.startedAt = date;
        record.finishedAt = date;
        record.outputFolder = songFolder;
        record.audioFiles = audio;
        record.lyrics = readUtf8(lyricsPath);
        m_records.append(record);
    }

    // Folders were read in file system order, which says nothing about their dates.
    m_records.modifyAll([](GenerationRecordList &records) { AudioListing::sortNewestFirst(records); });
    if (!m_records.isEmpty())
        saveGenerationRecords();
    flushGenerationRecords();
}

} // namespace hv
