// Daily plan and library pages, as the router sees them until their own views take these places.
#include "ui/shell/PlaceholderPage.h"
#include "ui/shell/WorkflowShell.h"

namespace hv {

QWidget *WorkflowShell::dailyPage()
{
    return placeholderPage(QStringLiteral("dailyPage"), QStringLiteral("DAILY"), pageLabel(QStringLiteral("daily")));
}

QWidget *WorkflowShell::libraryPage()
{
    return placeholderPage(QStringLiteral("libraryPage"), QStringLiteral("LIBRARY"), pageLabel(QStringLiteral("library")));
}

void WorkflowShell::refreshLibrary()
{
    // The library scan comes with the library page.
}

} // namespace hv
