#include "ui/creation/RecordsView.h"
#include "ui/shell/PlaceholderPage.h"

#include <QVBoxLayout>

namespace hv {

RecordsView::RecordsView(AppModel &, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RecordsView"));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(24, 24, 24, 24);
    auto *table = new PlaceholderPage(QStringLiteral("HALVORA · RECORDS"), QStringLiteral("任务中心"));
    table->setObjectName(QStringLiteral("recordsTable"));
    l->addWidget(table);
}

} // namespace hv
