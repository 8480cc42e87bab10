#include "ui/daily/LibraryCatalogue.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace hv::LibraryCatalogue {

QString pathKey(const QString &path)
{
    return QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(path));
}

QList<LibraryTrack> tracks(const GenerationRecordList &records, const GenerationRecordList &discovered)
{
    QList<LibraryTrack> out;
    QSet<QString> seen;
    for (const GenerationRecordList *list : {&records, &discovered}) {
        for (const GenerationRecord &r : *list) {
            for (qsizetype i = 0; i < r.audioFiles.size(); ++i) {
                const QString key = pathKey(r.audioFiles[i]);
                if (seen.contains(key) || !QFileInfo::exists(key))
                    continue;
                seen.insert(key);
                out.append({r, i, key});
            }
        }
    }
    return out;
}

QList<LibraryTrack> filtered(const QList<LibraryTrack> &tracks, const QString &search)
{
    const QString query = search.trimmed();
    if (query.isEmpty())
        return tracks;
    QList<LibraryTrack> out;
    for (const LibraryTrack &t : tracks) {
        if (t.record.title.contains(query, Qt::CaseInsensitive)
            || QFileInfo(t.path).fileName().contains(query, Qt::CaseInsensitive))
            out.append(t);
    }
    return out;
}

QList<LibrarySong> songs(const QList<LibraryTrack> &tracks)
{
    QList<LibrarySong> out;
    QHash<QString, qsizetype> at;
    for (const LibraryTrack &t : tracks) {
        auto found = at.constFind(t.record.id);
        if (found == at.constEnd()) {
            at.insert(t.record.id, out.size());
            out.append({t.record.id, t.record.title, t.record.finishedAt.value_or(t.record.startedAt), {t}});
        } else {
            out[*found].tracks.append(t);
        }
    }
    return out;
}

} // namespace hv::LibraryCatalogue
