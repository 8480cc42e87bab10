#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

namespace hv::SessionStore {

inline const QString service = QStringLiteral("app.halvora.api");
inline const QString account = QStringLiteral("desktop-login-session");

// The stored service token, or empty when there is none or it cannot be read. With interactive
// false nothing is ever shown to the user: an item that would need an unlock counts as unreadable.
QCoro::Task<QString> load(bool interactive);
// Replaces the stored token; the empty text deletes the item. True when the item is as wanted.
QCoro::Task<bool> save(QString token);

} // namespace hv::SessionStore
