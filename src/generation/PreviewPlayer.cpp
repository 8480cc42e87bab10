#include "generation/PreviewPlayer.h"
#include "base/ProgramModule.h"

namespace hv {

std::unique_ptr<PreviewPlayer> makePreviewPlayer()
{
    using MakePlayer = PreviewPlayer *(*)();
    static const auto make = reinterpret_cast<MakePlayer>(moduleFunction("halvora-audio", "hvMakePreviewPlayer"));
    return std::unique_ptr<PreviewPlayer>(make ? make() : nullptr);
}

} // namespace hv
