#include "kugou/KugouSessionStore.h"
#include "app/Errors.h"
#include "app/Keychain.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace hv::KugouSessionStore {

namespace {

// The Secret Service answers a read of an item in a locked collection as if there were no item
// (the unlock prompt fails without a display). Its search still lists the locked item, which tells
// the two apart. Without a reachable Secret Service the read's own answer stands.
QCoro::Task<bool> lockedItemExists()
{
    using Attributes = QMap<QString, QString>;
    static const QMetaType registered = qDBusRegisterMetaType<Attributes>();
    Q_UNUSED(registered);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    call << QVariant::fromValue(Attributes{{QStringLiteral("server"), service}, {QStringLiteral("user"), account}});
    QDBusPendingCallWatcher watcher(QDBusConnection::sessionBus().asyncCall(call, 10000));
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    const QDBusPendingReply<QList<QDBusObjectPath>, QList<QDBusObjectPath>> reply = watcher;
    co_return reply.isValid() && !reply.argumentAt<1>().isEmpty();
}

} // namespace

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
    co_await qCoro(&job, &QKeychain::Job::finished);

    ReadResult result;
    if (job.error() == QKeychain::EntryNotFound) {
        result.state = co_await lockedItemExists() ? ReadState::Unavailable : ReadState::Missing;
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
