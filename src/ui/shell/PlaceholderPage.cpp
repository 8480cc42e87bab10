#include "ui/shell/PlaceholderPage.h"
#include "ui/shell/ViewPieces.h"
#include "ui/shell/WorkflowShell.h"

#include <QVBoxLayout>

namespace hv {

QWidget *placeholderPage(const QString &viewName, const QString &eyebrow, const QString &title)
{
    auto *panel = new Surface;
    panel->setObjectName(viewName);
    panel->content()->addWidget(WorkflowShell::sectionTitle(eyebrow, title));
    return panel;
}

} // namespace hv
