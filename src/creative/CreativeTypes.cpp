#include "creative/CreativeTypes.h"

namespace hv {

QList<LyricStyleTemplate> LyricStyleTemplate::builtInCatalogue()
{
    return {{QStringLiteral("system"), QStringLiteral("系统推荐")},
            {QStringLiteral("mass-market"), QStringLiteral("下沉市场")}};
}

} // namespace hv
