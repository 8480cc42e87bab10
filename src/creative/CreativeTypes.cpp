/*
 * Converts themes and lyric templates between JSON and their types. Reading is strict about the
 * members a value cannot do without: if one is missing or of another kind, the caller gets no
 * value instead of a half-filled one. A template catalogue written by encodeCatalogue can be read
 * back by decodeCatalogue.
 */
#include "creative/CreativeTypes.h"

#include <QJsonDocument>

namespace hv {

std::optional<Inspiration> Inspiration::fromServiceItem(const QJsonObject &item)
{
    const QJsonValue id = item.value(u"id");
    const QJsonValue title = item.value(u"title");
    const QJsonValue seed = item.value(u"promptSeed");
    if (!id.isString() || !title.isString() || !seed.isString())
        return std::nullopt;
    const QJsonValue direction = item.value(u"direction");
    // The direction is optional and becomes empty. A theme counts as used when "used_at" is a
    // string; a null or missing one means unused.
    return Inspiration{id.toString(), title.toString(), direction.isString() ? direction.toString() : QString(),
                       seed.toString(), item.value(u"used_at").isString()};
}

// Includes the id "system", which the template refresh switches to when the selected template is
// no longer offered.
QList<LyricStyleTemplate> LyricStyleTemplate::builtInCatalogue()
{
    return {{QStringLiteral("system"), QStringLiteral("系统推荐")},
            {QStringLiteral("mass-market"), QStringLiteral("下沉市场")}};
}

QJsonObject LyricStyleTemplate::toJson() const
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}};
}

std::optional<QList<LyricStyleTemplate>> LyricStyleTemplate::decodeCatalogue(const QByteArray &data)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    // An empty array passes and gives an empty list, which is not the same as none.
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<LyricStyleTemplate> out;
    for (const QJsonValue &v : doc.array()) {
        const QJsonObject o = v.toObject();
        // One bad element refuses the whole catalogue. Reading o before the kind is checked does
        // no harm, as toObject gives an empty object for anything else.
        if (!v.isObject() || !o.value(u"id").isString() || !o.value(u"name").isString())
            return std::nullopt;
        out.append({o.value(u"id").toString(), o.value(u"name").toString()});
    }
    return out;
}

QByteArray LyricStyleTemplate::encodeCatalogue(const QList<LyricStyleTemplate> &catalogue)
{
    QJsonArray array;
    for (const LyricStyleTemplate &t : catalogue)
        array.append(t.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace hv
