#pragma once

#include "base/Clock.h"
#include "generation/GenerationRecord.h"

#include <QDateTime>
#include <QSet>
#include <QStringList>
#include <functional>

namespace hv {

// What a cleanup would do: the records to clean, the existing files that go with them, their size
// and how many records stay. Held in memory only.
struct CacheCleanupPlan
{
    int days = 0;
    QDateTime cutoff;
    GenerationRecordList records;
    QStringList files; // standardized paths, each once
    qint64 bytes = 0;
    int skipped = 0;
};

// What the cleanup asks of the file system. Tests replace a part to reproduce failures that a real
// disk shows only in races (an attribute read or a removal that fails).
struct CleanupFileSystem
{
    struct Attributes
    {
        bool regularFile = false;
        qint64 size = 0;
    };
    // Reads an item without following a final link; throws PelloAppError with the system's reason.
    std::function<Attributes(const QString &path)> attributes;
    // Removes a file permanently; false with the system's reason on failure.
    std::function<bool(const QString &path, QString *reason)> remove;

    static CleanupFileSystem real();
    static CleanupFileSystem &current();
};

// Which local material of finished songs may be removed.
namespace CacheCleanupPolicy {

// Lyrics, title and cover files that live beside a song's audio.
const QStringList &companions();
const QStringList &eligibleStatuses();

// Throws the file system's error when a candidate's attributes cannot be read.
CacheCleanupPlan preview(const GenerationRecordList &records, const QSet<QString> &protectedIDs, int days,
                         const QDateTime &now = clock().now());

} // namespace CacheCleanupPolicy

} // namespace hv
