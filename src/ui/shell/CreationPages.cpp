// Creation and generation pages and the task centre's records table, as the router sees them
// until their own views take these places.
#include "ui/shell/PlaceholderPage.h"
#include "ui/shell/Application.h"
#include "ui/shell/WorkflowShell.h"

#include <QVBoxLayout>
#include <QWidget>

namespace hv {

// The first argument of each call here is a view name that the page table also carries in its view
// column, here for the row "original".
QWidget *WorkflowShell::originalPage()
{
    return placeholderPage(QStringLiteral("originalPage"), QStringLiteral("ORIGINAL"), pageLabel(QStringLiteral("original")));
}

// The title is a literal naming both modes, because the ids "copywrite" and "parody" share this
// one view and no single id's label would fit.
QWidget *WorkflowShell::referencePage()
{
    return placeholderPage(QStringLiteral("referencePage"), QStringLiteral("REFERENCE"), QStringLiteral("参考仿写 · 超级仿写"));
}

QWidget *WorkflowShell::kugouPage()
{
    return placeholderPage(QStringLiteral("kugouPage"), QStringLiteral("KUGOU"), pageLabel(QStringLiteral("kugou")));
}

QWidget *WorkflowShell::pipelinePage()
{
    return placeholderPage(QStringLiteral("pipelinePage"), QStringLiteral("PIPELINE"), pageLabel(QStringLiteral("pipeline")));
}

QWidget *WorkflowShell::taskPage()
{
    return placeholderPage(QStringLiteral("taskPage"), QStringLiteral("RECORDS"), pageLabel(QStringLiteral("tasks")));
}

QWidget *WorkflowShell::folderPage()
{
    return placeholderPage(QStringLiteral("folderPage"), QStringLiteral("TXT FOLDER"), pageLabel(QStringLiteral("files")));
}

QWidget *makeRecordsView(AppModel &, QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("RecordsView"));
    auto *l = new QVBoxLayout(view);
    l->setContentsMargins(24, 24, 24, 24);
    // Adding the panel to the layout makes it a child of view, so deleting view deletes it too.
    l->addWidget(placeholderPage(QStringLiteral("recordsTable"), QStringLiteral("HALVORA · RECORDS"),
                                 QStringLiteral("任务中心")));
    // The stretch takes the spare height, which keeps the panel at the top of a tall window.
    l->addStretch(1);
    return view;
}

} // namespace hv
