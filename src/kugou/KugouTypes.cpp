/*
 * Converts a song to a JSON object and back under the same three keys, so whatever toJson writes
 * can be read again by fromJson.
 */
#include "kugou/KugouTypes.h"
#include "base/Json.h"

namespace hv {

QJsonObject ReferenceSong::toJson() const
{
    return {{QStringLiteral("mid"), mid}, {QStringLiteral("title"), title}, {QStringLiteral("artist"), artist}};
}

ReferenceSong ReferenceSong::fromJson(const QJsonObject &object)
{
    return {json::requiredString(object, QStringLiteral("mid")), json::requiredString(object, QStringLiteral("title")),
            json::requiredString(object, QStringLiteral("artist"))};
}

} // namespace hv
