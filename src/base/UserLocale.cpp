#include "base/UserLocale.h"

namespace hv {

QLocale userLocale()
{
    const QLocale locale;
    return locale.language() == QLocale::C ? QLocale(QLocale::Chinese, QLocale::China) : locale;
}

} // namespace hv
