#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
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

// The site's artist id: ten or more ASCII digits, the whole text.
bool isSiteArtistID(const QString &id);

// The musicians of the collector's list: entries with a name and a site id, the first of each id,
// in order; links kept only when they are web addresses. A list that is not all objects of texts
// gives none.
QList<FanqieMusician> collectedMusicians(const QJsonValue &value);

// Feeds id, name, then for each link a presence marker and the link when present.
size_t qHash(const FanqieMusician &m, size_t seed = 0) noexcept;

} // namespace hv
