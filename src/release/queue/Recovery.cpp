// Recovering an interrupted batch from what the site shows, and booking a batch from the
// creator's finished-works list. Neither ever uploads materials.

#include "base/Clock.h"
#include "base/Errors.h"
#include "release/browser/ChromeSession.h"
#include "release/browser/ReleaseSite.h"
#include "release/model/FanqieUploadManager.h"
#include "release/model/PageValues.h"
#include "release/queue/QueueScripts.h"
#include "release/upload/PageScripts.h"
#include "release/upload/WaitLimit.h"

#include <QJsonObject>
#include <QPointer>

namespace hv {

using namespace std::chrono_literals;
using namespace pagevalues;
using queuescripts::script;

namespace {

const QString unconfirmed = QStringLiteral("未找到可确认的本批素材草稿，请核对官网作品记录；保留已提交状态，避免重复发行");
const QString worksPath = QStringLiteral("/creator/music/finished/ugc");
// Narrower than isSiteState(): a work still at 待授权, or one at 未通过 or 已下架, is no proof that the
// batch was accepted.
const QSet<QString> acceptedStates{QStringLiteral("审核中"), QStringLiteral("已上架")};

} // namespace

// Tries the latest stage first: contract under way, filled form, authorization page, then a form
// that may be the batch's own. Without a batch page it turns to the works list. Unclear evidence
// throws, and the catch below turns that into the message; every path on which the manager
// survives ends the working state.
QCoro::Task<> FanqieUploadManager::recoverInterruptedBatch(FanqieUploadJobList batch, QSet<QString> jobIDs, bool scheduled)
{
    QPointer self(this);
    const QStringList titles = titlesOf(batch);
    const QStringList ids = idsOf(batch);
    QSet<QString> tags;
    for (const FanqieUploadJob &job : std::as_const(batch))
        if (job.uploadBatchID)
            tags.insert(*job.uploadBatchID);
    // Jobs without a tag are passed over here, so tags A, A and none still search for A. tagMatch
    // then refuses that batch, because it wants the tag on every job.
    const std::optional<QString> lookFor = tags.size() == 1 ? std::optional<QString>(*tags.begin()) : std::nullopt;
    const auto tagMatch = [&](const std::optional<QString> &stored) {
        // An unset tag has to be ruled out first, since two unset optionals compare equal and
        // untagged jobs would match an untagged page.
        return stored && !stored->isEmpty()
            && std::all_of(batch.cbegin(), batch.cend(), [&](const FanqieUploadJob &j) { return j.uploadBatchID == stored; });
    };
    // Order does not matter but repeats do: a, a, b differs from a, b.
    const auto sameSongs = [&](const QStringList &page) { return sorted(page) == sorted(titles); };
    // Every trusted reading of the page first proves the page is on the configured site.
    const auto requireSite = [&]() -> QCoro::Task<> {
        if (!co_await attachedPageOnSite())
            throw UploadError(unconfirmed);
    };
    // The jobs are booked before any page is closed, so a browser error while closing cannot lose
    // the record of a submission that took place.
    const auto book = [&](const QString &detail) -> QCoro::Task<> {
        for (const QString &id : ids)
            update(id, QStringLiteral("已提交"), detail);
        persistConfirmedSubmission(ids);
        m_authorizationJobIDs.clear();
        setContractReady(false);
        const std::shared_ptr<ChromeSession> session = chrome();
        co_await session->closeNewElectronicSignPages();
        co_await session->closeCurrentUploadPage();
        if (self)
            setMessage(QStringLiteral("本批已完成，已同步官网合同生成状态"));
    };

    try {
        const bool found = co_await chrome()->selectBatchPage(titles, lookFor);
        if (!self)
            co_return;
        if (found) {
            co_await javaScript(pagescripts::uploader());
            const QString contract = text(co_await javaScript(script(QStringLiteral("contract-state"))));
            // Read once and compared at each stage below.
            const std::optional<QString> stored = optionalText(co_await javaScript(script(QStringLiteral("stored-batch-tag"))));
            if (!self)
                co_return;
            // Contract text alone proves nothing about whose contract it is; the page's tag must
            // also be that of every job.
            if (!contract.isEmpty() && tagMatch(stored)) {
                co_await requireSite();
                co_await book(QStringLiteral("已恢复：本批官网合同已开始生成"));
                if (self)
                    setIsWorking(false);
                co_return;
            }

            const QStringList filled = texts(co_await javaScript(script(QStringLiteral("filled-form-titles"))));
            if (!self)
                co_return;
            if (!filled.isEmpty()) {
                const std::optional<QString> rejected = optionalText(co_await javaScript(script(QStringLiteral("rejected-batch-tag"))));
                if (!self)
                    co_return;
                // Going on with the form is allowed only while no job shows a trace of submission.
                // A job already started passes only if the page holds a rejected tag equal to its
                // stored tag. An unset start flag counts as started: without a rejected tag such a
                // job stops the whole batch.
                const bool jobsUnsent = std::all_of(batch.cbegin(), batch.cend(), [&](const FanqieUploadJob &j) {
                    const bool started = j.materialSubmissionStarted.value_or(true);
                    return !j.officialWorkID && !j.submittedAt && j.state != u"等待授权" && j.state != u"合同预览"
                        && (!started || (rejected && rejected == stored));
                });
                // A receipt for a single song blocks the batch, as going on could release that
                // song twice.
                const bool receipted = std::any_of(ids.cbegin(), ids.cend(), [&](const QString &id) { return submissionReceipts().contains(id); });
                if (!(tagMatch(stored) && sameSongs(filled) && jobsUnsent && !receipted))
                    throw UploadError(QStringLiteral("原批次身份、素材或提交阶段尚未确认；已保留页面，禁止整批重传，请核对官网记录"));
                // Comes after all the page reads, directly before the step that acts on the page.
                co_await requireSite();
                co_await advanceBatchToAuthorization(ids);
                if (self)
                    setIsWorking(false);
                co_return;
            }

            const QStringList authorization = texts(co_await javaScript(script(QStringLiteral("authorization-titles"))));
            if (!self)
                co_return;
            if (!authorization.isEmpty()) {
                if (!(tagMatch(stored) && sameSongs(authorization)))
                    throw UploadError(QStringLiteral("官网合同与本批身份或歌曲不一致，已保留现场"));
                // From here hasUnresolvedDraft() answers true until the list is emptied, as book()
                // does. A throw from the site check below leaves it set.
                m_authorizationJobIDs = ids;
                // The contract state is read again because the site may have moved on since the
                // first reading. If generation has begun, the batch is booked instead of being
                // prepared for a preview once more.
                const QString again = text(co_await javaScript(script(QStringLiteral("contract-state"))));
                if (!self)
                    co_return;
                co_await requireSite();
                if (!again.isEmpty())
                    co_await book(QStringLiteral("已恢复：官网合同已开始生成"));
                else
                    co_await prepareContractPreview();
                if (self)
                    setIsWorking(false);
                co_return;
            }

            const QStringList inputs = texts(co_await javaScript(script(QStringLiteral("all-title-inputs"))));
            const QString path = text(co_await javaScript(script(QStringLiteral("page-path"))));
            if (!self)
                co_return;
            // The form counts as the batch's own if every title field is blank or holds one of its
            // songs. For songs A and B, the fields blank and A pass, while C fails. The test for
            // an empty list is needed because all_of is true when there are no fields.
            const bool ownForm = std::all_of(batch.cbegin(), batch.cend(), [](const FanqieUploadJob &j) {
                                     return !j.officialWorkID && j.state != u"等待授权";
                                 })
                && path == ReleaseSite::uploadPath && !inputs.isEmpty()
                && std::all_of(inputs.cbegin(), inputs.cend(), [&](const QString &v) { return v.trimmed().isEmpty() || titles.contains(v); });
            if (ownForm) {
                const std::optional<QJsonValue> empty = co_await javaScript(script(QStringLiteral("empty-new-form")));
                // Both outcomes end in an error; the answer only decides which message the user
                // sees.
                if (empty && empty->isBool() && empty->toBool())
                    throw UploadError(QStringLiteral("本批官网进度未确认，已保留页面；不会整批重传，请核对官网作品和合同记录"));
            }
            throw UploadError(unconfirmed);
        }

        const bool ok = co_await recoverOfficialReceipts(batch);
        if (!self)
            co_return;
        if (!ok) {
            // Without work IDs the list can still show the songs by title: the user is told they are
            // there, and they stay out of every upload.
            int listed = 0;
            // Matching by title is used only if no job has a work ID. With one of three jobs
            // bound, listed stays 0 and the general message follows.
            if (std::none_of(batch.cbegin(), batch.cend(), [](const FanqieUploadJob &j) { return j.officialWorkID.has_value(); }))
                listed = co_await showListedWorks(batch);
            if (!self)
                co_return;
            // Songs found by title still end in an error, because their authorization is open. A
            // scheduled batch is therefore deferred, not finished.
            if (listed > 0)
                throw UploadError(QStringLiteral("番茄作品列表已有本批 %1 首作品；不会重新上传，请在官网完成授权后同步官网状态").arg(listed));
            throw UploadError(QStringLiteral("未找到唯一的本批页面或已绑定的官网回执"));
        }
        // The states were already written by recoverOfficialReceipts(); what remains is the slot,
        // the message and the working flag.
        releaseAuthorizationSlot(jobIDs);
        setMessage(QStringLiteral("已从番茄作品列表核对本批回执"));
        setIsWorking(false);
        co_return;
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // Set before the deferral below, which passes this text on through message().
        setMessage(errorText(error));
    }

    // The one failure handler: a scheduled batch with a live job is deferred until the site's
    // records can settle it; the page stays open and no job is reset.
    if (scheduled) {
        // Looks at the scheduled IDs, not at the batch. If all of them are cancelled or released,
        // nothing is left to defer.
        const bool live = std::any_of(jobs().cbegin(), jobs().cend(), [&](const FanqieUploadJob &j) {
            return jobIDs.contains(j.id) && j.state != FanqieUploadJob::cancelledState && !j.isReleased();
        });
        if (live)
            deferScheduledUpload(jobIDs, message(), true);
    }
    setIsWorking(false);
}

// Opens the works list in a new page and hands its rows to done until that returns true. As done
// may be called up to ten times, it must bear repeated calls. The result is true only if done
// accepted; a login page or running out of looks gives false, while errors and cancellation are
// thrown after the page has been closed.
QCoro::Task<bool> FanqieUploadManager::readWorksPage(std::function<bool(const QList<queuescripts::WorksRow> &)> done,
                                                    CancelToken token)
{
    QPointer self(this);
    const ReleaseSite site = ReleaseSite::fromSettings();
    if (!site.isConfigured())
        throw UploadError(ReleaseSite::notConfiguredMessage());

    const std::shared_ptr<ChromeSession> session = chrome();
    // Stands before the try block, so a failure to open goes straight to the caller and no close
    // is attempted.
    co_await session->newUploadPage(site.pageUrl(worksPath));
    if (!self)
        co_return false;

    bool taken = false;
    // co_await is not allowed inside a catch handler, so the failure is kept here, the page is
    // closed, and only then is it thrown again.
    std::exception_ptr failure;
    try {
        // Ten looks a second apart, and a minute in all however slow the page answers.
        const WaitLimit listing(QString(), 60s);
        for (int attempt = 1; attempt <= 10 && !listing.passed(); ++attempt) {
            const QString path = text(co_await javaScript(script(QStringLiteral("page-path")), listing.bound(ChromeSession::defaultCommandTimeout)));
            if (!self)
                co_return false;
            // Waiting cannot help an account that is logged out, so the looks end at once and the
            // need to log in is recorded for it.
            if (path.contains(QStringLiteral("login"))) {
                setChromeLoginRequired(selectedAccountID(), true);
                break;
            }
            // A look-alike page elsewhere lists nothing.
            bool onWorksPage = path == worksPath;
            if (onWorksPage)
                onWorksPage = co_await attachedPageOnSite();
            if (onWorksPage) {
                const std::optional<QJsonValue> rows =
                    co_await javaScript(script(QStringLiteral("works-rows")), listing.bound(ChromeSession::defaultCommandTimeout));
                if (!self)
                    co_return false;
                taken = done(queuescripts::worksRows(rows));
                if (taken)
                    break;
            }
            // The last pause is cut to the time left: with 400 ms remaining it sleeps 400 ms, not
            // a second.
            co_await clock().sleep(std::min<std::chrono::milliseconds>(1s, listing.remaining()), token);
            if (!self)
                co_return false;
            // This throw lands in the catch below, so a cancelled read closes its page too.
            token.throwIfCancelled();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    try {
        co_await session->closeCurrentUploadPage();
    } catch (...) {
        // A window that cannot be closed changes nothing of the outcome.
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return taken;
}

// Books the batch only if the site lists every one of its works in an accepted state. Each job
// needs a work ID of its own: with W1, W2, W2 the answer is false before any page is opened.
QCoro::Task<bool> FanqieUploadManager::recoverOfficialReceipts(FanqieUploadJobList batch, CancelToken token)
{
    QSet<QString> workIDs;
    for (const FanqieUploadJob &job : std::as_const(batch)) {
        if (!job.officialWorkID || workIDs.contains(*job.officialWorkID))
            co_return false;
        workIDs.insert(*job.officialWorkID);
    }
    // The loop above lets an empty batch through, and all_of would then report success for no jobs
    // at all.
    if (batch.isEmpty())
        co_return false;
    const QStringList ids = idsOf(batch);
    // If another job of this account holds one of the IDs, the listed row could not be credited to
    // one job with certainty.
    for (const FanqieUploadJob &job : jobs())
        if (!ids.contains(job.id) && job.accountID == selectedAccountID() && job.officialWorkID && workIDs.contains(*job.officialWorkID))
            co_return false;

    const auto book = [this, batch, ids](const QList<queuescripts::WorksRow> &rows) {
        // A multi-hash keeps repeated rows visible. One row at 审核中 is accepted; the same ID listed
        // twice gives two states and is refused.
        QMultiHash<QString, QString> listed;
        for (const queuescripts::WorksRow &row : rows)
            listed.insert(row.id, row.state);
        const bool all = std::all_of(batch.cbegin(), batch.cend(), [&](const FanqieUploadJob &job) {
            const QStringList states = listed.values(*job.officialWorkID);
            return states.size() == 1 && acceptedStates.contains(states.first());
        });
        // All or nothing: no job is written until the whole batch is accepted. Returning false
        // makes readWorksPage() look again, which gives a slow list time to fill.
        if (!all)
            return false;
        const QDateTime now = clock().now();
        for (const FanqieUploadJob &job : std::as_const(batch)) {
            const QString state = listed.value(*job.officialWorkID);
            m_stores.jobs.update(job.id, [&](FanqieUploadJob &j) {
                j.state = state;
                j.releaseMark = FanqieUploadJob::releasedMark;
                j.statusSource = QStringLiteral("番茄官网作品 ID 自动核对");
                j.statusCheckedAt = now;
                // The site has the work, so a retry planned earlier must not start another upload.
                j.automaticRetryAfter.reset();
                j.detail = QStringLiteral("官网状态：") + state;
            });
        }
        persistConfirmedSubmission(ids);
        return true;
    };
    co_return co_await readWorksPage(book, token);
}

// Notes in each job's detail that its song is on the site and returns how many were found. State
// and work ID stay untouched, because an equal title is a hint, not proof of identity.
QCoro::Task<int> FanqieUploadManager::showListedWorks(FanqieUploadJobList batch)
{
    QPointer self(this);
    if (batch.isEmpty())
        co_return 0;
    QHash<QString, queuescripts::WorksRow> found; // job id: the one row of its title
    // Captures found by reference, which holds because this coroutine stays suspended, with its
    // locals alive, while readWorksPage() calls it. Finds add up over the looks.
    const auto look = [&found, batch](const QList<queuescripts::WorksRow> &rows) {
        for (const FanqieUploadJob &job : std::as_const(batch)) {
            QList<queuescripts::WorksRow> same;
            for (const queuescripts::WorksRow &row : rows)
                if (row.title == job.title && queuescripts::isSiteState(row.state))
                    same.append(row);
            // Two rows of the same title cannot be told apart, so that look adds nothing for the
            // song.
            if (same.size() == 1)
                found.insert(job.id, same.first());
        }
        return found.size() == batch.size();
    };
    // The answer is ignored because a partial result counts: with two of three songs found it is
    // false, yet both are noted and 2 is returned.
    co_await readWorksPage(look);
    if (!self)
        co_return 0;
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        m_stores.jobs.update(it.key(), [&](FanqieUploadJob &job) {
            job.detail = QStringLiteral("番茄作品列表已有本曲：作品 ID ") + it->id + QStringLiteral("（") + it->state
                       + QStringLiteral("）；不会重新上传，请在官网完成授权后同步官网状态");
        });
    if (!found.isEmpty())
        persist();
    co_return int(found.size());
}

} // namespace hv
