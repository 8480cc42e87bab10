#include "base/Json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hv::json {

namespace {

// A save writes ".<name>.hv-save-XXXXXX" beside its file and renames it over the file. A kill in
// between leaves that copy behind; it is recognised by exactly this shape and nothing else.
const QString saveMarker = QStringLiteral(".hv-save-");
constexpr int suffixLength = 6;

bool isSuffixCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool isStaleCopyOf(const QString &entry, const QString &prefix)
{
    if (entry.size() != prefix.size() + suffixLength || !entry.startsWith(prefix))
        return false;
    return std::all_of(entry.cbegin() + prefix.size(), entry.cend(), isSuffixCharacter);
}

void removeStaleCopies(const QDir &folder, const QString &prefix)
{
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (!entry.isSymLink() && isStaleCopyOf(entry.fileName(), prefix))
            QFile::remove(entry.filePath());
    }
}

QString randomSuffix()
{
    static const QString letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString suffix;
    for (int i = 0; i < suffixLength; ++i)
        suffix += letters.at(QRandomGenerator::system()->bounded(int(letters.size())));
    return suffix;
}

QString lastError() { return qt_error_string(errno); }

// The file a save replaces: a link is followed to what it points at, as the link is the user's.
QString finalPath(const QString &path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.absoluteFilePath();
}

bool writeAll(int fd, const QByteArray &data)
{
    const char *at = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
        left -= written;
    }
    return true;
}

} // namespace

QString writeAtomically(const QString &path, const QByteArray &data, bool ownerOnly)
{
    const QFileInfo target(finalPath(path));
    if (target.isDir())
        return QStringLiteral("%1 是文件夹").arg(target.filePath());
    if (target.exists() && !target.isWritable())
        return QStringLiteral("%1 不可写").arg(target.filePath());
    const QDir folder = target.absoluteDir();
    const QString prefix = u'.' + target.fileName() + saveMarker;
    removeStaleCopies(folder, prefix);

    // Created 0600 for an owner-only file, else as a new file would be; an existing file's mode is kept.
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = QFile::encodeName(folder.filePath(prefix + randomSuffix()));
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ownerOnly ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return lastError();
    }
    if (fd < 0)
        return lastError();
    const auto fail = [&] {
        const QString error = lastError();
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.constData());
        return error;
    };
    struct stat existing {};
    if (ownerOnly ? ::fchmod(fd, 0600) != 0
                  : ::stat(QFile::encodeName(target.filePath()).constData(), &existing) == 0
                        && ::fchmod(fd, existing.st_mode & 07777) != 0)
        return fail();
    if (!writeAll(fd, data) || ::fsync(fd) != 0)
        return fail();
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return fail();
    if (::rename(temporary.constData(), QFile::encodeName(target.filePath()).constData()) != 0)
        return fail();

    // The rename itself lasts only once the folder's entry is on disk.
    const int dir = ::open(QFile::encodeName(folder.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        const bool synced = ::fsync(dir) == 0 || errno == EINVAL;
        const QString error = synced ? QString() : lastError();
        ::close(dir);
        return error;
    }
    return {};
}

} // namespace hv::json
