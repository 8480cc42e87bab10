// The library scan of the output folder, for the library page and the release records page.
#include "ui/shell/PageState.h"

namespace hv {

void PageState::refreshLibrary()
{
    // The scan comes with the library page.
}

} // namespace hv
