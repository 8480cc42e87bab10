#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace hv {

// What an open panel for a folder asks for.
struct FolderRequest
{
    QString title;
    bool canCreateFolders = false;
};

// Shows a folder chooser and returns the chosen folder's path, or nothing when cancelled. The windows
// install a dialog; tests install a function that answers at once.
using FolderChooser = std::function<std::optional<QString>(const FolderRequest &)>;

} // namespace hv
