#pragma once

#include "base/CancelToken.h"
#include "release/upload/PageBridge.h"

#include <QUrl>

namespace hv::uploadpage {

inline const QString path = QStringLiteral("/creator/music/finished/ugc/uploadProduct");

// True when the page at url is the upload page: the configured site (isSite: scheme, host with or
// without "www.", port) and exactly the upload path.
bool isUploadPage(const QUrl &url, const std::function<bool(const QUrl &)> &isSite);

// Probes the attached page 45 times one second apart until the upload form shows. A page whose
// path contains "login" calls loginRequired and fails at once. Throws UploadError texts, the page's
// failures unchanged, or CancelledError.
QCoro::Task<> waitUntilReady(PageBridge &bridge, std::function<bool(const QUrl &)> isSite,
                             std::function<void()> loginRequired, CancelToken token = {});

} // namespace hv::uploadpage
