/*
 * Keeps text secrets in the system keychain, one job per call. Each coroutine owns its job as a
 * local, sets it up through prepare and resumes on finished to turn the error code into its
 * result.
 */
#include "app/Keychain.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace hv::keychain {

namespace {
template<typename Job>
void prepare(Job &job, const QString &account)
{
    // The job is a local of the calling coroutine; deleting itself after finishing would destroy
    // it twice.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(account);
}
} // namespace

QCoro::Task<std::optional<QString>> read(const QString &service, const QString &account)
{
    QKeychain::ReadPasswordJob job(service);
    prepare(job, account);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    if (job.error() != QKeychain::NoError)
        co_return std::nullopt;
    co_return job.textData();
}

QCoro::Task<bool> write(const QString &service, const QString &account, const QString &secret)
{
    QKeychain::WritePasswordJob job(service);
    prepare(job, account);
    job.setTextData(secret);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    co_return job.error() == QKeychain::NoError;
}

QCoro::Task<bool> remove(const QString &service, const QString &account)
{
    QKeychain::DeletePasswordJob job(service);
    prepare(job, account);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    // An entry that was not there counts as removed, so a repeated removal still succeeds.
    co_return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
}

} // namespace hv::keychain
