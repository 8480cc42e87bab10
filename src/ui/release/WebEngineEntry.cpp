// The web engine module's one entry: the program loads this library at its first release web view
// (ui/release/WebEngineModule.cpp), so that a start links no web engine.
#include "ui/release/ReleaseWebEngineView.h"

extern "C" Q_DECL_EXPORT hv::ReleaseWebView *hvMakeReleaseWebEngineView(const QString &accountID)
{
    return new hv::ReleaseWebEngineView(accountID);
}
