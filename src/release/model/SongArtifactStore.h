#pragma once

#include "base/Errors.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace hv {

// What lies beside a saved song in its folder: the lyrics file, the cover, a user-chosen cover, the
// prepared release cover and the record of where a generated cover came from. No state of its own;
// everything works synchronously on the caller's thread.
namespace SongArtifactStore {

inline const QString lyricsFileName = QStringLiteral("歌词.txt");
inline const QString coverFileName = QStringLiteral("封面.jpg");
inline const QString registryKey = QStringLiteral("generatedCoverSourceRegistry");
inline constexpr qint64 maxCoverBytes = 10 * 1024 * 1024;
inline constexpr int generatedCoverSize = 1440;

// The one failure of the cover operations.
class ArtifactError : public HvError
{
public:
    ArtifactError() : HvError(QStringLiteral("缺少生成结果的原始封面，请重新同步封面或选择已有图片")) {}
    bool operator==(const ArtifactError &) const { return true; }
};

// Creates the folder with its parents; writes the lyrics unchanged to "歌词.txt" when they hold more
// than white space. The title plays no part. Throws PelloAppError with the file system's text.
void saveCompanions(const QString &title, const std::optional<QString> &lyrics, const QString &folder);

// The first existing cover candidate in the folder; throws ArtifactError when there is none.
QString cover(const QString &title, const QString &folder);

// Turns downloaded bytes into the folder's square "封面.jpg" and records their source.
QString saveGeneratedCover(const QByteArray &data, const QString &sourceURL, const QString &folder);

// Whether the folder still holds, untouched, the generated cover saved from this source. Never throws.
bool hasGeneratedCover(const QString &sourceURL, const QString &folder);

// Renders the square JPEG release cover from source into folder/filename and removes superseded covers.
QString prepareReleaseCover(const QString &source, const QString &folder, int size = 1440,
                            const QString &filename = QStringLiteral("封面.jpg"));

// The registry key of a folder: its absolute, cleaned path.
QString folderKey(const QString &folder);

} // namespace SongArtifactStore

} // namespace hv
