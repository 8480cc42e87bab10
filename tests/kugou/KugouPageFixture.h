#pragma once

#include "KugouFixture.h"
#include "app/AppModel.h"

#include <QJsonArray>

namespace hv::test {

// A rank song item as the gateway sends it; its hash is 32 characters made from the number.
inline QJsonObject rankSong(qint64 n, const QString &rankTag = QStringLiteral("r"))
{
    return QJsonObject{{QStringLiteral("hash"), (rankTag + QStringLiteral("%1")).arg(n, 32 - int(rankTag.size()), 10, QChar(u'0'))},
                       {QStringLiteral("songname"), QStringLiteral("歌%1").arg(n)},
                       {QStringLiteral("authors"), QJsonArray{QJsonObject{{QStringLiteral("author_name"), QStringLiteral("歌手%1").arg(n)}}}}};
}

inline QList<QJsonObject> rankSongs(qint64 count, const QString &rankTag)
{
    QList<QJsonObject> out;
    for (qint64 i = 1; i <= count; ++i)
        out.append(rankSong(i, rankTag));
    return out;
}

inline QJsonObject rankNode(const QJsonValue &id, const QString &name, const QJsonArray &children = {})
{
    QJsonObject node{{QStringLiteral("rankid"), id}, {QStringLiteral("rankname"), name}};
    if (!children.isEmpty())
        node.insert(QStringLiteral("children"), children);
    return node;
}

inline QStringList titlesOf(const QList<ReferenceSong> &songs)
{
    QStringList out;
    for (const ReferenceSong &s : songs)
        out.append(s.title);
    return out;
}

// Records every value a string property of the model takes.
class TextLog : public QObject
{
public:
    QStringList values;
    template<typename Signal>
    TextLog(AppModel &model, Signal signal, const QString &(AppModel::*read)() const)
    {
        connect(&model, signal, this, [this, &model, read] { values.append((model.*read)()); });
    }
};

} // namespace hv::test
