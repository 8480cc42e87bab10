#pragma once

#include "ui/shell/PlaceholderPage.h"

namespace hv {

class AppModel;
class FanqieUploadManager;

// The musician capture page "artists": the local release accounts and, for the current one, the
// musician identities collected from the release site. It lays out its own tables and fills the
// page area without the page scroll.
class FanqieArtistCapturePage : public PlaceholderPage
{
    Q_OBJECT
public:
    FanqieArtistCapturePage(AppModel &app, FanqieUploadManager &manager, QWidget *parent = nullptr);
};

} // namespace hv
