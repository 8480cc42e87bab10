// Signing the verified contract once, under receipts written before the click, and the user actions
// that prepare, sign or resume the current contract.

#include "base/Clock.h"
#include "base/Errors.h"
#include "base/JsonWriter.h"
#include "release/browser/ChromeSession.h"
#include "release/browser/ReleaseSite.h"
#include "release/model/FanqieUploadManager.h"
#include "release/model/ReleaseReceiptStore.h"
#include "release/upload/PageScripts.h"
#include "release/upload/WaitLimit.h"

#include <QPointer>
#include <QSet>

namespace hv {

using namespace std::chrono_literals;

// Lays one value for all the given ids over a copy of the receipts and saves the whole map in one
// call, so a batch's receipts are written together. An id that already has a receipt gets the new
// value; receipts of other jobs are carried over unchanged.
void FanqieUploadManager::recordSubmissionReceipt(const QStringList &jobIDs, const QString &value)
{
    QMap<QString, QString> copy = submissionReceipts();
    for (const QString &id : jobIDs)
        copy.insert(id, value);
    saveReceipts(copy); // the file first, proven by reading it back; memory only after
}

void FanqieUploadManager::persistConfirmedSubmission(const QStringList &ids)
{
    confirmReceipts(ids);
}

// Checks batch, mode and identity, clicks confirm at most once, then polls until the page shows a
// contract state and books the jobs. Failures are thrown; the callers here turn them into a
// message. The manager can be destroyed during an await, so self is tested before members are used
// again.
QCoro::Task<> FanqieUploadManager::completeSigning()
{
    QPointer self(this);
    if (!contractReady() || m_authorizationJobIDs.isEmpty() || contractAuthorizationMode() != authorizationMode())
        throw UploadError(QStringLiteral("本批合同或授权方式未核对完成"));
    // Taken before the first await, so the mode passed to confirmContract later is the one just
    // checked.
    const QString knownMode = *contractAuthorizationMode();
    QSet<QString> identities;
    // A job without an identity counts as personal. Two personal jobs and one unset give a single
    // entry; one company job and one unset give two, which stops the signing below.
    for (const FanqieUploadJob &job : authorizationJobs())
        identities.insert(job.signingIdentity.value_or(QStringLiteral("personal")));
    const QString readIdentity = QStringLiteral("sessionStorage.getItem('hvSigningIdentity')");
    const std::optional<QJsonValue> pageIdentity = co_await m_pageBridge.evaluate(readIdentity);
    if (!self)
        co_return;
    // The size test comes first because begin() may only be read when the set has an entry; it is
    // empty if no job was found. A page that never stored an identity answers null and fails the
    // string test. Withdrawing the ready flag makes confirmCurrentContract refuse until the
    // contract is prepared again.
    if (identities.size() != 1 || !pageIdentity || !pageIdentity->isString() || pageIdentity->toString() != *identities.begin()) {
        setContractReady(false);
        throw UploadError(QStringLiteral("签约身份已更改，请重新准备本批合同。"));
    }
    const QString identity = *identities.begin();
    setMessage(QStringLiteral("自动确认签署并核对官网合同生成状态，期间不要重复提交。"));

    const QString readState = QStringLiteral("window.hvUploader.contractSubmissionState()");
    const std::optional<QJsonValue> before = co_await m_pageBridge.evaluate(readState);
    if (!self)
        co_return;
    // A non-empty state means the site already has this submission, so the click is skipped and
    // only the wait and the booking follow. A missing or non-text answer counts as not taken, and
    // the receipts then decide.
    const bool alreadyTaken = before && before->isString() && !before->toString().isEmpty();
    if (!alreadyTaken) {
        // One receipt of whatever value blocks the whole batch. With three ids and a pending
        // receipt for just one of them, an earlier click may have gone through although the page
        // shows nothing, so nothing is clicked.
        for (const QString &id : std::as_const(m_authorizationJobIDs))
            if (submissionReceipts().contains(id))
                throw UploadError(QStringLiteral("本批已尝试签署，结果尚未确认；禁止再次签署，请核对官网合同"));
        QSet<QString> companies;
        // An unset company counts as an empty name, so a batch mixing a named company with an
        // unset one has two entries and is refused.
        for (const FanqieUploadJob &job : authorizationJobs())
            companies.insert(job.signingCompany.value_or(QString()));
        // One company binds only a company's contract; the page script ignores it otherwise.
        if (identity == u"company" && companies.size() != 1)
            throw UploadError(QStringLiteral("本批企业主体不一致，已停止签署"));
        const QString company = identity == u"company" ? *companies.begin() : QString();
        // Must stay ahead of the click. If the program ends or the answer is lost after the click,
        // the pending receipt is what stops a second signature.
        recordSubmissionReceipt(m_authorizationJobIDs, ReleaseReceiptStore::pending);
        const QString confirm = QStringLiteral("window.hvUploader.confirmContract(") + json::jsString(identity) + QStringLiteral(", ")
            + json::jsString(company) + QStringLiteral(", ") + json::jsString(knownMode) + u')';
        const std::optional<QJsonValue> answer = co_await m_pageBridge.evaluate(confirm);
        if (!self)
            co_return;
        const QString signing = answer && answer->isString() ? answer->toString() : QString();
        // The pending receipt stays in place on this path. Another attempt is therefore refused by
        // the receipt check, unless the page shows a contract state by then.
        if (signing != u"signing")
            throw UploadError(signing);
    }

    // 120 checks a second apart, and 120 s in all however slow the page answers.
    const WaitLimit signingShown(QStringLiteral("点击确认签署后未出现合同生成中；请核对当前官网页面，避免重复提交"), 120s);
    for (;;) {
        // Only the running batch's stop ends it; a batch stopped earlier leaves the user's own signing alone.
        const CancelToken token = m_batch && batchRunning() ? m_batch->cancel : CancelToken();
        // The same limit bounds each evaluation and each pause, so slow answers use up the 120
        // seconds instead of extending them.
        const std::optional<QJsonValue> state = co_await evaluateWithin(readState, signingShown, token);
        if (!self)
            co_return;
        if (state && state->isString() && !state->toString().isEmpty())
            break;
        // Tested after the page state, so a contract already shown is still booked even if the
        // ready flag was withdrawn during the wait.
        if (!contractReady())
            throw UploadError(QStringLiteral("本批合同状态发生变化，已停止收尾"));
        co_await signingShown.pause(1s, token);
        if (!self)
            co_return;
    }

    // Only ids that name jobs can be booked; a signed contract is never reported as a failure
    // because the slot also held an id whose job is gone.
    QStringList booked;
    for (const QString &id : std::as_const(m_authorizationJobIDs))
        if (m_stores.jobs.find(id))
            booked.append(id);
    for (const QString &id : std::as_const(booked))
        update(id, QStringLiteral("已提交"), QStringLiteral("发行完成：官网已确认签署并显示合同生成中；最终审核以官网为准"));
    if (!booked.isEmpty())
        persistConfirmedSubmission(booked);
    // advanceToAuthorization reads an empty list as the sign that the signing went through, so it
    // is cleared only after the booking.
    m_authorizationJobIDs.clear();
    setContractReady(false);
    const QString done = QStringLiteral("本批发行完成 · 官网合同已开始生成");
    setBatchProgress(done);
    setMessage(done);
    const std::shared_ptr<ChromeSession> session = chrome();
    // The signing is already booked here, so a page that fails to close only adds a note to the
    // message. Letting the error out would make the callers report a finished signing as failed.
    try {
        co_await session->closeNewElectronicSignPages();
        co_await session->closeCurrentUploadPage();
    } catch (const std::exception &error) {
        if (self)
            setMessage(message() + QStringLiteral("；页面未关闭：") + errorText(error));
    }
}

void FanqieUploadManager::prepareCurrentContract()
{
    if (jobsPending() || receiptsRefuse())
        return;
    if (isWorking())
        return;
    // Set before the coroutine starts, so a second call is turned away by the isWorking test. The
    // coroutine clears it after success and failure alike.
    setIsWorking(true);
    // The lambda object is gone once this statement ends, while the coroutine may still be
    // suspended. The pointer is therefore a parameter, which is kept in the coroutine's own frame,
    // and not a capture.
    [](QPointer<FanqieUploadManager> self) -> QCoro::Task<> {
        try {
            bool resumed = false;
            // The open signing page is resumed only if a batch is still held and its contract was
            // read under the current mode; otherwise a new preview is prepared.
            if (!self->m_authorizationJobIDs.isEmpty() && self->contractAuthorizationMode() == self->authorizationMode()) {
                const std::shared_ptr<ChromeSession> session = self->chrome();
                resumed = co_await session->resumeSigningPage();
            }
            if (!self)
                co_return;
            // window.hvUploader lives in the loaded page, so it is installed after the page has
            // been resumed and before completeSigning calls it.
            const QString install = pagescripts::uploader();
            co_await self->m_pageBridge.evaluate(install);
            if (!self)
                co_return;
            if (resumed) {
                // completeSigning refuses to run without this flag. Its own checks of mode,
                // identity and receipts still apply to a resumed page.
                self->setContractReady(true);
                co_await self->completeSigning();
            } else {
                co_await self->prepareContractPreview();
            }
        } catch (const std::exception &error) {
            if (self)
                self->setMessage(QStringLiteral("合同预览未完成：") + errorText(error));
        }
        if (self)
            self->setIsWorking(false);
    }(this);
}

void FanqieUploadManager::confirmCurrentContract()
{
    if (jobsPending() || receiptsRefuse())
        return;
    if (!contractReady() || isWorking())
        return;
    setIsWorking(true);
    [](QPointer<FanqieUploadManager> self) -> QCoro::Task<> {
        try {
            co_await self->completeSigning();
        } catch (const std::exception &error) {
            if (self)
                self->setMessage(QStringLiteral("签署未确认：") + errorText(error));
        }
        if (self)
            self->setIsWorking(false);
    }(this);
}

void FanqieUploadManager::resumeSubmittedBatch()
{
    if (jobsPending() || receiptsRefuse())
        return;
    const QString workID = resumeWorkID().trimmed();
    // Ten characters is the minimum and each must be numeric: 123456789 is dropped without a
    // message, 1234567890 goes on.
    if (isWorking() || workID.size() < 10 || !std::all_of(workID.begin(), workID.end(), [](QChar c) { return c.isNumber(); }))
        return;
    setIsWorking(true);
    [](QPointer<FanqieUploadManager> self, QString workID) -> QCoro::Task<> {
        try {
            const ReleaseSite site = ReleaseSite::fromSettings();
            if (!site.isConfigured())
                throw UploadError(ReleaseSite::notConfiguredMessage());
            const std::shared_ptr<ChromeSession> session = self->chrome();
            const QUrl works = site.pageUrl(QStringLiteral("/creator/music/finished/ugc"));
            co_await session->navigate(works);
            const QString search = QStringLiteral("(document.body?.innerText || '').includes(") + json::jsString(workID) + u')';
            bool found = false;
            // 30 checks a second apart, and 30 s in all.
            const WaitLimit listing(QString(), 30s);
            // Ends at whichever comes first: a match, 30 checks or 30 seconds. If an answer takes
            // 2 seconds and the pause 1 second, about 10 checks fit.
            for (int check = 0; check < 30 && !found && !listing.passed(); ++check) {
                try {
                    // Only the configured site's list counts.
                    const bool onSite = co_await self->attachedPageOnSite();
                    const std::optional<QJsonValue> shown =
                        co_await self->m_pageBridge.evaluate(search, listing.bound(PageBridge::defaultTimeout));
                    found = onSite && shown && shown->isBool() && shown->toBool();
                } catch (const CancelledError &) {
                    // A cancel has to pass the catch-all below, which would otherwise count it as
                    // a failed check and keep polling.
                    throw;
                } catch (...) {
                    // A failed check counts as not found.
                }
                if (!self)
                    co_return;
                const CancelToken never;
                // The pause is cut to what is left of the limit: with 400 ms remaining it sleeps
                // 400 ms, not a full second.
                if (!found)
                    co_await clock().sleep(std::min<std::chrono::milliseconds>(1s, listing.remaining()), never);
            }
            if (!found)
                throw UploadError(QStringLiteral("当前官网列表没有该作品，请搜索作品后再恢复"));
            const QString install = pagescripts::uploader();
            co_await self->m_pageBridge.evaluate(install);
            const QString body = QStringLiteral("return await window.hvUploader.resumeContract(workID)");
            // The work number travels as a named argument and is not spliced into the script text.
            const QJsonObject arguments{{QStringLiteral("workID"), workID}};
            const std::optional<QJsonValue> answer = co_await self->m_pageBridge.asyncJavaScript(body, arguments);
            if (!self)
                co_return;
            const QString result = answer && answer->isString() ? answer->toString() : QString();
            if (result != u"authorization")
                throw UploadError(QStringLiteral("恢复未确认：") + result);
            co_await self->prepareContractPreview();
        } catch (const std::exception &error) {
            if (self)
                self->setMessage(QStringLiteral("恢复合同失败：") + errorText(error));
        }
        if (self)
            self->setIsWorking(false);
    }(this, workID);
}

} // namespace hv
