#include "base/Detach.h"
#include "base/Errors.h"

namespace hv {

Q_LOGGING_CATEGORY(lcDetached, "hv.tasks")

void detail::reportDetachedFailure(const char *what, std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CancelledError &) {
        return; // a cancelled task ends as asked
    } catch (...) {
    }
    qCWarning(lcDetached).noquote() << "后台任务" << what << "异常结束：" << errorText(error);
}

} // namespace hv
