#include "kugou/KugouSessionStore.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "base/Keychain.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace hv::KugouSessionStore {

QCoro::Task<ReadResult> read()
{
    // The shared keychain reader folds every failure into "nothing stored"; here a locked or
    // unreachable keychain must not look like a missing item, or the next call would store a
    // fresh identity over a saved login.
    QKeychain::ReadPasswordJob job(service);
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(account);
    job.start();
    {
        const Clock::RealWork awaited; // the Secret Service is a real peer
        co_await qCoro(&job, &QKeychain::Job::finished);
    }

    ReadResult result;
    if (job.error() == QKeychain::EntryNotFound) {
        // A locked collection reads as "no item"; the service's search still lists the item.
        const auto presence = co_await keychain::findItem(service, account);
        result.state = presence && presence->locked ? ReadState::Unavailable : ReadState::Missing;
    } else if (job.error() != QKeychain::NoError) {
        result.state = ReadState::Unavailable;
    } else if (auto stored = KugouSession::fromJson(job.textData().toUtf8())) {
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
