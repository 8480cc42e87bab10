#include "app/AppModel.h"

namespace hv {

// Turns audio already in the output folder into records at the first start.
void AppModel::importExistingAudioRecords()
{
}

} // namespace hv
