#include "kugou/KugouSessionStore.h"
#include "base/Errors.h"
#include "base/Keychain.h"

namespace hv::KugouSessionStore {

QCoro::Task<ReadResult> read()
{
    // A locked or unreachable keychain must not look like a missing item here, or the next call
    // would store a fresh identity over a saved login.
    const keychain::StoredText got = co_await keychain::readItem(service, account);
    ReadResult result;
    if (got.state == keychain::StoredText::State::Missing) {
        // A locked collection reads as "no item"; the service's search still lists the item.
        const auto presence = co_await keychain::findItem(service, account);
        result.state = presence && presence->locked ? ReadState::Unavailable : ReadState::Missing;
    } else if (got.state == keychain::StoredText::State::Failed) {
        result.state = ReadState::Unavailable;
    } else if (auto stored = KugouSession::fromJson(got.text.toUtf8())) {
        result.session = *stored;
        result.state = ReadState::Stored;
    } else {
        result.state = ReadState::Undecodable;
    }
    co_return result;
}

QCoro::Task<KugouSession> load()
{
    const ReadResult result = co_await read();
    co_return result.session;
}

QCoro::Task<> save(KugouSession session)
{
    const QString data = QString::fromUtf8(session.toJson());
    if (!co_await keychain::write(service, account, data))
        throw PelloAppError(QStringLiteral("无法保存酷狗本机登录信息"));
}

} // namespace hv::KugouSessionStore
