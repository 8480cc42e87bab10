#include "ui/creation/ChoiceButton.h"
#include "ui/shell/Theme.h"

#include <QPushButton>

namespace hv {

void showChoice(QPushButton *button, bool chosen)
{
    button->setChecked(chosen);
    const char *role = chosen ? "primary" : "tinted";
    // Re-styled only when it changes: the pages refresh on many model signals.
    if (button->property("hvRole").toString() != QLatin1String(role))
        setRole(button, role);
}

} // namespace hv
