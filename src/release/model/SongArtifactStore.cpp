/*
 * Keeps a song folder's lyrics and cover files, with a record in Settings of where a generated
 * cover came from. Downloaded bytes go through saveGeneratedCover into a temporary file,
 * prepareReleaseCover renders the square JPEG from it, and the registry entry is saved last, with
 * the hash of the finished file. hasGeneratedCover compares that entry with the file on disk, so a
 * cover changed since then no longer counts. Entries are keyed by folder path, so a moved folder
 * no longer finds its own.
 */
#include "release/model/SongArtifactStore.h"
#include "base/Json.h"
#include "base/Settings.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QScopeGuard>
#include <QUuid>

namespace hv::SongArtifactStore {

namespace {

const QStringList &coverCandidates()
{
    // Order is priority: cover() returns the first hit, so a "封面自选" file wins over "封面.jpg" when
    // both exist.
    static const QStringList names{QStringLiteral("封面自选.png"), QStringLiteral("封面自选.jpg"),
                                   QStringLiteral("封面自选.jpeg"), QStringLiteral("封面.jpg"),
                                   QStringLiteral("封面.png"),     QStringLiteral("封面.jpeg"),
                                   QStringLiteral("cover.png"),    QStringLiteral("cover.jpg"),
                                   QStringLiteral("cover.jpeg")};
    return names;
}

// Names that prepareReleaseCover deletes once the new cover is written. "封面.jpg" is absent on
// purpose of the lookup: preparing under another file name leaves it in place.
const QStringList &supersededCovers()
{
    static const QStringList names{QStringLiteral("封面.png"),     QStringLiteral("封面.jpeg"),
                                   QStringLiteral("封面自选.png"), QStringLiteral("封面自选.jpg"),
                                   QStringLiteral("封面自选.jpeg"), QStringLiteral("cover.png"),
                                   QStringLiteral("cover.jpg"),    QStringLiteral("cover.jpeg"),
                                   QStringLiteral("封面-发行.jpg")};
    return names;
}

const QString legacyInfoName = QStringLiteral("封面来源.json");
const QString legacyTextName = QStringLiteral("原封面来源.txt");

// Lower-case hex text; hasGeneratedCover compares it as a string, so saved and fresh digests must
// both come from here.
QString hexDigest(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// A link left where a companion goes would make the atomic write land wherever it points.
QString replaceFile(const QString &path, const QByteArray &data)
{
    if (QFileInfo(path).isSymLink())
        QFile::remove(path);
    return json::writeAtomically(path, data);
}

void makeFolder(const QString &folder)
{
    // mkpath also succeeds when the folder already exists, so this can run before every write.
    if (!QDir().mkpath(folder))
        throw PelloAppError(QStringLiteral("无法创建文件夹：") + folder);
}

using Registry = QMap<QString, StringMap>;

// Reads all or nothing: text that is no JSON object, an entry that is no object, or a single
// non-string field gives an empty registry.
Registry readRegistry()
{
    const auto text = Settings().string(registryKey);
    if (!text)
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    if (!doc.isObject())
        return {};
    Registry out;
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (!it->isObject())
            return {};
        StringMap entry;
        const QJsonObject o = it->toObject();
        for (auto f = o.begin(); f != o.end(); ++f) {
            if (!f->isString())
                return {};
            entry.insert(f.key(), f->toString());
        }
        out.insert(it.key(), entry);
    }
    return out;
}

void writeRegistry(const Registry &registry)
{
    QJsonObject root;
    for (auto it = registry.begin(); it != registry.end(); ++it) {
        QJsonObject o;
        for (auto f = it->begin(); f != it->end(); ++f)
            o.insert(f.key(), *f);
        root.insert(it.key(), o);
    }
    Settings().setString(registryKey, QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact)));
}

// Nothing means the folder has no entry, which sends hasGeneratedCover to the legacy file; an
// empty map is an entry and does not.
std::optional<StringMap> coverInfo(const QString &folder)
{
    const Registry registry = readRegistry();
    const auto it = registry.find(folderKey(folder));
    if (it == registry.end())
        return std::nullopt;
    return *it;
}

// Rewrites the whole registry with this folder's entry added or replaced; the other folders'
// entries are carried over from the read.
void saveCoverInfo(const StringMap &info, const QString &folder)
{
    Registry registry = readRegistry();
    registry.insert(folderKey(folder), info);
    writeRegistry(registry);
}

