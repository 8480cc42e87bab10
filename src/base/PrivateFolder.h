#pragma once

#include <QString>

namespace hv {

// A folder that holds a login or a key: made by mkdir itself with mode 0700 and used only when it is
// a real folder (no link, no file) of this user, set to 0700 again. Whoever can change a folder above
// it can swap it, so every existing folder from trustedRoot (the app's data folder) down to it, links
// followed, must be this user's and not writable by group or others; the missing ones are made 0700.
// Callers word the refusal.
enum class PrivateFolder { Ready, CannotCreate, NotAFolder, OtherOwner, CannotProtect, OpenParent };
PrivateFolder makePrivateFolder(const QString &path, const QString &trustedRoot);

} // namespace hv
