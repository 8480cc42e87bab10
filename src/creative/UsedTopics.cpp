#include "app/AppModel.h"

namespace hv {

void AppModel::migrateUsedTopics()
{
    m_settings.setStringMap(QStringLiteral("usedTopicRequests"), usedTopicRequests);
}

} // namespace hv
