#pragma once

#include "generation/GenerationRecord.h"

#include <QDateTime>
#include <QList>
#include <QPixmap>
#include <QString>

namespace hv {

// One local audio version of a song: the record that names the file, the file's position in the
// record's audio files and the file's standardised path as it lies on disk.
struct LibraryTrack
{
    GenerationRecord record;
    qint64 version = 0;
    QString path;

    QString id() const { return idOf(record.id, version); }
    // The id of a record's version, as a release job names it too.
    static QString idOf(const QString &recordID, qint64 version) { return recordID + u'#' + QString::number(version); }
    bool operator==(const LibraryTrack &) const = default;
};

// One song of the library page with the versions listed for it.
struct LibrarySong
{
    QString id;
    QString title;
    QDateTime createdAt;
    QList<LibraryTrack> tracks;
    bool operator==(const LibrarySong &) const = default;
};

// Read-only computations over the records and the discovered records; nothing is kept.
namespace LibraryCatalogue {

// The standardised absolute path (symbolic links not resolved) in composed Unicode form: the key
// files are compared by, so "//", "/./", ".." and a decomposed name name the same file.
QString pathKey(const QString &path);
// Every existing audio version, the generation records' first, each file once.
QList<LibraryTrack> tracks(const GenerationRecordList &records, const GenerationRecordList &discovered);
// The tracks whose title or file name contains the trimmed search, ignoring case.
QList<LibraryTrack> filtered(const QList<LibraryTrack> &tracks, const QString &search);
// The tracks grouped by record, in the order of each record's first track.
QList<LibrarySong> songs(const QList<LibraryTrack> &tracks);

// The 56 × 56 cover of a track: "封面.jpg" beside it, scaled to fill and cropped, with rounded corners;
// the music-note placeholder where there is no readable image. Decoded once per file, size and date.
QPixmap artifactCover(const QString &trackPath);
// The picture scaled to fill a side × side square, the overflow cropped, with corners of radius 8.
QPixmap roundedFill(const QImage &image, int side);

} // namespace LibraryCatalogue

} // namespace hv
