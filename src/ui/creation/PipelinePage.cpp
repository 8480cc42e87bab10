#include "ui/creation/PipelinePage.h"
#include "ui/shell/PageRegistry.h"

namespace hv {

PipelinePage::PipelinePage(const PageContext &, QWidget *parent)
    : PlaceholderPage(QStringLiteral("PIPELINE"), PageRegistry::find(QStringLiteral("pipeline"))->label, parent)
{
}

} // namespace hv
