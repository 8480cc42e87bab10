#pragma once

#include <QString>

namespace hv::pagescripts {

// The uploader page script: one expression that installs window.hvUploader (version 46) and yields true.
const QString &uploader();
// The artist binding check: one expression that yields the snapshot as JSON text.
const QString &artistBindingCheck();

} // namespace hv::pagescripts
