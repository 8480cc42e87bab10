#include "app/SessionStore.h"
#include "app/Keychain.h"

namespace hv::SessionStore {

QCoro::Task<QString> load(bool interactive)
{
    // The Secret Service gives no way to forbid a prompt per call; a locked or denied keyring
    // fails the read without a display, which is what the non-interactive read needs.
    Q_UNUSED(interactive);
    const auto token = co_await keychain::read(service, account);
    co_return token.value_or(QString());
}

QCoro::Task<bool> save(const QString &token)
{
    if (token.isEmpty())
        co_return co_await keychain::remove(service, account);
    co_return co_await keychain::write(service, account, token);
}

} // namespace hv::SessionStore
