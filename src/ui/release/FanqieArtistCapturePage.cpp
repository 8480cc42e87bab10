#include "ui/release/FanqieArtistCapturePage.h"
#include "ui/shell/PageRegistry.h"

namespace hv {

FanqieArtistCapturePage::FanqieArtistCapturePage(AppModel &, FanqieUploadManager &, QWidget *parent)
    : PlaceholderPage(QStringLiteral("MUSICIANS"), PageRegistry::find(QStringLiteral("artists"))->label, parent)
{
}

} // namespace hv
