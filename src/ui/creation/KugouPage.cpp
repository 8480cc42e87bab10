#include "ui/creation/KugouPage.h"
#include "ui/shell/PageRegistry.h"

namespace hv {

KugouPage::KugouPage(const PageContext &, QWidget *parent)
    : PlaceholderPage(QStringLiteral("KUGOU"), PageRegistry::find(QStringLiteral("kugou"))->label, parent)
{
}

} // namespace hv
