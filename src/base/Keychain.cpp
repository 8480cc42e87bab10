#include "base/Keychain.h"
#include "base/Clock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QPromise>
#include <QThread>
#include <functional>
#include <memory>
#include <mutex>
#include <QFutureWatcher>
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

// Every keychain call runs on one thread of its own. The Secret Service's first answer takes real
// time (libsecret opens a connection of its own and agrees on a key, about 15 ms here), and on the
// UI thread each step of a read waited behind the window's first frames; one thread also keeps
// libsecret to a single thread. Made by the first call, ended with the application.
std::mutex g_threadLock;
QThread *g_thread = nullptr;
QObject *g_home = nullptr; // lives in g_thread; the jobs are its children

void endKeychainThread()
{
    const std::lock_guard lock(g_threadLock);
    if (!g_thread)
        return;
    g_thread->quit();
    // A call stuck inside the service must not hold the program's end for ever; the thread is then
    // left to the process's exit.
    if (g_thread->wait(QDeadlineTimer(5000)))
        delete g_thread;
    g_thread = nullptr;
    g_home = nullptr;
}

QObject *keychainHome()
{
    const std::lock_guard lock(g_threadLock);
    if (!g_home) {
        g_thread = new QThread;
        g_thread->setObjectName(QStringLiteral("keychain"));
        g_home = new QObject;
        g_home->moveToThread(g_thread);
        // Emitted by the ending thread itself: the jobs still waiting are deleted where they live.
        QObject::connect(g_thread, &QThread::finished, g_thread, [home = g_home] { delete home; }, Qt::DirectConnection);
        g_thread->start();
        qAddPostRoutine(endKeychainThread);
    }
    return g_home;
}

// Runs start on the keychain thread; it is handed a function that delivers the answer. The fallback
// is the answer when the thread ends first: the promise is held on the thread's side only, and
// dropped unfinished it cancels the wait.
template<typename Result>
QCoro::Task<Result> onKeychainThread(std::function<void(QObject *home, std::function<void(Result)> deliver)> start,
                                     Result fallback)
{
    auto value = std::make_shared<std::optional<Result>>();
    QFuture<void> done;
    {
        auto promise = std::make_shared<QPromise<void>>();
        done = promise->future();
        promise->start();
        QObject *home = keychainHome();
        QMetaObject::invokeMethod(
            home,
            [home, value, promise = std::move(promise), start = std::move(start)]() mutable {
                start(home, [value, promise](Result got) {
                    *value = std::move(got); // before the finish, which the waiting side reads after
                    promise->finish();
                });
            },
            Qt::QueuedConnection);
    }
    {
        const Clock::RealWork awaited; // the Secret Service is a real peer
        // Always through the event loop, even when the answer is already in (the thread can be quicker
        // than this line): an answer never arrives inside the caller's own call. The watcher reports
        // a future that finished before it was set on a later pass of the loop.
        QFutureWatcher<void> watcher;
        watcher.setFuture(done);
        co_await qCoro(&watcher, &QFutureWatcherBase::finished);
    }
    co_return *value ? std::move(**value) : std::move(fallback);
}

// On the keychain thread: a QtKeychain job, set up and started; finished is called with it when it ends.
template<typename Job>
void startJob(QObject *home, const QString &service, const QString &account, const std::function<void(Job &)> &setUp,
              std::function<void(const Job &)> finished)
{
    auto *job = new Job(service, home);
    prepare(*job, account);
    if (setUp)
        setUp(*job);
    QObject::connect(job, &QKeychain::Job::finished, job, [job, finished = std::move(finished)] {
        finished(*job);
        job->deleteLater();
    });
    job->start();
}

using Presence = std::optional<ItemPresence>;

