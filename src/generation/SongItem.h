#pragma once

#include <QString>
#include <QUuid>

namespace hv {

// One lyric file of the TXT-folder batch.
struct SongItem
{
    QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString url; // the lyric file's path
    QString status = QStringLiteral("等待");
    QString taskId;
    QString localFile;

    bool operator==(const SongItem &) const = default;
};

} // namespace hv