void removeLegacyCoverInfo(const QString &folder)
{
    const QDir dir(folder);
    QFile::remove(dir.filePath(legacyInfoName));
    QFile::remove(dir.filePath(legacyTextName));
}

// Takes the size from the image header where the format reports it, and decodes the whole picture
// only when it does not. Unreadable bytes have an empty size and so never match a positive one.
bool isSquareOf(const QByteArray &bytes, int size)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize dims = reader.size();
    return dims.isValid() ? dims == QSize(size, size) : QImage::fromData(bytes).size() == QSize(size, size);
}

} // namespace

// Makes different spellings of one path equal, for example "/music/a/../b" and "/music/b". Links
// are not resolved. prepareReleaseCover uses it on file paths too, to tell whether two names mean
// the same file.
QString folderKey(const QString &folder) { return QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); }

void saveCompanions(const QString &, const std::optional<QString> &lyrics, const QString &folder)
{
    makeFolder(folder);
    // Blank lyrics leave an earlier lyrics file as it is; the folder has been created by then in
    // either case.
    if (!lyrics || lyrics->trimmed().isEmpty())
        return;
    const QString failure = replaceFile(QDir(folder).filePath(lyricsFileName), lyrics->toUtf8());
    if (!failure.isEmpty())
        throw PelloAppError(QStringLiteral("歌词文件写入失败：") + failure);
}

QString cover(const QString &, const QString &folder)
{
    const QDir dir(folder);
    for (const QString &name : coverCandidates()) {
        const QString path = dir.filePath(name);
        // exists() follows links and is false for a broken one, so the second test lets a broken
        // link count as the found cover instead of falling through to a lower candidate.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            return path;
    }
    throw ArtifactError();
}

QString saveGeneratedCover(const QByteArray &data, const QString &sourceURL, const QString &folder)
{
    // Bytes that do not decode as an image are refused before the folder is created or the present
    // cover touched.
    if (data.isEmpty() || data.size() > maxCoverBytes || QImage::fromData(data).isNull())
        throw ArtifactError();
    makeFolder(folder);
    const QString temporary = QDir(folder).filePath(QStringLiteral(".hv-source-cover-")
                                                    + QUuid::createUuid().toString(QUuid::WithoutBraces)
                                                    + QStringLiteral(".image"));
    // prepareReleaseCover removes this file itself when it succeeds; the guard covers the paths
    // that throw earlier.
    const auto removeTemporary = qScopeGuard([&] { QFile::remove(temporary); });
    const QString failure = json::writeAtomically(temporary, data);
    if (!failure.isEmpty())
        throw PelloAppError(QStringLiteral("封面写入失败：") + failure);

    const QString target = prepareReleaseCover(temporary, folder, generatedCoverSize, coverFileName);
    QFile written(target);
    if (!written.open(QIODevice::ReadOnly))
        throw PelloAppError(QStringLiteral("封面读取失败：") + written.errorString());
    // The hash is of the rendered JPEG read back from disk, not of the downloaded bytes, because
    // hasGeneratedCover can only hash the file it finds in the folder.
    saveCoverInfo({{QStringLiteral("url"), sourceURL}, {QStringLiteral("sha256"), hexDigest(written.readAll())}},
                  folder);
    // Only after the registry holds the new entry, so a failure before this point leaves the
    // legacy record in place.
    removeLegacyCoverInfo(folder);
    return target;
}

bool hasGeneratedCover(const QString &sourceURL, const QString &folder)
{
    std::optional<StringMap> info = coverInfo(folder);
    // No registry entry: a legacy record beside the song is moved into the registry once, whatever
    // its address, and then judged like any other entry.
    if (!info) {
        QFile legacy(QDir(folder).filePath(legacyInfoName));
        if (!legacy.open(QIODevice::ReadOnly))
            return false;
        const QJsonDocument doc = QJsonDocument::fromJson(legacy.readAll());
        legacy.close();
        if (!doc.isObject())
            return false;
        StringMap migrated;
        const QJsonObject o = doc.object();
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (!it->isString())
                return false;
            migrated.insert(it.key(), it->toString());
        }
        saveCoverInfo(migrated, folder);
        removeLegacyCoverInfo(folder);
        info = migrated;
    }
    if (info->isEmpty() || info->value(QStringLiteral("url")) != sourceURL)
        return false;
    QFile file(QDir(folder).filePath(coverFileName));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (!isSquareOf(bytes, generatedCoverSize))
        return false;
    // An entry without a hash, as a migrated one may be, proves nothing about the file and counts
    // as no match.
    return info->contains(QStringLiteral("sha256")) && info->value(QStringLiteral("sha256")) == hexDigest(bytes);
}

