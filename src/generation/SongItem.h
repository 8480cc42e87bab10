#pragma once

#include <QFileInfo>
#include <QString>
#include <QUuid>

namespace hv {

// One lyric file of the TXT-folder batch. Held in memory only.
struct SongItem
{
    QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString url; // the lyric file's path
    QString status = QStringLiteral("等待");
    QString taskId;
    QString localFile;

    // The file name without its last extension: 晴天.txt gives 晴天.
    QString title() const { return titleOf(url); }
    static QString titleOf(const QString &path) { return QFileInfo(path).completeBaseName(); }

    bool operator==(const SongItem &) const = default;
};

} // namespace hv
