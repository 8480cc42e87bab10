#include "app/SessionStore.h"
#include "base/Keychain.h"

namespace hv::SessionStore {

QCoro::Task<QString> load(bool interactive)
{
    // Not a conditional expression: GCC 12 destroys a co_await's result inside one too early.
    std::optional<QString> token;
    if (interactive)
        token = co_await keychain::read(service, account);
    else
        token = co_await keychain::readWithoutPrompt(service, account);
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
