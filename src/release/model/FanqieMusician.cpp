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

size_t qHash(const FanqieMusician &m, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, m.id);
    seed = combine(seed, m.name);
    for (const std::optional<QString> *link : {&m.profileURL, &m.avatarURL}) {
        seed = combine(seed, link->has_value() ? 1 : 0);
        if (*link)
            seed = combine(seed, **link);
    }
    return seed;
}

} // namespace hv
