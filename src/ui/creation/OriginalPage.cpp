#include "ui/creation/OriginalPage.h"
#include "ui/shell/PageRegistry.h"

namespace hv {

OriginalPage::OriginalPage(const PageContext &, QWidget *parent)
    : PlaceholderPage(QStringLiteral("ORIGINAL"), PageRegistry::find(QStringLiteral("original"))->label, parent)
{
}

} // namespace hv
