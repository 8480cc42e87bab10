#pragma once

#include "generation/GenerationRecord.h"

#include <QDateTime>
#include <QStringList>

namespace hv {

// Status texts are stored data and compared literally.
namespace RecordStatus {
inline const QString submitting = QStringLiteral("正在提交");
inline const QString queued = QStringLiteral("排队中");
inline const QString readingReference = QStringLiteral("读取参考歌词");
inline const QString writingLyrics = QStringLiteral("正在写词");
inline const QString awaitingSubmission = QStringLiteral("等待提交");
inline const QString generating = QStringLiteral("生成中");
inline const QString awaitingLinks = QStringLiteral("等待成品链接");
inline const QString saveRetry = QStringLiteral("保存待重试");
inline const QString awaitingNetwork = QStringLiteral("等待网络恢复");
inline const QString awaitingAutoRetry = QStringLiteral("等待自动重试");
inline const QString awaitingSync = QStringLiteral("等待同步");
inline const QString awaitingReview = QStringLiteral("等待核对原任务");
inline const QString needsAttention = QStringLiteral("需处理");
inline const QString skipped = QStringLiteral("失败已跳过");
inline const QString stopped = QStringLiteral("已停止");
inline const QString succeeded = QStringLiteral("生成成功");
inline const QString localOnly = QStringLiteral("本地成品");

QString obtained(int versions);               // "已取得 N 个成品，正在保存"
QString savedProgress(int saved, int total);  // "已保存 k/N 个成品"
QString generatingWithSaved(int saved);       // "生成中 · 已保存 k 个成品"

const QStringList &executing();
const QStringList &attention();
const QStringList &syncExempt();
const QStringList &cleanupEligible();
} // namespace RecordStatus

// Whether a failed generation is submitted again, with which request id, and when an attempt expires.
namespace GenerationFailurePolicy {
inline constexpr double timeout = 300.0;
inline const QString skipped = QStringLiteral("失败已跳过");

double elapsedSeconds(const GenerationRecord &record, const QDateTime &now);
bool expired(const GenerationRecord &record, const QDateTime &now);
bool canRetry(const GenerationRecord &record, const QDateTime &now);
QString requestID(const GenerationRecord &record);
} // namespace GenerationFailurePolicy

} // namespace hv
