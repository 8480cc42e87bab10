#pragma once

#include <QLocale>

namespace hv {

// The locale texts are formatted and sorted in: the user's, or Chinese (China) where the system
// names none (C/POSIX), so the Chinese interface never shows English month names.
QLocale userLocale();

} // namespace hv
