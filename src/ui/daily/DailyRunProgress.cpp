/*
 * Counts how far a batch has come and words the result for its table row. of() walks the run's
 * records for the production counters and then the release jobs for the submission state; the two
 * text methods only read the finished counters. Two versions per song are assumed throughout, so a
 * batch of 5 songs needs 10 released versions.
 */
#include "ui/daily/DailyRunProgress.h"
#include "generation/RecordStatus.h"

#include <QSet>

namespace hv {

DailyRunProgress DailyRunProgress::of(const DailyMusicPlan &plan, const DailyMusicRun &run, const RecordLookup &record,
                                      const FanqieUploadJobList &jobs)
{
    DailyRunProgress p;
    p.total = run.requestIDs.size();
    // The set counts each id once and gives the job loop below a quick membership test.
    const QSet<QString> ids(run.requestIDs.cbegin(), run.requestIDs.cend());
    for (const QString &id : ids) {
        const GenerationRecord *r = record(id);
        if (!r)
            continue;
        if (!r->lyrics.value_or(QString()).isEmpty())
            ++p.lyrics;
        // Two remote audio addresses are enough here, before anything is on disk. Such a record
        // counts as generated but not yet as saved.
        if ((r->remoteAudioURLs && r->remoteAudioURLs->size() >= 2) || r->status == RecordStatus::succeeded)
            ++p.generated;
        if (r->status == RecordStatus::succeeded && r->audioFiles.size() >= 2)
            ++p.saved;
        if (r->status == RecordStatus::skipped)
            ++p.skipped;
    }
    // Keyed by record and version, so two released jobs for the same version count once.
    QSet<QPair<QString, qint64>> released;
    for (const FanqieUploadJob &job : jobs) {
        if (!ids.contains(job.recordID) || !job.accountID || *job.accountID != plan.accountID)
            continue;
        if (job.isReleased()) {
            released.insert({job.recordID, job.version});
            continue;
        }
        // An explicit flag decides when it is present, even if it is false; only without it does
        // an upload batch id stand for a started submission.
        const bool started = job.materialSubmissionStarted ? *job.materialSubmissionStarted : job.uploadBatchID.has_value();
        if (started || job.state == u"等待授权" || job.state == u"合同预览")
            p.submissionPending = true;
    }
    p.releasedVersions = released.size();
    // Without automatic upload the releases are ignored. With it, 5 songs need 5 saved, none
    // skipped and 10 released versions.
    p.complete = p.skipped == 0 && p.saved == p.total && (!plan.autoUpload || p.releasedVersions == 2 * p.total);
    return p;
}

// The tests run from most to least released, so a pending submission is mentioned only while
// nothing is confirmed. With 5 songs, 4 released versions read 4/10 even if another is pending.
QString DailyRunProgress::headline() const
{
    const QString n = QString::number(total);
    const QString versions = QString::number(2 * total);
    QString out = (generated == total ? QStringLiteral("制作完成") : QStringLiteral("制作未完成")) + u' '
                  + QString::number(generated) + u'/' + n + QStringLiteral(" 首 · ");
    if (releasedVersions == 2 * total)
        out += QStringLiteral("已提交全部 ") + QString::number(releasedVersions) + QStringLiteral(" 个版本（审核结果以官网为准）");
    else if (releasedVersions != 0)
        out += QStringLiteral("部分已提交 ") + QString::number(releasedVersions) + u'/' + versions + QStringLiteral(" 个版本");
    else if (submissionPending)
        out += QStringLiteral("提交结果待核对，已确认 0/") + versions + QStringLiteral(" 个版本");
    else
        out += QStringLiteral("尚未提交发行 0/") + versions + QStringLiteral(" 个版本");
    return out;
}

// Pass the autoUpload of the plan the counters were made for, as it picks the wording for a
// complete batch.
QString DailyRunProgress::progressLine(bool autoUpload) const
{
    const QString n = QString::number(total);
    QString out = QStringLiteral("写词 ") + QString::number(lyrics) + u'/' + n + QStringLiteral(" · 生成 ")
                  + QString::number(generated) + u'/' + n + QStringLiteral(" · 保存 ") + QString::number(saved) + u'/' + n
                  + QStringLiteral(" · 已提交发行 ") + QString::number(releasedVersions) + u'/' + QString::number(2 * total)
                  + QStringLiteral(" 个版本");
    if (skipped != 0)
        out += QStringLiteral(" · 已跳过 ") + QString::number(skipped) + QStringLiteral(" 首");
    if (complete)
        out += autoUpload ? QStringLiteral(" · 已确认全部提交") : QStringLiteral(" · 制作与保存完成，尚未发行");
    return out;
}

} // namespace hv
