// The settings window's content.
#include "ui/shell/Application.h"
#include "ui/shell/SettingsView.h"

namespace hv {

QWidget *makeSettingsView(AppModel &app, QWidget *parent)
{
    return new SettingsView(app, parent);
}

} // namespace hv
