#pragma once

#include "generation/GenerationRecord.h"

#include <QMap>
#include <QStringList>

namespace hv::ResultChecks {

// Every address has a cover address that is not empty; an empty list passes.
bool coversComplete(const QStringList &audio, const QMap<QString, QString> &covers);

// The version at position i with stored path counts as present when the user deleted it, or when
// its file exists in that version's own folder (so one version's file never stands in for another's).
bool versionPresent(const GenerationRecord &record, qsizetype i, const QString &path, const QString &versionFolder);

// The saved file at path lies directly in folder (links resolved).
bool inFolder(const QString &path, const QString &folder);

} // namespace hv::ResultChecks
