#include "base/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace hv {

PrivateFolder makePrivateFolder(const QString &path)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return PrivateFolder::CannotCreate;
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return PrivateFolder::CannotCreate;
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return PrivateFolder::NotAFolder;
    if (info.st_uid != ::geteuid())
        return PrivateFolder::OtherOwner;
    if (::chmod(native.constData(), 0700) != 0)
        return PrivateFolder::CannotProtect;
    return PrivateFolder::Ready;
}

} // namespace hv
