#include "ui/creation/TaskPage.h"
#include "ui/shell/PageRegistry.h"

namespace hv {

TaskPage::TaskPage(const PageContext &, QWidget *parent)
    : PlaceholderPage(QStringLiteral("RECORDS"), PageRegistry::find(QStringLiteral("tasks"))->label, parent)
{
}

} // namespace hv
