#include "ui/daily/LibraryPage.h"
#include "ui/shell/PageRegistry.h"

namespace hv {

LibraryPage::LibraryPage(const PageContext &, QWidget *parent)
    : PlaceholderPage(QStringLiteral("LIBRARY"), PageRegistry::find(QStringLiteral("library"))->label, parent)
{
}

} // namespace hv
