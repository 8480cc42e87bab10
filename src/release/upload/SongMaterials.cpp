// One song's materials into its row of the open upload form: audio and lyrics under their upload
// names from private temporary folders, the credits, the cover, and in the stable mode the page's word
// that all three files are in.

#include "base/Errors.h"
#include "generation/AudioCompatibility.h"
#include "base/Json.h"
#include "release/model/FanqieUploadManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QScopeGuard>
#include <QUuid>
#include <QtConcurrent>
#include <qcoro/qcorofuture.h>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace hv {

namespace {

const QString working = QStringLiteral("处理中");
constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Follows each await in uploadMaterials. If the manager is gone, the upload ends as cancelled
// before a member is touched.
void ensureAlive(const QPointer<FanqieUploadManager> &self)
{
    if (!self)
        throw CancelledError();
}

// Call it directly after the failed system call, since a later call may overwrite errno.
QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// A fresh folder under the temporary directory that only the user can enter: it holds the song's own
// audio file by hard link.
QString makeUploadFolder(const QString &prefix)
{
    const QString base = QDir::tempPath();
    if (!QDir().mkpath(base))
        throw PelloAppError(QStringLiteral("无法创建临时上传文件夹：") + base);
    const QString path = QDir(base).filePath(prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    const QByteArray native = QFile::encodeName(path);
    // mkdir fails if the path already exists, so the folder is always a new one. The umask can
    // take bits away from the mode given to mkdir; chmod then sets exactly 0700.
    if (::mkdir(native.constData(), S_IRWXU) != 0 || ::chmod(native.constData(), S_IRWXU) != 0)
        throw PelloAppError(QStringLiteral("无法创建临时上传文件夹：") + systemError());
    return path;
}

// The prepared audio under its upload name: a hard link (the same file, no copy), else a private copy.
QCoro::Task<> placeAudio(QString source, QString target)
{
    // A link can't cross file systems, which is one case for the copy below. Permissions are left
    // alone here, because a hard link shares them with the source file.
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        co_return;
    // Runs on a pool thread so that a large file does not block the event loop. The result is an
    // error text, and empty means success.
    QFuture<QString> copied = QtConcurrent::run([source, target] {
        QFile file(source);
        if (!file.copy(target))
            return file.errorString();
        return QFile::setPermissions(target, ownerOnly) ? QString() : QStringLiteral("无法设置临时音频的权限");
    });
    const QString error = co_await copied;
    if (!error.isEmpty())
        throw PelloAppError(QStringLiteral("临时音频复制失败：") + error);
}

} // namespace

const QStringList &FanqieUploadManager::deferredUploadFolders() const { return m_deferredUploadFolders; }

QCoro::Task<> FanqieUploadManager::uploadMaterials(FanqieUploadJob job, bool fast, CancelToken token)
{
    QPointer self(this);
    // The row found here is used for all three attachments and for the final inspection.
    const int row = co_await prepareForm(job, true);
    ensureAlive(self);
    // Set for both modes, so that a value left in the page by an earlier song does not carry over.
    co_await evaluateInChrome(QStringLiteral("window.hvUploader.fastMode = ") + (fast ? QStringLiteral("true") : QStringLiteral("false")),
                              ChromeSession::defaultCommandTimeout);
    ensureAlive(self);
    const QString cover = coverURL(job);
    const QString audio = co_await AudioCompatibility::prepare(job.audioPath, token);
    ensureAlive(self);
    token.throwIfCancelled();
    // The suffix comes from the prepared file and not from job.audioPath, since the preparation
    // may return a different file.
    const QMap<QString, QString> names = ReleaseNaming::uploadNames(job.baseTitle.value_or(job.title),
                                                                    QFileInfo(audio).suffix(), QFileInfo(cover).fileName());

    // Stable uploads leave nothing behind; fast ones keep their files until the batch ends, because the
    // page may still be reading them.
    QStringList folders;
    // Runs on every way out, thrown errors and cancels included, and removes the newest folder
    // first.
    const auto cleanUp = qScopeGuard([&folders, fast] {
        if (fast)
            return;
        for (auto it = folders.crbegin(); it != folders.crend(); ++it)
            QDir(*it).removeRecursively();
    });
    // The folder is listed as soon as it exists, so the guard finds it even if the next step
    // throws. In fast mode it also goes into the member list, which outlives this call.
    const auto newFolder = [&](const QString &prefix) {
        const QString folder = makeUploadFolder(prefix);
        folders.append(folder);
        if (fast)
            m_deferredUploadFolders.append(folder);
        return folder;
    };

    const QString audioTarget = QDir(newFolder(QStringLiteral("hv-audio-"))).filePath(names.value(QStringLiteral("audio")));
    co_await placeAudio(audio, audioTarget);
    ensureAlive(self);
    update(job.id, working, QStringLiteral("正在上传歌曲音频"));
    // The negated flag is attachFile's waitForCompletion: stable mode waits until the slot is
    // done, fast mode only until the site has taken the file.
    co_await attachFile(audioTarget, QStringLiteral("audio"), row, names.value(QStringLiteral("audio")), !fast, token);
    ensureAlive(self);

    const QString lyricTarget = QDir(newFolder(QStringLiteral("hv-lyrics-"))).filePath(names.value(QStringLiteral("lyric")));
    const QString written = json::writeAtomically(lyricTarget, job.lyrics.toUtf8(), true);
    if (!written.isEmpty())
        throw PelloAppError(QStringLiteral("歌词文件写入失败：") + written);
    update(job.id, working, QStringLiteral("正在上传歌词文件"));
    co_await attachFile(lyricTarget, QStringLiteral("lyric"), row, names.value(QStringLiteral("lyric")), !fast, token);
    ensureAlive(self);

    update(job.id, working, QStringLiteral("正在绑定词曲作者和歌手"));
    co_await prepareForm(job, false);
    ensureAlive(self);

    update(job.id, working, QStringLiteral("正在上传封面并等待官网确认"));
    // Without a name override, attachFile uses the cover's own file name, the same one that was
    // given to uploadNames.
    co_await attachFile(cover, QStringLiteral("cover"), row, std::nullopt, !fast, token);
    ensureAlive(self);
    // Fast uploads may still be running at this point, so the page can't yet be expected to report
    // all three files as ready.
    if (fast)
        co_return;

    QJsonObject namesObject;
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        namesObject.insert(it.key(), it.value());
    // QJsonDocument writes only arrays and objects, so the title is wrapped in an array and the
    // script takes its first element: a title A becomes ["A"][0]. This leaves the escaping of
    // quotes to the JSON writer.
    const QString check = QStringLiteral("window.hvUploader.inspect(") + QString::number(row) + QStringLiteral(", ")
        + QString::fromUtf8(QJsonDocument(namesObject).toJson(QJsonDocument::Compact)) + QStringLiteral(", ")
        + QString::fromUtf8(QJsonDocument(QJsonArray{job.title}).toJson(QJsonDocument::Compact)) + QStringLiteral("[0])");
    const std::optional<QJsonValue> answer = co_await evaluateInChrome(check, ChromeSession::defaultCommandTimeout);
    ensureAlive(self);
    const QString result = answer && answer->isString() ? answer->toString() : QString();
    // Only the exact word ready passes. Another answer, or none, fails the song, and the guard
    // then removes the temporary folders.
    if (result != u"ready")
        throw UploadError(QStringLiteral("网页未确认音频、歌词和封面均完成上传：") + result);
}

} // namespace hv
