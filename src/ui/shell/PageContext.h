#pragma once

#include <functional>

namespace hv {

class AppModel;
class FanqieUploadManager;
class HiddenRecords;
class PageState;

// What a page of the workflow window may reach: the model, the frame's release manager, the two
// hide lists and the page state. Nothing else of the frame: pages change the frame only through
// the page state (page, the sheet and alert requests). The frame owns all four and outlives its pages.
struct PageContext
{
    AppModel &app;
    // The frame's one release manager, made on first call; pages that work on releases call it.
    std::function<FanqieUploadManager &()> fanqie;
    HiddenRecords &hidden;
    PageState &state;
};

} // namespace hv
