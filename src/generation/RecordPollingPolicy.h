#pragma once

#include "generation/GenerationRecord.h"

#include <QDateTime>
#include <QStringList>

namespace hv::RecordPollingPolicy {

inline constexpr qsizetype recordsPerPass = 100;

// Whether a polling pass syncs this record: a workflow record that still needs the service. A saved
// song is taken up again only while versions are missing or, for a day, while its cover table is absent.
bool needsSync(const GenerationRecord &record, const QDateTime &now);

// The ids a pass syncs, in list order, at most recordsPerPass.
QStringList select(const GenerationRecordList &records, const QDateTime &now);

} // namespace hv::RecordPollingPolicy
