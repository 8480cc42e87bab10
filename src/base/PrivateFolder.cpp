/*
 * Builds a folder path from the root downwards, one level at a time, and stops at the first level
 * that fails. checkParent makes and tests each level above the target; makePrivateFolder handles
 * the target itself, refusing a link there but resetting a wider mode instead of rejecting it.
 */
#include "base/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace hv {

namespace {

// One folder above the private one: made 0700 when missing, else ours and closed to others' writes.
PrivateFolder checkParent(const QString &folder)
{
    const QByteArray native = QFile::encodeName(folder);
    // EEXIST is no failure: whatever already has the name is judged by the stat below.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return PrivateFolder::CannotCreate;
    struct stat info {};
    if (::stat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return PrivateFolder::NotAFolder;
    if (info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return PrivateFolder::OpenParent;
    return PrivateFolder::Ready;
}

} // namespace

PrivateFolder makePrivateFolder(const QString &path, const QString &trustedRoot)
{
    const QString root = QDir::cleanPath(QFileInfo(trustedRoot).absoluteFilePath());
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The added slash keeps /d/app2 from passing as inside /d/app, and refuses the root itself as
    // target.
    if (!target.startsWith(root + u'/'))
        return PrivateFolder::CannotCreate;
    // Above the app's data folder the system's own folders rule.
    if (!QDir().mkpath(QFileInfo(root).absolutePath()))
        return PrivateFolder::CannotCreate;
    QString folder = root;
    // For root /d/app and target /d/app/a/b this checks /d/app, then /d/app/a; the last part is
    // only appended.
    for (const QString &part : target.mid(root.size() + 1).split(u'/')) {
        if (const PrivateFolder parent = checkParent(folder); parent != PrivateFolder::Ready)
            return parent;
        folder += u'/' + part;
    }
    const QByteArray native = QFile::encodeName(target);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return PrivateFolder::CannotCreate;
    struct stat info {};
    // lstat does not follow a link, so one at the target fails S_ISDIR.
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return PrivateFolder::NotAFolder;
    if (info.st_uid != ::geteuid())
        return PrivateFolder::OtherOwner;
    if (::chmod(native.constData(), 0700) != 0)
        return PrivateFolder::CannotProtect;
    return PrivateFolder::Ready;
}

} // namespace hv
