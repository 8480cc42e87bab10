#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace hv::keychain {

// Generic-password items in the Secret Service through QtKeychain (no plain-text fallback).
// Reads give nullopt for every failure (missing item, locked or denied keyring, no service):
// callers treat that as "nothing stored" and never show the keychain's own error text.
QCoro::Task<std::optional<QString>> read(QString service, QString account);
QCoro::Task<bool> write(QString service, QString account, QString secret);
// True when the item is gone afterwards (also when it never existed).
QCoro::Task<bool> remove(QString service, QString account);

// Where the Secret Service holds an item, asked without unlocking anything (so it cannot prompt).
// nullopt when the service cannot be reached.
struct ItemPresence
{
    bool unlocked = false; // found in an unlocked collection
    bool locked = false;   // found in a locked collection
};
QCoro::Task<std::optional<ItemPresence>> findItem(QString service, QString account);

// True only when the Secret Service holds the item in an unlocked collection, so that reading it
// cannot bring up an unlock prompt. A locked keyring, a missing item or no service give false.
QCoro::Task<bool> readableWithoutPrompt(QString service, QString account);

} // namespace hv::keychain
