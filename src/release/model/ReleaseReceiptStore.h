#pragma once

#include "release/model/FanqieUploadJob.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace hv {

// The durable guard against submitting a song twice: job id to "pending" (a contract submission
// was started) or "confirmed" (the site confirmed it), kept in "release-receipts.json".
namespace ReleaseReceiptStore {

using Receipts = QMap<QString, QString>;
inline const QString pending = QStringLiteral("pending");
inline const QString confirmed = QStringLiteral("confirmed");
// The text of a write that could not be proven by reading it back.
inline const QString writeFailedText = QStringLiteral("发行凭据写入失败，无法确认文件内容");

// Applies the job's receipt to it.
void restore(FanqieUploadJob &job, const Receipts &receipts);

struct Loaded
{
    Receipts receipts;
    // The file exists but could not be read or decoded: keep it aside before it is replaced.
    bool damaged = false;
};
Loaded read(const QString &path);

// Writes the map and reads it back; throws PelloAppError on any failure.
void save(const Receipts &receipts, const QString &path);
// Marks ids "confirmed" and writes both files, proving both writes; throws PelloAppError. Nothing
// is written when an id has no released job in jobs.
void confirm(const QStringList &ids, const FanqieUploadJobList &jobs, Receipts &receipts, const QString &receiptsPath,
             const QString &jobsPath);

} // namespace ReleaseReceiptStore

} // namespace hv
