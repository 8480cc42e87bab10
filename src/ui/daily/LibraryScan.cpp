// The library scan of the output folder, for the library page and the release records page.
#include "ui/daily/LibraryScan.h"
#include "app/AppModel.h"
#include "base/Clock.h"
#include "generation/LocalPaths.h"
#include "ui/daily/LibraryCatalogue.h"
#include "ui/shell/PageState.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace hv {

namespace LibraryScan {

namespace {

QFileInfoList entriesOf(const QString &folder)
{
    // Without QDir::Hidden: dot-files and hidden entries stay out. A failed listing is empty.
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Unsorted);
}

// A link to a folder also answers true to isDir(), since QFileInfo looks at the link's target. The
// isSymLink() test is what keeps the scan from following links.
bool isFolder(const QFileInfo &entry)
{
    return !entry.isSymLink() && entry.isDir();
}

bool isRegularFile(const QFileInfo &entry)
{
    return !entry.isSymLink() && entry.isFile();
}

// A folder that already ends in a slash, such as the root "/", gets no second one.
QString joined(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// The id depends on the path alone, so scanning the same path again gives the same id even when
// its files or dates have changed.
GenerationRecord discovered(const QString &path, const QString &title, const QString &folder, const QStringList &files,
                            const QDateTime &date)
{
    GenerationRecord r;
    r.id = QStringLiteral("library-") + LocalPaths::standardized(path);
    r.title = title;
    r.status = QStringLiteral("本地成品");
    r.startedAt = date;
    r.finishedAt = date;
    r.outputFolder = folder;
    r.audioFiles = files;
    return r;
}

} // namespace

bool isAudioName(const QString &name)
{
    static const QSet<QString> extensions{QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("m4a"),
                                          QStringLiteral("flac"), QStringLiteral("aac")};
    // Only the part after the last dot counts: "Song.MP3" passes, while "song.mp3.txt" and a bare
    // "mp3" do not.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && extensions.contains(name.mid(dot + 1).toLower());
}

GenerationRecordList discover(const QString &outputFolder, const GenerationRecordList &records, const QDateTime &now)
{
    // QDir takes an empty path as the current directory, so without this return the scan would
    // list whatever folder the program runs in.
    if (outputFolder.isEmpty())
        return {};
    // Both sides of the later lookups go through pathKey(), so a recorded file and a listed one
    // are compared in the same form.
    QSet<QString> known;
    for (const GenerationRecord &r : records)
        for (const QString &file : r.audioFiles)
            known.insert(LibraryCatalogue::pathKey(file));

    const QFileInfoList root = entriesOf(outputFolder);
    GenerationRecordList out;
    for (const QFileInfo &entry : root) {
        if (!isFolder(entry))
            continue;
        const QString folder = joined(outputFolder, entry.fileName());
        // Listed paths: the folder as listed, then the sub-folder's name where there is one.
        QList<std::pair<QString, QFileInfo>> audio;
        const QFileInfoList inside = entriesOf(folder);
        for (const QFileInfo &f : inside)
            if (isAudioName(f.fileName()) && isRegularFile(f))
                audio.append({joined(folder, f.fileName()), f});
        // The search stops at this level: audio two folders below the song folder is not found.
        // Files from sub-folders join the song folder's own record.
        for (const QFileInfo &sub : inside) {
            if (!isFolder(sub))
                continue;
            const QString subFolder = joined(folder, sub.fileName());
            for (const QFileInfo &f : entriesOf(subFolder))
                if (isAudioName(f.fileName()) && isRegularFile(f))
                    audio.append({joined(subFolder, f.fileName()), f});
        }
        QStringList files;
        // Only files that no record names set the date, so a recorded file never makes the
        // discovered record look newer.
        QDateTime newest;
        for (const auto &[listed, f] : audio) {
            if (known.contains(LibraryCatalogue::pathKey(listed)))
                continue;
            files.append(listed);
            const QDateTime modified = f.lastModified();
            if (modified.isValid() && (!newest.isValid() || modified > newest))
                newest = modified;
        }
        if (files.isEmpty())
            continue;
        // The listing is unsorted, so this fixes the order of the versions. Names compare by code
        // point after composing accents, not by number: "10.mp3" comes before "2.mp3".
        std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
            return a.normalized(QString::NormalizationForm_C).toUcs4() < b.normalized(QString::NormalizationForm_C).toUcs4();
        });
        out.append(discovered(folder, entry.fileName(), folder, files, newest.isValid() ? newest : now));
    }
    for (const QFileInfo &entry : root) {
        if (!isAudioName(entry.fileName()) || !isRegularFile(entry))
            continue;
        // A loose file is identified by its own path, because all loose files share the output
        // folder as their record's folder.
        const QString listed = joined(outputFolder, entry.fileName());
        if (known.contains(LibraryCatalogue::pathKey(listed)))
            continue;
        const QDateTime modified = entry.lastModified();
        const QString name = entry.fileName();
        // isAudioName() has ensured there is a dot, so the cut is valid: "a.b.mp3" gets the title
        // "a.b".
        out.append(discovered(listed, name.left(name.lastIndexOf(u'.')), outputFolder, {listed},
                              modified.isValid() ? modified : now));
    }
    // Records with equal dates, such as several dated now, keep the order they were added in:
    // folders before loose files.
    std::stable_sort(out.begin(), out.end(),
                     [](const GenerationRecord &a, const GenerationRecord &b) { return a.startedAt > b.startedAt; });
    return out;
}

} // namespace LibraryScan

// The discovered records must be stored first, because libraryTracks() reads them. The
// intersection then drops selected ids that no longer have a track, so later actions don't work on
// vanished versions.
void PageState::refreshLibrary()
{
    setDiscoveredRecords(LibraryScan::discover(m_app.outputFolder(), m_app.generationRecords(), clock().now()));
    QSet<QString> listed;
    for (const LibraryTrack &track : libraryTracks())
        listed.insert(track.id());
    setSelectedLibraryIDs(m_selectedLibraryIDs & listed);
}

QList<LibraryTrack> PageState::libraryTracks() const
{
    return LibraryCatalogue::tracks(m_app.generationRecords(), m_discoveredRecords);
}

} // namespace hv
