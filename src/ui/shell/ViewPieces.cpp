#include "ui/shell/ViewPieces.h"
#include "ui/shell/Application.h"
#include "ui/shell/SymbolIcon.h"
#include "ui/shell/Theme.h"

#include <QVBoxLayout>

namespace hv {

Surface::Surface(QWidget *parent) : QFrame(parent), m_content(new QVBoxLayout(this))
{
    setRole(this, "surface");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_content->setContentsMargins(21, 21, 21, 21); // plus the 1 px border: 22 from the outline
    m_content->setSpacing(14);
}

void applyDarkInput(QWidget *input)
{
    setRole(input, "darkInput");
}

HalvoraSettingsLink::HalvoraSettingsLink(const QString &text, QWidget *parent) : QPushButton(text, parent)
{
    connect(this, &QPushButton::clicked, this, [] {
        if (HalvoraPelloApp *app = HalvoraPelloApp::current())
            app->showSettings();
    });
}

} // namespace hv
