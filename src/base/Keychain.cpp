#include "base/Keychain.h"
#include "base/Clock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace hv::keychain {

namespace {
template<typename Job>
void prepare(Job &job, const QString &account)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(account);
}

using Attributes = QMap<QString, QString>;
} // namespace

QCoro::Task<std::optional<QString>> read(QString service, QString account)
{
    QKeychain::ReadPasswordJob job(service);
    prepare(job, account);
    job.start();
    {
        const Clock::RealWork awaited; // the Secret Service is a real peer
        co_await qCoro(&job, &QKeychain::Job::finished);
    }
    if (job.error() != QKeychain::NoError)
        co_return std::nullopt;
    co_return job.textData();
}

QCoro::Task<bool> write(QString service, QString account, QString secret)
{
    QKeychain::WritePasswordJob job(service);
    prepare(job, account);
    job.setTextData(secret);
    job.start();
    {
        const Clock::RealWork awaited; // the Secret Service is a real peer
        co_await qCoro(&job, &QKeychain::Job::finished);
    }
    co_return job.error() == QKeychain::NoError;
}

QCoro::Task<bool> remove(QString service, QString account)
{
    QKeychain::DeletePasswordJob job(service);
    prepare(job, account);
    job.start();
    {
        const Clock::RealWork awaited; // the Secret Service is a real peer
        co_await qCoro(&job, &QKeychain::Job::finished);
    }
    co_return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
}

QCoro::Task<std::optional<ItemPresence>> findItem(QString service, QString account)
{
    // QtKeychain's Secret Service items carry the key as "user" and the service as "server".
    // SearchItems only lists; it never unlocks, so asking it cannot prompt. (A read of a locked
    // item asks the keyring to unlock it, and QtKeychain then reports it as missing.)
    static const bool registered = [] {
        qDBusRegisterMetaType<Attributes>();
        return true;
    }();
    Q_UNUSED(registered);

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
                                                       QStringLiteral("/org/freedesktop/secrets"),
                                                       QStringLiteral("org.freedesktop.Secret.Service"),
                                                       QStringLiteral("SearchItems"));
    const Attributes attributes{{QStringLiteral("user"), account}, {QStringLiteral("server"), service}};
    call << QVariant::fromValue(attributes);
    // Always awaited: a watcher of a call that has already finished signals on the next pass of
    // the loop, so the answer never arrives inside the caller's own call.
    QDBusPendingCallWatcher watcher(bus.asyncCall(call, 5000));
    {
        const Clock::RealWork awaited; // the Secret Service is a real peer
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    }
    const QDBusPendingReply<QList<QDBusObjectPath>, QList<QDBusObjectPath>> reply = watcher;
    if (reply.isError())
        co_return std::nullopt;
    co_return ItemPresence{!reply.argumentAt<0>().isEmpty(), !reply.argumentAt<1>().isEmpty()};
}

QCoro::Task<bool> readableWithoutPrompt(QString service, QString account)
{
    const auto presence = co_await findItem(std::move(service), std::move(account));
    co_return presence && presence->unlocked;
}

} // namespace hv::keychain
