#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace hv {

// A musician (artist) of the release site, identified by its full artist id.
struct FanqieMusician
{
    QString id;
    QString name;
    std::optional<QString> profileURL;
    std::optional<QString> avatarURL;

    // Throws json::DecodeError when "id" or "name" is missing or a field has the wrong type.
    static FanqieMusician fromJson(const QJsonObject &o);
    QJsonObject toJson() const;

    bool operator==(const FanqieMusician &) const = default;
};

// Feeds id, name, then for each link a presence marker and the link when present.
size_t qHash(const FanqieMusician &m, size_t seed = 0) noexcept;

} // namespace hv
