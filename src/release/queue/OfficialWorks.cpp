// The creator site's finished-works page: opening it in the account's Chrome, and reading the
// official states of the rows it shows into the jobs bound to them.

#include "base/Detach.h"
#include "base/Errors.h"
#include "release/browser/ChromeSession.h"
#include "release/browser/ReleaseSite.h"
#include "release/model/FanqieUploadManager.h"
#include "release/queue/QueueScripts.h"

#include <QPointer>
#include <QTimer>

namespace hv {

namespace {

const QString worksPath = QStringLiteral("/creator/music/finished/ugc");
const QString visibleSource = QStringLiteral("番茄官网可见作品列表");

} // namespace

// Refuses in a fixed order: pending jobs end it silently, while a running draft or a site that is
// not configured leaves a message.
void FanqieUploadManager::openOfficialWorks()
{
    if (jobsPending())
        return;
    if (isWorking()) {
        setMessage(QStringLiteral("请先完成当前网页草稿"));
        return;
    }
    const ReleaseSite site = ReleaseSite::fromSettings();
    if (!site.isConfigured()) {
        setMessage(ReleaseSite::notConfiguredMessage());
        return;
    }
    const std::shared_ptr<ChromeSession> session = chrome();
    // The navigation waits for the next turn of the event loop. Session and URL are taken now, so
    // later changes of the settings do not reach this request, and the timer dies with the
    // manager, its context object.
    QTimer::singleShot(0, this, [self = QPointer(this), session, url = site.pageUrl(worksPath)] {
        // The coroutine lambda captures nothing on purpose: parameters are copied into the
        // coroutine frame, while captures would live in the temporary lambda and be gone after the
        // first suspension.
        detach([](QPointer<FanqieUploadManager> self, std::shared_ptr<ChromeSession> session, QUrl url) -> QCoro::Task<> {
            try {
                co_await session->navigate(url);
                if (self)
                    self->setChromeConnected(true);
            } catch (const std::exception &error) {
                if (self)
                    self->setMessage(errorText(error));
            }
        }(self, session, url), "open the works page");
    });
}

void FanqieUploadManager::syncVisibleOfficialWorks()
{
    if (jobsPending())
        return;
    // A request made during a check is dropped. The flag is raised before the timer is set, so two
    // quick calls start one read, and readVisibleOfficialWorks() must lower it on every way out on
    // which the manager still exists.
    if (isWorking() || checkingOfficialStatus())
        return;
    setCheckingOfficialStatus(true);
    QTimer::singleShot(0, this, [this] { readVisibleOfficialWorks(); });
}

// Nothing awaits this task, so it reports its failures as a message itself. After each co_await
// the manager may be gone, hence the checks of self before any member is used.
QCoro::Task<> FanqieUploadManager::readVisibleOfficialWorks()
{
    QPointer self(this);
    std::optional<QJsonValue> rows;
    try {
        const std::optional<QJsonValue> path = co_await javaScript(queuescripts::script(QStringLiteral("page-path")));
        if (!self)
            co_return;
        // Rows of a look-alike page on another site are never applied.
        bool onWorksPage = path && path->isString() && path->toString() == worksPath;
        // The site is asked only once the path fits, and the self check below covers both
        // suspensions.
        if (onWorksPage)
            onWorksPage = co_await attachedPageOnSite();
        if (!self)
            co_return;
        if (!onWorksPage) {
            setMessage(QStringLiteral("请先打开 Chrome 官网成品发行列表"));
            setCheckingOfficialStatus(false);
            co_return;
        }
        rows = co_await javaScript(queuescripts::script(QStringLiteral("works-rows")));
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        setMessage(QStringLiteral("官网状态读取失败：") + errorText(error));
        setCheckingOfficialStatus(false);
        co_return;
    }
    if (!self)
        co_return;

    // No suspension follows from here, so the manager needs no further checks. The local list also
    // keeps the found job valid while statuses are written.
    int applied = 0;
    const FanqieUploadJobList visible = visibleJobs();
    for (const queuescripts::WorksRow &row : queuescripts::worksRows(rows)) {
        if (!queuescripts::isSiteState(row.state))
            continue;
        // Rows are bound by work ID alone, never by title. A job without an ID matches no row.
        const auto job = std::find_if(visible.cbegin(), visible.cend(), [&](const FanqieUploadJob &j) { return j.officialWorkID == row.id; });
        if (job == visible.cend())
            continue;
        // One site word has its own name in the queue: 待授权 is stored as 等待授权, the word the
        // recovery tests for. The other four pass unchanged.
        applyOfficialStatus(job->id, row.state == u"待授权" ? QStringLiteral("等待授权") : row.state, visibleSource);
        // Counts matched rows, not changed jobs: of five rows with three known IDs the message
        // says 3, even if a state was already the same.
        ++applied;
    }
    setMessage(QStringLiteral("已核对当前网页 ") + QString::number(applied)
               + QStringLiteral(" 首；未显示的作品保持原状态，可搜索作品或翻页后继续核对"));
    setCheckingOfficialStatus(false);
}

} // namespace hv
