#pragma once

#include <QString>
#include <optional>

// Path answers shared by the library deletion and the cache cleanup.
namespace hv::LocalPaths {

// The absolute path with "." and ".." components removed, links left as they are.
QString standardized(const QString &path);

// The standardized path in composed Unicode form: the key files are compared by, so "//", "/./",
// ".." and a decomposed name name the same file.
QString key(const QString &path);

// The folder that holds a standardized path.
QString folderOf(const QString &standardizedPath);

// Whether resolving every symbolic link in the path would give another path: some existing
// component of it, the last one included, is a link (a dangling one too).
bool runsThroughLink(const QString &standardizedPath);

// Whether something exists at the path, following links (a dangling link is nothing).
bool exists(const QString &path);

// Whether anything at all is at the path, a dangling link included.
bool occupied(const QString &path);

} // namespace hv::LocalPaths
