/*
 * Reads musicians from two sources with different strictness. The stored form goes through
 * fromJson(), where a bad field throws; the collected list goes through collectedMusicians(),
 * which leaves out entries without a usable name or id and clears bad links. The hash covers the
 * same four fields as the comparison.
 */
#include "release/model/FanqieMusician.h"
#include "base/Json.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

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

namespace {

std::optional<QString> webLink(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    // An empty link stays an empty text, while a value that is no text or no web address becomes
    // absent.
    if (text.isEmpty())
        return text;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QStringLiteral("https") && url.scheme() != QStringLiteral("http")))
        return std::nullopt;
    return text;
}

} // namespace

bool isSiteArtistID(const QString &id)
{
    // Anchored on the whole text: "$" alone would let a final line break through.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{10,}")));
    return pattern.match(id).hasMatch();
}

QList<FanqieMusician> collectedMusicians(const QJsonValue &value)
{
    QList<FanqieMusician> out;
    // One pass: the page may list tens of thousands of entries, and this runs on the GUI thread.
    QSet<QString> seen;
    for (const QJsonValue &entry : json::textObjects(value)) {
        // A missing key reads as an empty text, so the test below drops the entry.
        const QJsonObject o = entry.toObject();
        const QString name = o.value(QStringLiteral("name")).toString();
        const QString id = o.value(QStringLiteral("id")).toString();
        // A later entry with a known id is dropped whole, even if the first one had no links.
        if (name.isEmpty() || !isSiteArtistID(id) || seen.contains(id))
            continue;
        seen.insert(id);
        out.append({id, name, webLink(o.value(QStringLiteral("profileURL"))), webLink(o.value(QStringLiteral("avatarURL")))});
    }
    return out;
}

size_t qHash(const FanqieMusician &m, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, m.id);
    seed = combine(seed, m.name);
    for (const std::optional<QString> *link : {&m.profileURL, &m.avatarURL}) {
        // Without the marker an absent link and an empty one could feed the same values, though
        // the comparison tells them apart.
        seed = combine(seed, link->has_value() ? 1 : 0);
        if (*link)
            seed = combine(seed, **link);
    }
    return seed;
}

} // namespace hv
