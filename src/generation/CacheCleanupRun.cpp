/*
 * Carries out a cleanup the user has confirmed. previewCacheCleanup builds the plan to show;
 * performCacheCleanup takes it back, makes a fresh one and acts only on what is in both. Files go
 * first, record by record, and the records are changed and flushed to disk after that, so a record
 * whose file could not be removed stays as it was.
 */
#include "app/AppModel.h"
#include "base/Errors.h"
#include "generation/CacheCleanup.h"
#include "release/model/FanqieUploadJob.h"

#include <QDir>
#include <QFileInfo>

namespace hv {

QString AppModel::releaseJobsFileURL()
{
    return QFileInfo(recordsFileURL(false)).dir().filePath(QStringLiteral("fanqie-upload-jobs.json"));
}

CacheCleanupPlan AppModel::previewCacheCleanup(int days)
{
    if (m_cleanupBusy)
        throw PelloAppError(QStringLiteral("正在清理，请等待完成"));
    // Protected are the records being synced right now and those with an upload job that is
    // neither released nor cancelled.
    QSet<QString> protectedIDs = m_activeRecordSyncs;
    // A jobs file that cannot be read throws: without it no song can be known to be safe to remove.
    if (const auto jobs = readFanqieUploadJobsFile(releaseJobsFileURL())) {
        for (const FanqieUploadJob &job : *jobs)
            if (!job.isReleased() && job.state != FanqieUploadJob::cancelledState)
                protectedIDs.insert(job.recordID);
    }
    return CacheCleanupPolicy::preview(generationRecords(), protectedIDs, days, clock().now());
}

void AppModel::performCacheCleanup(const CacheCleanupPlan &confirmed, bool removeRecords)
{
    const QString notRun = QStringLiteral("清理未执行：");
    CacheCleanupPlan fresh;
    try {
        // Must run before the busy flag is set, since the preview throws while a cleanup is busy.
        fresh = previewCacheCleanup(confirmed.days);
    } catch (const std::exception &e) {
        setCleanupMessage(notRun + errorText(e));
        return;
    }

    // Only what the user saw and confirmed, and still qualifies now, is touched.
    QSet<QString> confirmedIDs;
    for (const GenerationRecord &r : confirmed.records)
        confirmedIDs.insert(r.id);
    GenerationRecordList targets;
    for (const GenerationRecord &r : std::as_const(fresh.records))
        if (confirmedIDs.contains(r.id))
            targets.append(r);
    const QSet<QString> allowed(confirmed.files.begin(), confirmed.files.end());

    setCleanupBusy(true);
    migrateUsedTopics();

    CleanupFileSystem &fs = CleanupFileSystem::current();
    QSet<QString> cleaned;
    int failures = 0;
    bool removedAny = false;
    QString stoppedBy;
    for (const GenerationRecord &target : std::as_const(targets)) {
        CacheCleanupPlan own;
        try {
            // Planned again at its turn, because an earlier target in the same folder may already
            // have removed shared companion files. Sharing with records that stay was settled by
            // the fresh plan, which saw the full list.
            own = CacheCleanupPolicy::preview({target}, {}, confirmed.days, clock().now());
        } catch (const std::exception &e) {
            stoppedBy = errorText(e);
            break;
        }
        bool failed = false;
        for (const QString &file : std::as_const(own.files)) {
            // A file that appeared after the confirmation is left alone and does not count as a
            // failure.
            if (!allowed.contains(file))
                continue;
            if (!fs.remove(file, nullptr)) {
                // The loop breaks on the first failure, so this counts records, not files.
                ++failures;
                failed = true;
                break;
            }
            removedAny = true;
        }
        if (!failed)
            cleaned.insert(target.id);
    }

    // With nothing removed yet, the run can still be reported as not carried out, and the records
    // stay untouched.
    if (!stoppedBy.isEmpty() && !removedAny) {
        setCleanupBusy(false);
        setCleanupMessage(notRun + stoppedBy);
        return;
    }

    // Files are gone for good by now, so the records must say so even when the run stopped early.
    m_records.modifyAll([&](GenerationRecordList &records) {
        if (removeRecords) {
            records.removeIf([&](const GenerationRecord &r) { return cleaned.contains(r.id); });
            return;
        }
        for (GenerationRecord &r : records) {
            if (!cleaned.contains(r.id))
                continue;
            // The kept record no longer points at any local file, and the flag tells a cleaned
            // song from one that never had audio.
            r.audioFiles.clear();
            r.outputFolder.reset();
            r.localAssetsCleared = true;
        }
    });
    m_settings.setBoolean(QStringLiteral("cacheCleanupPerformed"), true);
    saveGenerationRecords();
    flushGenerationRecords(); // the files are gone for good

    // Each arg fills only its own literal. With 3 cleaned and 1 failed, the first part says 3 and
    // the last part says 1.
    QString message = QStringLiteral("已清理 %1 条本地素材").arg(cleaned.size())
                      + (removeRecords ? QStringLiteral("及记录") : QStringLiteral("，保留生成记录"))
                      + QStringLiteral("，%1 条清理失败，已保留记录。去重历史已保留。").arg(failures);
    if (!stoppedBy.isEmpty())
        message += QStringLiteral("清理中途停止：") + stoppedBy + QStringLiteral("，其余记录未处理。");
    setCleanupMessage(message);
    setCleanupBusy(false);
}

} // namespace hv
