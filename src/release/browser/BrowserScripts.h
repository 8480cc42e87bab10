#pragma once

#include <QString>

namespace hv {

// A page expression kept as a resource beside the code that evaluates it ("song-names.js" …),
// without its final line break.
QString browserScript(const QString &name);

} // namespace hv
