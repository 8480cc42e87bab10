#include "ui/creation/ReferencePage.h"

namespace hv {

ReferencePage::ReferencePage(const PageContext &, QWidget *parent)
    : PlaceholderPage(QStringLiteral("REFERENCE"), QStringLiteral("参考仿写 · 超级仿写"), parent)
{
}

} // namespace hv
