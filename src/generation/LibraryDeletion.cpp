#include "app/AppModel.h"
#include "base/Errors.h"
#include "generation/CacheCleanup.h"
#include "generation/LocalPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>

namespace hv {

namespace {

// Extensions that keep a folder's companions in place while a file of that kind is left in it.
bool isRemainingAudio(const QFileInfo &entry)
{
    static const QStringList extensions{QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("m4a"),
                                        QStringLiteral("flac"), QStringLiteral("aac")};
    return extensions.contains(entry.suffix().toLower());
}

void trashCompanionsOnceAudioIsGone(const QString &folder)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (std::any_of(entries.begin(), entries.end(), isRemainingAudio))
        return;
    for (const QFileInfo &entry : entries) {
        if (!CacheCleanupPolicy::companions().contains(entry.fileName()))
            continue;
        QFile companion(entry.filePath());
        companion.moveToTrash(); // a companion left behind is harmless
    }
}

} // namespace

StringSet AppModel::deleteLibraryVersions(const StringSet &chosenPaths)
{
    // An empty entry stands for a version that was never saved; as a path it would name the
    // working folder.
    StringSet paths = chosenPaths;
    paths.remove(QString());
    if (m_cleanupBusy)
        throw PelloAppError(QStringLiteral("正在清理，请稍后重试"));
    for (const GenerationRecord &record : generationRecords()) {
        const bool affected = std::any_of(record.audioFiles.begin(), record.audioFiles.end(),
                                          [&](const QString &path) { return paths.contains(path); });
        if (affected && m_activeRecordSyncs.contains(record.id))
            throw PelloAppError(QStringLiteral("所选歌曲正在同步保存，请等待完成后删除"));
    }

    setCleanupBusy(true);
    const auto notBusy = qScopeGuard([this] { setCleanupBusy(false); });

    StringSet deleted;
    QStringList folders;
    int failures = 0;
    for (const QString &path : paths) {
        const QString file = LocalPaths::standardized(path);
        // A link may lead anywhere: never move what it points at, nor the link in its place.
        if (LocalPaths::runsThroughLink(file)) {
            ++failures;
            continue;
        }
        if (LocalPaths::exists(file)) {
            QFile item(file);
            if (!item.moveToTrash()) {
                ++failures;
                continue;
            }
        }
        deleted.insert(path);
        const QString folder = LocalPaths::folderOf(file);
        if (!folders.contains(folder))
            folders.append(folder);
    }

    for (const QString &folder : std::as_const(folders))
        trashCompanionsOnceAudioIsGone(folder);

    for (qsizetype row = 0; row < m_records.size(); ++row) {
        const GenerationRecord &record = m_records.at(row);
        QList<qint64> gone = record.deletedAudioVersions.value_or(QList<qint64>{});
        bool touched = false;
        for (qsizetype i = 0; i < record.audioFiles.size(); ++i) {
            if (deleted.contains(record.audioFiles.at(i))) {
                gone.append(i);
                touched = true;
            }
        }
        if (!touched)
            continue;
        std::sort(gone.begin(), gone.end());
        gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
        bool allGone = true;
        for (qsizetype i = 0; i < record.audioFiles.size(); ++i)
            allGone = allGone && gone.contains(i);
        m_records.updateAt(row, [&](GenerationRecord &r) {
            r.deletedAudioVersions = gone;
            r.localAssetsCleared = allGone;
        });
    }
    saveGenerationRecords();
    flushGenerationRecords(); // the files are in the Trash: the marks must survive a crash

    QString message = QStringLiteral("已移至废纸篓 %1 个版本").arg(deleted.size());
    if (failures > 0)
        message += QStringLiteral("，%1 个版本删除失败，已保留").arg(failures);
    setCleanupMessage(message);
    return deleted;
}

} // namespace hv
