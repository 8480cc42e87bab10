#include "ui/daily/DailyPage.h"
#include "ui/shell/PageRegistry.h"

namespace hv {

DailyPage::DailyPage(const PageContext &, QWidget *parent)
    : PlaceholderPage(QStringLiteral("DAILY"), PageRegistry::find(QStringLiteral("daily"))->label, parent)
{
}

} // namespace hv
