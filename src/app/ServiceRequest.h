#pragma once

#include "base/Http.h"

#include <QUrl>

namespace hv {

// A request to the maker's service: address, headers, method, body and time-out.
using ServiceRequest = http::Request;

// Plain http is accepted only for loopback peers (the local stand-in); anything else must be https.
bool isAcceptableServiceBase(const QUrl &base);

} // namespace hv
