#pragma once

#include "release/upload/PageBridge.h"

namespace hv::artistcheck {

inline const QString fileName = QStringLiteral("artist-binding-check.json");

// Takes the snapshot of the attached upload page and writes it, mode 0600 (it holds page HTML),
// atomically into folder, which is not created. Answers the status line text.
QCoro::Task<QString> run(PageBridge &bridge, QString folder);

} // namespace hv::artistcheck
