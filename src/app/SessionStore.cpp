#include "app/SessionStore.h"
#include "base/Keychain.h"

namespace hv::SessionStore {

QCoro::Task<QString> load(bool interactive)
{
    if (!interactive) {
        const bool readable = co_await keychain::readableWithoutPrompt(service, account);
        if (!readable)
            co_return QString();
    }
    const auto token = co_await keychain::read(service, account);
    co_return token.value_or(QString());
}

QCoro::Task<bool> save(QString token)
{
    const bool removed = co_await keychain::remove(service, account);
    if (token.isEmpty())
        co_return removed;
    co_return co_await keychain::write(service, account, token);
}

} // namespace hv::SessionStore
