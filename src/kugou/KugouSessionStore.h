#pragma once

#include "kugou/KugouSession.h"

#include <qcoro/qcorotask.h>

namespace hv::KugouSessionStore {

inline const QString service = QStringLiteral("app.halvora.kugou");
inline const QString account = QStringLiteral("kugou-local-session");

// What a read of the keychain item found.
enum class ReadState {
    Stored,      // a decodable session
    Missing,     // no item
    Undecodable, // an item whose data is not a session
    Unavailable, // the keychain could not be asked (locked, denied, no Secret Service)
};

struct ReadResult
{
    KugouSession session; // the stored one, or a fresh identity
    ReadState state = ReadState::Missing;
};

// The stored session, or a fresh identity when none can be read. Never fails and stores nothing.
QCoro::Task<KugouSession> load();
// Like load(), telling why a fresh identity came back.
QCoro::Task<ReadResult> read();
// Replaces the stored session in place: the old item stays until the new data is written.
// Throws PelloAppError "无法保存酷狗本机登录信息" when the keychain refuses.
QCoro::Task<> save(KugouSession session);

} // namespace hv::KugouSessionStore