QString prepareReleaseCover(const QString &source, const QString &folder, int size, const QString &filename)
{
    const QString target = QDir(folder).filePath(filename);
    const QString sourceKey = folderKey(source);
    const QString targetKey = folderKey(target);
    // A JPEG that is already the target at the right size is returned as it stands, since encoding
    // it again would lose quality. This path also skips the cleanup at the end.
    if (sourceKey == targetKey && QFileInfo(source).suffix().toLower() == u"jpg") {
        QFile file(source);
        if (file.open(QIODevice::ReadOnly) && isSquareOf(file.readAll(), size))
            return target;
    }
    if (size < 1 || size > 8192)
        throw ArtifactError();

    QImageReader reader(source);
    reader.setAutoTransform(true);
    const QSize original = reader.size();
    // Bounds the memory for huge pictures by scaling while decoding: 10000x5000 is read as
    // 8192x4096. A format that does not report its size is read in full.
    if (original.isValid() && std::max(original.width(), original.height()) > 8192)
        reader.setScaledSize(original.scaled(8192, 8192, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        throw ArtifactError();
    // The canvas is sRGB: a source tagged otherwise is converted before it is drawn.
    const QColorSpace srgb(QColorSpace::SRgb);
    if (image.colorSpace().isValid() && image.colorSpace() != srgb)
        image.convertToColorSpace(srgb);

    QImage canvas(size, size, QImage::Format_ARGB32_Premultiplied);
    canvas.setColorSpace(srgb);
    // JPEG has no transparency, so see-through parts of the source come out white.
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        // The larger ratio fills the square and the overhang is cut evenly. For size 1440 and a
        // 1600x900 image the ratios are 0.9 and 1.6, so it is drawn 2560x1440 from x = -560, y =
        // 0.
        const double scale = std::max(double(size) / image.width(), double(size) / image.height());
        const QSizeF drawn(image.width() * scale, image.height() * scale);
        painter.drawImage(QRectF(QPointF((size - drawn.width()) * 0.5, (size - drawn.height()) * 0.5), drawn), image);
    }

    const QString encoded = QDir(folder).filePath(QStringLiteral(".hv-cover-")
                                                  + QUuid::createUuid().toString(QUuid::WithoutBraces)
                                                  + QStringLiteral(".jpg"));
    // Declared before the writer and the reading file, so it runs after both are destroyed and the
    // file is closed.
    const auto removeEncoded = qScopeGuard([&] { QFile::remove(encoded); });
    QImageWriter writer(encoded, "jpeg");
    writer.setQuality(92);
    if (!writer.write(canvas.convertToFormat(QImage::Format_RGB32)))
        throw ArtifactError();
    QFile temp(encoded);
    if (!temp.open(QIODevice::ReadOnly))
        throw PelloAppError(QStringLiteral("封面读取失败：") + temp.errorString());
    // The target is replaced only now, with a finished JPEG; a failed decode or encode leaves the
    // old cover untouched.
    const QString failure = replaceFile(target, temp.readAll());
    temp.close();
    if (!failure.isEmpty())
        throw PelloAppError(QStringLiteral("封面写入失败：") + failure);

    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString key = folderKey(entry.filePath());
        // The new cover stays even when its file name is on the superseded list, as "cover.jpg"
        // would be.
        if (key == targetKey)
            continue;
        const QString name = entry.fileName();
        const bool releaseCopy = name.startsWith(QStringLiteral("封面-发行-")) && entry.suffix().toLower() == u"jpg";
        // A source of the user's own (any other name, like "我的封面.png") is never removed.
        const bool ownTemporary = key == sourceKey && name.startsWith(QStringLiteral(".hv-source-cover-"));
        if (ownTemporary || supersededCovers().contains(name) || releaseCopy) {
            // A failed removal throws although the new cover is already in place, so callers must
            // not take the exception to mean that nothing was written.
            if (!QFile::remove(entry.filePath()))
                throw PelloAppError(QStringLiteral("无法移除旧封面：") + entry.filePath());
        }
    }
    return target;
}

} // namespace hv::SongArtifactStore