// On the keychain thread: where the Secret Service holds the item. QtKeychain's Secret Service items
// carry the key as "user" and the service as "server". SearchItems only lists; it never unlocks, so
// asking it cannot prompt. (A read of a locked item asks the keyring to unlock it, and QtKeychain
// then reports it as missing.)
void search(QObject *home, const QString &service, const QString &account, std::function<void(Presence)> found)
{
    static const bool registered = [] {
        qDBusRegisterMetaType<Attributes>();
        return true;
    }();
    Q_UNUSED(registered);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        found(std::nullopt);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
                                                       QStringLiteral("/org/freedesktop/secrets"),
                                                       QStringLiteral("org.freedesktop.Secret.Service"),
                                                       QStringLiteral("SearchItems"));
    const Attributes attributes{{QStringLiteral("user"), account}, {QStringLiteral("server"), service}};
    call << QVariant::fromValue(attributes);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), home);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, found = std::move(found)] {
        const QDBusPendingReply<QList<QDBusObjectPath>, QList<QDBusObjectPath>> reply = *watcher;
        watcher->deleteLater();
        if (reply.isError())
            found(std::nullopt);
        else
            found(ItemPresence{!reply.argumentAt<0>().isEmpty(), !reply.argumentAt<1>().isEmpty()});
    });
}

// On the keychain thread: reads the item; got is called with what the read found.
void startRead(QObject *home, const QString &service, const QString &account, std::function<void(StoredText)> got)
{
    startJob<QKeychain::ReadPasswordJob>(home, service, account, {}, [got = std::move(got)](const QKeychain::ReadPasswordJob &job) {
        if (job.error() == QKeychain::NoError)
            got({StoredText::State::Found, job.textData()});
        else
            got({job.error() == QKeychain::EntryNotFound ? StoredText::State::Missing : StoredText::State::Failed, {}});
    });
}

std::optional<QString> foundText(const StoredText &got)
{
    return got.state == StoredText::State::Found ? std::optional(got.text) : std::nullopt;
}
} // namespace

QCoro::Task<StoredText> readItem(QString service, QString account)
{
    return onKeychainThread<StoredText>(
        [service = std::move(service), account = std::move(account)](QObject *home, std::function<void(StoredText)> deliver) {
            startRead(home, service, account, std::move(deliver));
        },
        StoredText{});
}

QCoro::Task<std::optional<QString>> read(QString service, QString account)
{
    const StoredText got = co_await readItem(std::move(service), std::move(account));
    co_return foundText(got);
}

QCoro::Task<bool> write(QString service, QString account, QString secret)
{
    return onKeychainThread<bool>(
        [service = std::move(service), account = std::move(account), secret = std::move(secret)](
            QObject *home, std::function<void(bool)> deliver) {
            startJob<QKeychain::WritePasswordJob>(
                home, service, account, [&secret](QKeychain::WritePasswordJob &job) { job.setTextData(secret); },
                [deliver](const QKeychain::WritePasswordJob &job) { deliver(job.error() == QKeychain::NoError); });
        },
        false);
}

QCoro::Task<bool> remove(QString service, QString account)
{
    return onKeychainThread<bool>(
        [service = std::move(service), account = std::move(account)](QObject *home, std::function<void(bool)> deliver) {
            startJob<QKeychain::DeletePasswordJob>(home, service, account, {}, [deliver](const QKeychain::DeletePasswordJob &job) {
                deliver(job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound);
            });
        },
        false);
}

QCoro::Task<std::optional<ItemPresence>> findItem(QString service, QString account)
{
    return onKeychainThread<Presence>(
        [service = std::move(service), account = std::move(account)](QObject *home, std::function<void(Presence)> deliver) {
            search(home, service, account, std::move(deliver));
        },
        std::nullopt);
}

QCoro::Task<std::optional<QString>> readWithoutPrompt(QString service, QString account)
{
    // The search and the read follow each other on the keychain thread: a start's read does not wait
    // between them for the UI thread, which is busy with the first frames then.
    using Text = std::optional<QString>;
    return onKeychainThread<Text>(
        [service = std::move(service), account = std::move(account)](QObject *home, std::function<void(Text)> deliver) {
            search(home, service, account, [home, service, account, deliver](Presence presence) {
                if (!presence || !presence->unlocked) {
                    deliver(std::nullopt);
                    return;
                }
                startRead(home, service, account, [deliver](const StoredText &got) { deliver(foundText(got)); });
            });
        },
        std::nullopt);
}

} // namespace hv::keychain
