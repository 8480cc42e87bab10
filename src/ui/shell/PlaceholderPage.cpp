#include "ui/shell/PlaceholderPage.h"
#include "ui/shell/ViewPieces.h"

#include <QVBoxLayout>

namespace hv {

PlaceholderPage::PlaceholderPage(const QString &eyebrow, const QString &title, QWidget *parent) : QWidget(parent)
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    auto *panel = new Surface;
    panel->content()->addWidget(sectionTitle(eyebrow, title));
    l->addWidget(panel);
    // Kept at the top also where the frame gives the page the full height.
    l->addStretch(1);
}

} // namespace hv
