// The library scan of the output folder, for the library page and the release records page.
#include "app/AppModel.h"
#include "ui/shell/PageState.h"

namespace hv {

void PageState::refreshLibrary()
{
    // The scan comes with the library page.
}

QList<LibraryTrack> PageState::libraryTracks() const
{
    return LibraryCatalogue::tracks(m_app.generationRecords(), m_discoveredRecords);
}

} // namespace hv
