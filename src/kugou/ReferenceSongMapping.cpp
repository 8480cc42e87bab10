/*
 * Maps one song entry of a service reply to a ReferenceSong, taking the artist from the authors
 * list for ranked entries and from singername for the others. A bad hash drops the entry, while a
 * missing title or artist gets a placeholder.
 */
#include "app/AppModel.h"

#include <QJsonArray>

namespace hv {

std::optional<ReferenceSong> AppModel::referenceSong(const QJsonObject &item, bool ranked)
{
    const QJsonValue hash = item.value(u"hash");
    // The length is counted in code points, not UTF-16 units.
    if (!hash.isString() || hash.toString().toUcs4().size() != 32)
        return std::nullopt;
    const QJsonValue name = item.value(u"songname");
    const QString title = name.isString() ? name.toString() : QStringLiteral("未知歌曲");

    QString artist;
    if (ranked) {
        QStringList names;
        for (const QJsonValue &author : item.value(u"authors").toArray()) {
            const QJsonValue authorName = author.toObject().value(u"author_name");
            if (authorName.isString())
                names.append(authorName.toString());
        }
        artist = names.join(QStringLiteral("、"));
    } else {
        const QJsonValue singer = item.value(u"singername");
        artist = singer.isString() ? singer.toString() : QStringLiteral("未知歌手");
    }
    // Catches a ranked entry with no named author as well as an empty singername.
    if (artist.isEmpty())
        artist = QStringLiteral("未知歌手");
    return ReferenceSong{hash.toString(), title, artist};
}

} // namespace hv
