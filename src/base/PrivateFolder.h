#pragma once

#include <QString>

namespace hv {

// A folder that holds a login or a key: made by mkdir itself with mode 0700 and used only when it is
// a real folder (no link, no file) of this user, set to 0700 again. Callers word the refusal.
enum class PrivateFolder { Ready, CannotCreate, NotAFolder, OtherOwner, CannotProtect };
PrivateFolder makePrivateFolder(const QString &path);

} // namespace hv
