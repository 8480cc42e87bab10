#pragma once

#include "generation/GenerationRecord.h"

#include <QDateTime>

namespace hv::LibraryScan {

// The discovered library records of an output folder: one per song folder (its audio files and
// those of its direct sub-folders) and one per loose audio file, keeping only files that no record
// names; newest first. Symbolic links are never followed; hidden entries are skipped. now dates a
// record whose files' dates cannot be read.
GenerationRecordList discover(const QString &outputFolder, const GenerationRecordList &records, const QDateTime &now);

// Whether the name ends in one of the five audio extensions, in any case.
bool isAudioName(const QString &name);

} // namespace hv::LibraryScan
