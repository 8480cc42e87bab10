#pragma once

#include <functional>

namespace hv {

// SIGTERM, SIGINT and SIGHUP (a plain kill, Ctrl+C, the end of the session) run `quit` in the
// event loop, so the program ends through its normal path and every store is written on the way
// out. The handler itself only writes the signal's number to a pipe. Call once, after the
// application object exists.
void quitOnTerminationSignals(std::function<void()> quit);

} // namespace hv
