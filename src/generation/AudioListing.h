#pragma once

#include "generation/GenerationRecord.h"

#include <QFileInfo>
#include <QStringList>

// The folder listing and orders shared by the first-start import, the TXT-folder batch and the
// cleanup preview.
namespace hv::AudioListing {

const QStringList &audioExtensions(); // "mp3", "m4a", "wav", "flac", "aac"

bool isHiddenName(const QString &name);
bool hasAudioExtension(const QString &name);

// Direct entries of a folder, in the order the file system gives them; an unreadable folder is empty.
QFileInfoList entries(const QString &folder);
// Audio files directly in a folder: audio extension (any case), name not hidden, listing order.
QStringList audioFiles(const QString &folder);

// File-browser order of names: case ignored, digit runs by value (版本2 before 版本10).
bool nameLess(const QString &a, const QString &b);
void sortByName(QStringList &paths);
void sortByName(QFileInfoList &infos);

// Records by startedAt, newest first; stable for equal dates.
void sortNewestFirst(GenerationRecordList &records);

// The paths that exist.
QStringList existing(const QStringList &paths);

} // namespace hv::AudioListing
