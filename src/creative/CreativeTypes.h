#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace hv {

// A theme of the service's theme library; built from answers, never stored locally.
struct Inspiration
{
    QString id;
    QString title;
    QString direction;
    QString promptSeed;
    bool used = false;

    // One item of a library page; none when "id", "title" or "promptSeed" is not a string.
    static std::optional<Inspiration> fromServiceItem(const QJsonObject &item);

    bool operator==(const Inspiration &) const = default;
};

// A lyric writing template offered by the service.
struct LyricStyleTemplate
{
    QString id;
    QString name;

    bool operator==(const LyricStyleTemplate &) const = default;
    static QList<LyricStyleTemplate> builtInCatalogue();

    QJsonObject toJson() const;
    // The stored catalogue: an array of objects with string "id" and "name"; none when any element is not.
    static std::optional<QList<LyricStyleTemplate>> decodeCatalogue(const QByteArray &data);
    static QByteArray encodeCatalogue(const QList<LyricStyleTemplate> &catalogue);
};

} // namespace hv
