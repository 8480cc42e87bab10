#pragma once

#include "ui/shell/PlaceholderPage.h"

namespace hv {

class FanqieUploadManager;

// The release settings sheet's page: the current release account's settings, edited in place on
// the release manager. The workflow frame and the musician capture page present it.
class FanqieUploadPage : public PlaceholderPage
{
    Q_OBJECT
public:
    explicit FanqieUploadPage(FanqieUploadManager &manager, QWidget *parent = nullptr);
};

} // namespace hv
