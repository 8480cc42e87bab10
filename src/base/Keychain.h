#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace hv::keychain {

// Generic-password items in the Secret Service through QtKeychain (no plain-text fallback), every
// call on one thread of its own. Reads give nullopt for every failure (missing item, locked or
// denied keyring, no service): callers treat that as "nothing stored" and never show the keychain's
// own error text.
QCoro::Task<std::optional<QString>> read(QString service, QString account);
// A read for callers that must tell a missing item (a locked collection reads as missing too) from
// a keychain that failed.
struct StoredText
{
    enum class State { Found, Missing, Failed };
    State state = State::Failed;
    QString text;
};
QCoro::Task<StoredText> readItem(QString service, QString account);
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

// The item's text only when the Secret Service holds it in an unlocked collection, so that reading
// it cannot bring up an unlock prompt (the search and the read in one go); a locked keyring, a
// missing item or no service give nullopt.
QCoro::Task<std::optional<QString>> readWithoutPrompt(QString service, QString account);

} // namespace hv::keychain
