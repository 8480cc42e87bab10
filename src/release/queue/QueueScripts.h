#pragma once

#include <QString>

namespace hv::queuescripts {

// The page scripts of the release queue, each one expression, read from the resources by name
// ("upload-form-probe", "contract-state", "stored-batch-tag", "filled-form-titles",
// "rejected-batch-tag", "authorization-titles", "all-title-inputs", "page-path", "empty-new-form",
// "works-rows"). A comment line at the top of a file is not part of the expression.
const QString &script(const QString &name);

} // namespace hv::queuescripts
