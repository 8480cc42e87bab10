#include "release/model/FanqieMusician.h"
#include "base/Json.h"

namespace hv {

FanqieMusician FanqieMusician::fromJson(const QJsonObject &o)
{
    return {json::requiredString(o, QStringLiteral("id")), json::requiredString(o, QStringLiteral("name")),
            json::optString(o, QStringLiteral("profileURL")), json::optString(o, QStringLiteral("avatarURL"))};
}

QJsonObject FanqieMusician::toJson() const
{
    QJsonObject o{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}};
    json::put(o, QStringLiteral("profileURL"), profileURL);
    json::put(o, QStringLiteral("avatarURL"), avatarURL);
    return o;
}

} // namespace hv
