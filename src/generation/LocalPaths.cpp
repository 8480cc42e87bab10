#include "generation/LocalPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace hv::LocalPaths {

QString standardized(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString key(const QString &path)
{
    return standardized(path).normalized(QString::NormalizationForm_C);
}

QString folderOf(const QString &standardizedPath)
{
    return QFileInfo(standardizedPath).path();
}

bool runsThroughLink(const QString &standardizedPath)
{
    QString prefix;
    for (const QString &part : standardizedPath.split(u'/', Qt::SkipEmptyParts)) {
        prefix += u'/' + part;
        struct stat st;
        if (::lstat(QFile::encodeName(prefix).constData(), &st) != 0)
            return false; // nothing below a missing component can be a link
        if (S_ISLNK(st.st_mode))
            return true;
    }
    return false;
}

bool exists(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

bool occupied(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace hv::LocalPaths
