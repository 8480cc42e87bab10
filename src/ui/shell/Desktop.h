#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace hv {

// How the pages hand folders and files to the desktop. Locations always come from
// QUrl::fromLocalFile, so "#", "%" and spaces in a song's path name the right place.
namespace Desktop {

// Opens a URL with the desktop's handler; tests install their own opener (an empty one restores
// the desktop's).
using Opener = std::function<void(const QUrl &)>;
void setOpener(Opener opener);
void open(const QUrl &url);
void openFolder(const QString &path);

// Shows the file selected in the file manager (org.freedesktop.FileManager1.ShowItems on the session
// bus); where no file manager answers, opens the file's folder instead.
void revealFile(const QString &path);

// Shows a folder in the file manager (org.freedesktop.FileManager1.ShowFolders on the session bus).
// `done` learns whether a file manager took it; where none answers, the folder is also handed to
// the desktop's opener, whose outcome cannot be seen.
void showFolder(const QString &path, std::function<void(bool shown)> done);

} // namespace Desktop

} // namespace hv
