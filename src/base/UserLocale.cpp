/*
 * Supplies a display locale with a Chinese fallback and formats times of day with a fixed pattern.
 */
#include "base/UserLocale.h"

namespace hv {

QLocale userLocale()
{
    const QLocale locale;
    return locale.language() == QLocale::C ? QLocale(QLocale::Chinese, QLocale::China) : locale;
}

QString standardTimeText(const QDateTime &time)
{
    return QLocale::system().toString(time.toLocalTime().time(), QStringLiteral("HH:mm:ss"));
}

} // namespace hv
