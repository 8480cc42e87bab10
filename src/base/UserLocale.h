#pragma once

#include <QDateTime>
#include <QLocale>

namespace hv {

// The locale texts are formatted and sorted in: the user's, or Chinese (China) where the system
// names none (C/POSIX), so the Chinese interface never shows English month names.
QLocale userLocale();

// A time of day in the local time zone in the standard time style: hours, minutes and seconds, no date.
QString standardTimeText(const QDateTime &time);

} // namespace hv
