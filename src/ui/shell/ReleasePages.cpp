// Release pages, as the router and the release sheet see them until their own views take these places.
#include "release/model/FanqieUploadManager.h"
#include "ui/shell/PlaceholderPage.h"
#include "ui/shell/WorkflowShell.h"

namespace hv {

QWidget *WorkflowShell::pendingPage()
{
    fanqie(); // the release pages work on the frame's release manager
    return placeholderPage(QStringLiteral("pendingPage"), QStringLiteral("RELEASES"), pageLabel(QStringLiteral("fanqie")));
}

QWidget *WorkflowShell::artistCapturePage()
{
    fanqie();
    return placeholderPage(QStringLiteral("artistCapturePage"), QStringLiteral("MUSICIANS"), pageLabel(QStringLiteral("artists")));
}

QWidget *WorkflowShell::releaseSettingsPage()
{
    fanqie();
    return placeholderPage(QStringLiteral("releaseSettingsPage"), QStringLiteral("RELEASE SETTINGS"), QStringLiteral("发行设置"));
}

} // namespace hv
