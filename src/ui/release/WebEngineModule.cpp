/*
 * Makes release web views through a function looked up by name at run time.
 */
#include "ui/release/WebEngineModule.h"
#include "base/ProgramModule.h"

namespace hv {

std::shared_ptr<ReleaseWebView> makeReleaseWebEngineView(const QString &accountID)
{
    using MakeView = ReleaseWebView *(*)(const QString &accountID);
    // Looked up once per run: a null result is kept too, never retried.
    static const auto make = reinterpret_cast<MakeView>(moduleFunction("halvora-webengine", "hvMakeReleaseWebEngineView"));
    if (make)
        return std::shared_ptr<ReleaseWebView>(make(accountID));
    return makeDetachedWebView(accountID);
}

} // namespace hv
