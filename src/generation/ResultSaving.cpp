// Saving a finished generation: one folder per version with its audio, lyrics and cover.
#include "app/AppModel.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "generation/RecordStatus.h"
#include "generation/ResultChecks.h"
#include "generation/ResultDownload.h"
#include "release/model/SongArtifactStore.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>

namespace hv {

namespace {

QString baseFolderOf(const GenerationRecord &r, const QString &outputFolder)
{
    const QString base = r.dailyOutputFolder.value_or(outputFolder);
    if (base.trimmed().isEmpty())
        throw PelloAppError(QStringLiteral("未设置输出文件夹，无法保存成品"));
    return base;
}

// Creates folder and makes sure it, with every link resolved, still lies inside base.
void makeFolderInside(const QString &folder, const QString &base)
{
    if (!QDir().mkpath(folder))
        throw PelloAppError(QStringLiteral("无法创建文件夹：") + folder);
    if (!ResultDownload::liesInside(folder, base))
        throw PelloAppError(QStringLiteral("保存位置不在输出文件夹内，已停止保存：") + folder);
}

qsizetype savedCount(const QStringList &versions)
{
    return std::count_if(versions.begin(), versions.end(), [](const QString &p) { return !p.isEmpty(); });
}

// The record names a saved file of the song folder: one in a version folder of it, or in it directly.
// A file in a record-id folder below it belongs to that folder, not to the song folder.
bool namesFilesIn(const GenerationRecord &record, const QString &songFolder)
{
    return std::any_of(record.audioFiles.begin(), record.audioFiles.end(), [&](const QString &path) {
        if (path.isEmpty())
            return false;
        const QString folder = QDir::cleanPath(QFileInfo(path).absolutePath());
        return folder == songFolder || QDir::cleanPath(folder + QStringLiteral("/..")) == songFolder;
    });
}

} // namespace

QString AppModel::songFolderFor(const GenerationRecord &record) const
{
    const QDir base(baseFolderOf(record, m_outputFolder));
    const QString titled = QDir::cleanPath(base.filePath(safeFilename(record.title)));
    const QString own = QDir(titled).filePath(safeFilename(record.id));
    if (record.dailyPlanID)
        return own;
    // Titles repeat, and many clean to one name: a record never saves over another record's song.
    // The folder a record already saved into stays its folder.
    const QString saved = record.outputFolder ? QDir::cleanPath(*record.outputFolder) : QString();
    if (saved == titled || saved == own)
        return saved;
    const QString claimant = m_savingSongFolders.value(titled);
    if (!claimant.isEmpty() && claimant != record.id)
        return own;
    for (const GenerationRecord &other : generationRecords())
        if (other.id != record.id && namesFilesIn(other, titled))
            return own;
    return titled;
}

QCoro::Task<> AppModel::saveGenerationResults(QString id, GenerationRecord r, QStringList audio, StringMap covers)
{
    QPointer self(this);
    const qsizetype total = audio.size();
    updateRecord(id, [&](GenerationRecord &x) {
        x.status = RecordStatus::obtained(int(total));
        x.error.reset();
        x.remoteAudioURLs = audio;
    });
    saveGenerationRecords();

    const QString base = baseFolderOf(r, m_outputFolder);
    const QString songFolder = songFolderFor(r);
    // Held while the versions download, so a record of the same title saving meanwhile goes elsewhere.
    const bool claimed = !m_savingSongFolders.contains(songFolder);
    if (claimed)
        m_savingSongFolders.insert(songFolder, id);
    const auto release = qScopeGuard([self, songFolder, claimed] {
        if (claimed && self)
            self->m_savingSongFolders.remove(songFolder);
    });
    makeFolderInside(songFolder, base);

    // Position i always holds version i + 1; a version not saved yet is an empty entry, so a later
    // version never takes an earlier one's place.
    QStringList versions = r.audioFiles;
    const QList<qint64> deleted = r.deletedAudioVersions.value_or(QList<qint64>{});
    const auto versionFolder = [&](qsizetype i) {
        return QDir(songFolder).filePath(QStringLiteral("版本") + QString::number(i + 1));
    };

    for (qsizetype i = 0; i < total; ++i) {
        const QString &address = audio[i];
        if (deleted.contains(i))
            continue;
        const QString folder = versionFolder(i);
        if (i < versions.size() && ResultChecks::versionPresent(r, i, versions[i], folder)) {
            SongArtifactStore::saveCompanions(r.title, r.lyrics, folder);
            // Named, not a temporary: g++ 12 mishandles temporaries with destructors inside co_await.
            const std::optional<QString> cover = covers.value(address);
            co_await downloadGeneratedCover(cover, folder);
            if (!self)
                co_return;
            continue;
        }
        if (!ResultDownload::isWebAddress(address))
            continue;
        const QUrl url(address, QUrl::StrictMode);
        makeFolderInside(folder, base);
        SongArtifactStore::saveCompanions(r.title, r.lyrics, folder);
        const QString saved = co_await downloadAudio(url, folder, r.title, int(i + 1));
        if (!self)
            co_return;
        while (versions.size() < i)
            versions.append(QString());
        if (i < versions.size())
            versions[i] = saved;
        else
            versions.append(saved);
        updateRecord(id, [&](GenerationRecord &x) {
            x.status = RecordStatus::savedProgress(int(savedCount(versions)), int(total));
            x.error.reset();
            x.outputFolder = songFolder;
            x.audioFiles = versions;
        });
        saveGenerationRecords();
        const std::optional<QString> cover = covers.value(address);
        co_await downloadGeneratedCover(cover, folder);
        if (!self)
            co_return;
    }

    bool complete = versions.size() >= total;
    for (qsizetype j = 0; complete && j < versions.size(); ++j) {
        complete = j < total ? ResultChecks::versionPresent(r, j, versions[j], versionFolder(j))
                             : (deleted.contains(j) || QFileInfo(versions[j]).isFile());
    }
    const QDateTime now = clock().now();
    updateRecord(id, [&](GenerationRecord &x) {
        x.status = complete ? RecordStatus::succeeded : RecordStatus::generatingWithSaved(int(savedCount(versions)));
        x.error.reset();
        x.outputFolder = songFolder;
        x.audioFiles = versions;
        if (complete)
            x.finishedAt = now;
    });
    saveGenerationRecords();
}

} // namespace hv
