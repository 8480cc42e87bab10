#pragma once

#include "generation/GenerationRecord.h"

#include <QDateTime>

namespace hv::InterruptedSubmission {

inline const QString resendError = QStringLiteral("提交时程序被中断，将以原请求号重新提交");
inline const QString notSentError = QStringLiteral("提交前程序被中断，歌词未发送到澜禾API");

// A record read at start that a batch left at "正在提交" without a job id: the program ended while
// its submission was under way, and the service may hold (and have charged) the job. One with its
// lyrics is handed to the record sync, which sends it again under the same request id, so the service
// answers with the job it already made; one without lyrics never went out and is settled as skipped.
// Returns whether the record changed.
bool takeUp(GenerationRecord &record, const QDateTime &now);

} // namespace hv::InterruptedSubmission
