#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace hv {

// A song of the Kugou service, used as a reference or a topic.
struct ReferenceSong
{
    QString mid;
    QString title;
    QString artist;

    // {"mid", "title", "artist"}; reading needs all three as strings (json::DecodeError otherwise).
    QJsonObject toJson() const;
    static ReferenceSong fromJson(const QJsonObject &object);

    bool operator==(const ReferenceSong &) const = default;
};

// A Kugou rank list.
struct ReferenceRank
{
    qint64 id = 0;
    QString name;

    bool operator==(const ReferenceRank &) const = default;
};

} // namespace hv
