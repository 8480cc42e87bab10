#pragma once

#include <QFunctionPointer>

namespace hv {

// A function of one of the program's modules (lib/halvora/<module> beside the program's folder), or
// null when the module is missing or lacks it; the failure is logged. Parts that a start does not
// need live in such modules, so that starting the program does not load their libraries.
QFunctionPointer moduleFunction(const char *module, const char *function);

} // namespace hv
