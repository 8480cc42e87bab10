// The settings window's content, until its own view takes this place.
#include "ui/shell/Application.h"
#include "ui/shell/PlaceholderPage.h"

#include <QVBoxLayout>
#include <QWidget>

namespace hv {

QWidget *makeSettingsView(AppModel &, QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("SettingsView"));
    auto *l = new QVBoxLayout(view);
    l->setContentsMargins(24, 24, 24, 24);
    l->addWidget(placeholderPage(QStringLiteral("settingsForm"), QStringLiteral("HALVORA · SETTINGS"), QStringLiteral("设置")));
    l->addStretch(1);
    return view;
}

} // namespace hv
