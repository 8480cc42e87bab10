#pragma once

#include "base/Settings.h"

#include <QString>
#include <functional>

namespace hv {

// Copies the raw value stored under key to a new key beside it ("<key>.unreadable-<UTC stamp>"), so a
// value that could be read only in part is still there after the next save overwrites key.
// Returns the backup key, or empty when nothing is stored under key.
QString keepStoredValueAside(Settings &settings, const QString &key);

// A stored dictionary of strings, entry by entry: an entry whose value is not a string is skipped
// (badEntries counts them) instead of discarding the dictionary. A value that is no dictionary at all
// gives an empty map and counts as one bad entry.
StringMap readStringMapLeniently(Settings &settings, const QString &key, qsizetype *badEntries);

// readStringMapLeniently for a map the model keeps: when an entry was skipped, the stored value is
// first kept aside and report() is told where.
StringMap loadStringMap(Settings &settings, const QString &key, const std::function<void(const QString &)> &report);
// Its second half, for a map read elsewhere (on a worker): keeps the stored value aside and reports
// when entries were skipped.
void keepSkippedEntriesAside(Settings &settings, const QString &key, qsizetype skipped,
                             const std::function<void(const QString &)> &report);

} // namespace hv
