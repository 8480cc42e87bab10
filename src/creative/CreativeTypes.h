#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace hv {

// A theme of the service's theme library; built from answers, never stored locally.
struct Inspiration
{
    QString id;
    QString title;
    QString direction;
    QString promptSeed;
    bool used = false;

    bool operator==(const Inspiration &) const = default;
};

// A lyric writing template offered by the service.
struct LyricStyleTemplate
{
    QString id;
    QString name;

    bool operator==(const LyricStyleTemplate &) const = default;
    static QList<LyricStyleTemplate> builtInCatalogue();
};

} // namespace hv
