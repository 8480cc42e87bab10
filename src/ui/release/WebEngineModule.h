#pragma once

#include "release/model/ReleaseWebView.h"

namespace hv {

// The in-app web view of a release account (ReleaseWebEngineView), from the web engine module
// (lib/halvora/halvora-webengine beside the program's folder), loaded at the first view: linked into
// the program, the web engine cost every start about 20 MiB and a third of its instructions to the
// first paint. Without the module a view that shows nothing is made, and the failure is logged.
std::shared_ptr<ReleaseWebView> makeReleaseWebEngineView(const QString &accountID);

} // namespace hv
