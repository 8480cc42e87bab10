/*
 * Turns records into the tracks, search results and songs of the library page, and draws their
 * covers. The lists build on each other: tracks() checks the disk, filtered() narrows its result
 * and songs() groups what is left. The list functions keep no state; artifactCover() holds a cache
 * of decoded pictures.
 */
#include "ui/daily/LibraryCatalogue.h"

#include "generation/LocalPaths.h"
#include "ui/shell/SymbolIcon.h"
#include "ui/shell/Theme.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QSet>

namespace hv::LibraryCatalogue {

QString pathKey(const QString &path)
{
    return LocalPaths::key(path);
}

QList<LibraryTrack> tracks(const GenerationRecordList &records, const GenerationRecordList &discovered)
{
    QList<LibraryTrack> out;
    QSet<QString> seen;
    // The order decides who owns a file named by both lists: the first record to claim its key
    // wins.
    for (const GenerationRecordList *list : {&records, &discovered}) {
        for (const GenerationRecord &r : *list) {
            for (qsizetype i = 0; i < r.audioFiles.size(); ++i) {
                const QString key = pathKey(r.audioFiles[i]);
                if (seen.contains(key))
                    continue;
                // Linux names are bytes: the file is where its own spelling (or the other form) says.
                QString onDisk = LocalPaths::standardized(r.audioFiles[i]);
                // The spellings are tried in turn: as recorded, decomposed, then the composed key.
                // If none exists the version is left out, but the others keep their position, so
                // with file 0 missing file 1 is still version 1.
                if (!LocalPaths::exists(onDisk))
                    onDisk = onDisk.normalized(QString::NormalizationForm_D);
                if (!LocalPaths::exists(onDisk))
                    onDisk = key;
                if (!LocalPaths::exists(onDisk))
                    continue;
                // Marked only once the file is found, so a missing spelling does not block a later
                // record that reaches the file.
                seen.insert(key);
                out.append({r, i, onDisk});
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
    // Maps a record id to its index in the result. An index stays right when the list grows, where
    // a pointer would not. Tracks A, B, A give song A with two versions, then B with one.
    QHash<QString, qsizetype> at;
    for (const LibraryTrack &t : tracks) {
        auto found = at.constFind(t.record.id);
        if (found == at.constEnd()) {
            at.insert(t.record.id, out.size());
            // Dated by the finish, or by the start while the record has no finish time.
            out.append({t.record.id, t.record.title, t.record.finishedAt.value_or(t.record.startedAt), {t}});
        } else {
            out[*found].tracks.append(t);
        }
    }
    return out;
}

QPixmap roundedFill(const QImage &image, int side)
{
    QPixmap out(side, side);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), 8, 8);
    p.setClipPath(clip);
    // The shorter side is fitted and the longer one overflows evenly. For side 56, a 100 × 50
    // picture becomes 112 × 56 and is drawn at x = -28, losing 28 pixels left and right.
    const QImage filled = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    p.drawImage(QPointF(-(filled.width() - side) / 2.0, -(filled.height() - side) / 2.0), filled);
    return out;
}

QPixmap artifactCover(const QString &trackPath)
{
    constexpr int side = 56;
    const QFileInfo file(QDir(QFileInfo(trackPath).absolutePath()).filePath(QStringLiteral("封面.jpg")));
    // Size and modification time are part of the key, so a replaced cover is decoded again. Tracks
    // without a cover file share one key and thus one placeholder.
    const QString key = file.exists() ? file.absoluteFilePath() + u'|' + QString::number(file.size()) + u'|'
                                            + QString::number(file.lastModified().toMSecsSinceEpoch())
                                      : QString();
    static QHash<QString, QPixmap> decoded;
    if (auto found = decoded.constFind(key); found != decoded.constEnd())
        return *found;

    QImageReader reader(file.absoluteFilePath());
    QImage image = key.isEmpty() ? QImage() : reader.read();
    // Also reached by a file that exists but cannot be decoded; its placeholder is kept under that
    // file's key until the file changes.
    if (image.isNull()) {
        image = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Theme::field());
        QPainter p(&image);
        // Centred: (56 - 24) / 2 = 16.
        p.drawPixmap(16, 16, symbolPixmap(QStringLiteral("music.note"), Theme::mint(), 24));
    }
    const QPixmap out = roundedFill(image, side);
    if (decoded.size() > 2000) // a long session's covers, not an unbounded cache
        decoded.clear();
    // Inserted after the possible clearing, so the newest cover always stays cached.
    decoded.insert(key, out);
    return out;
}

} // namespace hv::LibraryCatalogue
