#include "ui/creation/FolderPage.h"
#include "ui/shell/PageRegistry.h"

namespace hv {

FolderPage::FolderPage(const PageContext &, QWidget *parent)
    : PlaceholderPage(QStringLiteral("TXT FOLDER"), PageRegistry::find(QStringLiteral("files"))->label, parent)
{
}

} // namespace hv
