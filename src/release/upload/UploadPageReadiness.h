#pragma once

#include "base/CancelToken.h"
#include "release/browser/ReleaseSite.h"
#include "release/upload/PageBridge.h"

namespace hv::uploadpage {

// Probes the attached page 45 times one second apart, within 45 s in all, until the upload form shows on the site's
// upload page (scheme, host with or without "www.", port and the exact path). A page whose path
// contains "login" calls loginRequired and fails at once. Throws the manager's UploadError texts,
// the page's failures unchanged, or CancelledError.
QCoro::Task<> waitUntilReady(PageBridge &bridge, ReleaseSite site, std::function<void()> loginRequired,
                             CancelToken token = {});

} // namespace hv::uploadpage
