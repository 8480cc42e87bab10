/*
 * Works out which files of old finished songs a cleanup may delete, without deleting any itself.
 * preview filters the records by status, age and protection, gathers each one's audio and
 * companion files, and turns down a whole record as soon as one of its paths is doubtful. Disk
 * attributes are read through the replaceable CleanupFileSystem, whose remove function is there
 * for the code that carries out the plan.
 */
#include "generation/CacheCleanup.h"
#include "base/Errors.h"
#include "generation/LocalPaths.h"
#include "generation/RecordStatus.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>

namespace hv {

CleanupFileSystem CleanupFileSystem::real()
{
    CleanupFileSystem fs;
    // lstat describes a symbolic link itself, not its target, so a link is reported as not a
    // regular file and preview refuses it.
    fs.attributes = [](const QString &path) {
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            throw PelloAppError(QStringLiteral("无法读取文件信息：") + path + QStringLiteral("（")
                                + qt_error_string(errno) + QStringLiteral("）"));
        return Attributes{S_ISREG(st.st_mode), qint64(st.st_size)};
    };
    fs.remove = [](const QString &path, QString *reason) {
        QFile file(path);
        if (file.remove())
            return true;
        if (reason)
            *reason = file.errorString();
        return false;
    };
    return fs;
}

// One mutable instance for the process: assigning to the returned reference changes what later
// previews and removals use.
CleanupFileSystem &CleanupFileSystem::current()
{
    static CleanupFileSystem fs = real();
    return fs;
}

namespace CacheCleanupPolicy {

const QStringList &companions()
{
    static const QStringList names{
        QStringLiteral("歌词.txt"),       QStringLiteral("歌名.txt"),         QStringLiteral("封面.jpg"),
        QStringLiteral("封面.png"),       QStringLiteral("封面.jpeg"),        QStringLiteral("封面来源.json"),
        QStringLiteral("原封面来源.txt"), QStringLiteral("封面自选.png"),     QStringLiteral("封面自选.jpg"),
        QStringLiteral("封面自选.jpeg"),  QStringLiteral("cover.png"),        QStringLiteral("cover.jpg"),
        QStringLiteral("cover.jpeg"),     QStringLiteral("封面-发行.jpg")};
    return names;
}

const QStringList &eligibleStatuses() { return RecordStatus::cleanupEligible(); }

CacheCleanupPlan preview(const GenerationRecordList &records, const QSet<QString> &protectedIDs, int days,
                         const QDateTime &now)
{
    CleanupFileSystem &fs = CleanupFileSystem::current();
    CacheCleanupPlan plan;
    plan.days = days;
    // The cast comes before the multiplication because 25 days are 2,160,000,000 ms, more than a
    // 32-bit int holds. For 7 days the cutoff lies 604,800,000 ms before now.
    plan.cutoff = now.addMSecs(-qint64(days) * 86'400'000);

    QList<const GenerationRecord *> eligible;
    QSet<QString> eligibleIDs;
    for (const GenerationRecord &r : records) {
        if (protectedIDs.contains(r.id) || !eligibleStatuses().contains(r.status))
            continue;
        // A record without a finish date is judged by its start. One dated exactly at the cutoff
        // stays.
        if (!(r.finishedAt.value_or(r.startedAt) < plan.cutoff))
            continue;
        eligible.append(&r);
        eligibleIDs.insert(r.id);
    }

    // A folder that also holds audio of a record that stays is never cleaned.
    QSet<QString> sharedFolders;
    for (const GenerationRecord &r : records)
        if (!eligibleIDs.contains(r.id))
            for (const QString &path : r.audioFiles)
                if (!path.isEmpty())
                    sharedFolders.insert(LocalPaths::folderOf(LocalPaths::standardized(path)));

    QSet<QString> planned;
    for (const GenerationRecord *record : eligible) {
        bool accepted = true;
        QStringList candidates;
        for (const QString &path : record->audioFiles) {
            // A version not saved yet is an empty entry: it names no file, and taken as a path it
            // would mean the working folder.
            if (path.isEmpty())
                continue;
            const QString audio = LocalPaths::standardized(path);
            const QString folder = LocalPaths::folderOf(audio);
            // One bad path rejects the record with all its versions, so a song is never planned
            // half cleaned.
            if (sharedFolders.contains(folder) || LocalPaths::runsThroughLink(audio)) {
                accepted = false;
                break;
            }
            candidates << audio << audio + QStringLiteral(".part");
            const QDir dir(folder);
            for (const QString &name : companions())
                candidates << dir.filePath(name);
        }

        QStringList kept;
        // Two versions in one folder name the same companions twice; each existing file is kept
        // once.
        for (const QString &candidate : std::as_const(candidates))
            if (!kept.contains(candidate) && LocalPaths::exists(candidate))
                kept.append(candidate);

        // A directory or link that bears a companion's name also rejects the whole record.
        for (const QString &candidate : std::as_const(kept)) {
            if (!fs.attributes(candidate).regularFile || LocalPaths::runsThroughLink(candidate)) {
                accepted = false;
                break;
            }
        }
        if (!accepted)
            continue;

        plan.records.append(*record);
        for (const QString &file : std::as_const(kept)) {
            // Two eligible records may share a folder. Both are planned, but the shared file is
            // listed and its size counted once.
            if (planned.contains(file))
                continue;
            planned.insert(file);
            plan.files.append(file);
        }
    }

    for (const QString &file : std::as_const(plan.files))
        plan.bytes += fs.attributes(file).size;
    // Covers protected, too recent, ineligible and rejected records alike: 10 records with 3
    // planned give 7.
    plan.skipped = int(records.size() - plan.records.size());
    return plan;
}

} // namespace CacheCleanupPolicy

} // namespace hv
