#include "ui/release/PendingPage.h"
#include "ui/shell/PageRegistry.h"
#include "ui/shell/PageContext.h"

namespace hv {

PendingPage::PendingPage(const PageContext &context, QWidget *parent)
    : PlaceholderPage(QStringLiteral("RELEASES"), PageRegistry::find(QStringLiteral("fanqie"))->label, parent)
{
    context.fanqie(); // the release pages work on the frame's release manager
}

} // namespace hv
