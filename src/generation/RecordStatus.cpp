/*
 * Builds the progress texts that carry counts, groups status texts for counting and for syncing,
 * and decides from a record's clock and retry count whether an attempt is over, may be repeated
 * and under which request id. The lists match whole texts, so "生成中" in a list does not cover "生成中
 * · 已保存 1 个成品".
 */
#include "generation/RecordStatus.h"

namespace hv {

namespace RecordStatus {

QString obtained(int versions) { return QStringLiteral("已取得 %1 个成品，正在保存").arg(versions); }
QString savedProgress(int saved, int total) { return QStringLiteral("已保存 %1/%2 个成品").arg(saved).arg(total); }
QString generatingWithSaved(int saved) { return QStringLiteral("生成中 · 已保存 %1 个成品").arg(saved); }

const QStringList &executing()
{
    static const QStringList list{queued, readingReference, writingLyrics, awaitingSubmission, generating,
                                  QStringLiteral("保存中")};
    return list;
}

const QStringList &attention()
{
    static const QStringList list{needsAttention, QStringLiteral("生成失败"), skipped, QStringLiteral("保存失败"),
                                  QStringLiteral("待核对")};
    return list;
}

const QStringList &syncExempt()
{
    // AppModel::syncRecord returns at once for these, so retryRecord has to change the status
    // before it calls it.
    static const QStringList list{skipped, stopped};
    return list;
}

const QStringList &cleanupEligible()
{
    static const QStringList list{succeeded, QStringLiteral("生成失败"), skipped, stopped};
    return list;
}

} // namespace RecordStatus

namespace GenerationFailurePolicy {

double elapsedSeconds(const GenerationRecord &record, const QDateTime &now)
{
    return double(record.attemptBase().msecsTo(now)) / 1000.0;
}

bool expired(const GenerationRecord &record, const QDateTime &now)
{
    return elapsedSeconds(record, now) >= timeout;
}

bool canRetry(const GenerationRecord &record, const QDateTime &now)
{
    // Absent, 0 and 1 pass and 2 does not: a song is resubmitted at most twice.
    if (record.generationRetries && *record.generationRetries > 1)
        return false;
    // Strictly below, so at exactly 300 s the attempt is expired and not retryable.
    return elapsedSeconds(record, now) < timeout;
}

QString requestID(const GenerationRecord &record)
{
    const QString base = record.manualRecoveryID.value_or(record.id);
    const qint64 count = record.generationRetries.value_or(0);
    // Id "a" gives "a", then "a-retry-1" and "a-retry-2".
    return count == 0 ? base : base + QStringLiteral("-retry-") + QString::number(count);
}

} // namespace GenerationFailurePolicy

} // namespace hv
