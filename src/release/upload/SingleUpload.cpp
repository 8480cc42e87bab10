// One job released on its own: its materials into a fresh upload page, then, with automatic
// submission, on to the site's authorization step; and the staged jobs submitted later.

#include "release/model/FanqieUploadManager.h"

#include <QPointer>
#include <QTimer>

namespace hv {

namespace {

const QString waitingForAuthorization = QStringLiteral("等待授权");
// This text is also a stored job state: runSingleUpload writes it, its error handling compares
// against it, and submitPrepared accepts no other. Changing it would cut off jobs saved under the
// old wording.
const QString staged = QStringLiteral("待网页提交");
const QString uncertain = QStringLiteral("上传结果不确定，请核对网页草稿后继续：");

// Rethrows the held exception to learn its type. Only a ChromeSessionFailure that calls itself
// interrupted gives true; other exceptions give false, so the job is marked for checking and not
// for a retry.
bool isInterruption(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ChromeSessionFailure &failure) {
        return failure.isInterrupted();
    } catch (...) {
    }
    return false;
}

} // namespace

void FanqieUploadManager::upload(const FanqieUploadJob &job)
{
    if (jobsPending() || receiptsRefuse())
        return;
    // The stored job wins over the caller's copy, whose state and submission marks may be out of
    // date.
    const FanqieUploadJob *stored = m_stores.jobs.find(job.id);
    const FanqieUploadJob &current = stored ? *stored : job;
    // Materials that may already be on the site (the flag or a receipt) never go up a second time.
    if (isWorking() || current.releaseMark == FanqieUploadJob::releasedMark
        || FanqieUploadJob::releasedStates().contains(current.state)
        || !FanqieUploadJob::uploadableStates().contains(current.state) || hasUnresolvedDraft()
        || current.materialSubmissionStarted == true || submissionReceipts().contains(current.id)) {
        setMessage(QStringLiteral("请先核对当前上传草稿；已提交的歌曲不会再次上传"));
        return;
    }
    const std::optional<FanqieUploadJob> checked = preflight(current);
    if (!checked)
        return;
    setIsWorking(true);
    update(checked->id, QStringLiteral("处理中"), QStringLiteral("正在检查番茄上传表单"));
    const FanqieUploadJob taken = *checked;
    // Starts from the event loop, after this call has returned. With this as the context object,
    // the timer does not fire once the manager is destroyed, and the job is captured by value.
    QTimer::singleShot(0, this, [this, taken] { runSingleUpload(taken); });
}

QCoro::Task<> FanqieUploadManager::runSingleUpload(FanqieUploadJob job)
{
    QPointer self(this);
    std::exception_ptr error;
    try {
        co_await ensureUploadPage();
        if (!self)
            co_return;
        co_await uploadSong(job, false, {});
        if (!self)
            co_return;
        // Must be stored before the step to authorization, because the error handling below reads
        // the stored state to tell how far the release got.
        update(job.id, staged, QStringLiteral("番茄网页显示素材上传完成；请核对资料并完成提交与授权"));
        setMessage(QStringLiteral("《") + job.title + QStringLiteral("》版本 ") + QString::number(job.version + 1)
                   + QStringLiteral(" 素材已上传到番茄网页"));
        // Read only now: the setting may have changed while the materials went up.
        if (automaticSubmit())
            co_await advanceToAuthorization(job.id);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error) {
        const QString text = errorText(error);
        // Looked up again because the job parameter still holds the state from before the upload.
        // A failure while advancing finds the staged state and keeps it; one in the contract
        // preview finds the job waiting for authorization.
        const FanqieUploadJob *stored = m_stores.jobs.find(job.id);
        if (stored && stored->state == staged)
            update(job.id, staged, QStringLiteral("素材已上传；自动进入授权未确认：") + text);
        else if (stored && stored->state == waitingForAuthorization)
            // The site took the materials: the job must not look uploadable again.
            update(job.id, waitingForAuthorization, uncertain + text);
        else if (text.contains(QStringLiteral("封面裁剪")))
            update(job.id, QStringLiteral("需在 Chrome 上传"), QStringLiteral("Chrome 封面裁剪失败，请核对当前账号的官网草稿，不要重复提交。"));
        else if (isInterruption(error))
            update(job.id, QStringLiteral("待重试"), QStringLiteral("浏览器关闭或刷新中断了上传；可重新开始，本次将使用独立上传页"));
        else
            update(job.id, QStringLiteral("待核对"), uncertain + text);
        setMessage(QStringLiteral("上传表单处理失败：") + text);
    }
    setIsWorking(false);
}

QCoro::Task<> FanqieUploadManager::advanceToAuthorization(QString jobID)
{
    QPointer self(this);
    QStringList ids;
    // Takes in all staged jobs, not just jobID: with two staged earlier and this one, three ids
    // are recorded and the page is told to expect 3.
    for (const FanqieUploadJob &job : stagedJobs())
        ids.append(job.id);
    // Recorded before the page is asked to submit, so a lost answer still leaves a trace that the
    // materials may have gone out.
    recordMaterialSubmission(ids);
    const QString body = QStringLiteral("return await window.hvUploader.advanceFromFiles(expectedCount)");
    const QJsonObject arguments{{QStringLiteral("expectedCount"), int(stagedJobs().size())}};
    // Up to three submissions with their waits: past the default command time-out.
    const std::optional<QJsonValue> value = co_await m_pageBridge.asyncJavaScript(body, arguments, std::chrono::seconds(180));
    if (!self)
        co_return;
    const QString answer = value && value->isString() ? value->toString() : QString();
    // Any other answer, or none, leaves the job in its staged state, since the update comes only
    // after this test.
    if (answer != u"authorization")
        throw UploadError(QStringLiteral("未确认进入番茄授权步骤：") + answer);
    update(jobID, waitingForAuthorization, QStringLiteral("番茄素材已提交；请在右侧网页完成授权及本人签署"));
    // Names the batch that completeSigning works on, so it is set before the contract preview
    // begins.
    m_authorizationJobIDs = QStringList{jobID};
    co_await prepareContractPreview();
    if (!self)
        co_return;
    // completeSigning empties the list once it has booked the jobs, so an empty list here means
    // that the signing is done too.
    setMessage(m_authorizationJobIDs.isEmpty() ? QStringLiteral("发行完成 · 官网合同已开始生成")
                                               : QStringLiteral("番茄已进入授权步骤；签署与最终审核状态须在官网确认。"));
}

void FanqieUploadManager::submitPrepared(const FanqieUploadJob &job)
{
    if (jobsPending() || receiptsRefuse())
        return;
    const FanqieUploadJob *stored = m_stores.jobs.find(job.id);
    const FanqieUploadJob &current = stored ? *stored : job;
    // A job without an account is refused as well, as it can't be matched to the selected one.
    if (isWorking() || !current.accountID || *current.accountID != selectedAccountID() || current.state != staged)
        return;
    // A single unsettled job among the visible ones blocks the submission, because the staged
    // songs are submitted together.
    for (const FanqieUploadJob &other : visibleJobs()) {
        if (other.state == u"待核对" || other.state == u"需在 Chrome 上传" || other.state == u"处理中") {
            setMessage(QStringLiteral("请先核对未完成的草稿，避免把失败歌曲一起提交"));
            return;
        }
    }
    // The ids are fixed now and handed on by value, so a job staged before the timer fires does
    // not slip into this submission.
    QStringList ids;
    for (const FanqieUploadJob &j : stagedJobs())
        ids.append(j.id);
    setIsWorking(true);
    QTimer::singleShot(0, this, [this, ids] { submitStaged(ids); });
}

QCoro::Task<> FanqieUploadManager::submitStaged(QStringList ids)
{
    QPointer self(this);
    try {
        co_await advanceBatchToAuthorization(ids);
    } catch (const std::exception &error) {
        if (self)
            setMessage(QStringLiteral("提交番茄素材失败：") + errorText(error));
    }
    if (self)
        setIsWorking(false);
}

void FanqieUploadManager::openUploadPageInChrome()
{
    if (isWorking())
        return;
    [](QPointer<FanqieUploadManager> self) -> QCoro::Task<> {
        try {
            const std::shared_ptr<ChromeSession> session = self->chrome();
            co_await session->show();
        } catch (const std::exception &error) {
            if (self)
                self->setMessage(errorText(error));
            // Leaves before the connection state is touched, so Chrome counts as connected only
            // after its window was shown.
            co_return;
        }
        if (!self)
            co_return;
        self->setChromeConnected(true);
        self->setChromeLoginRequired(self->selectedAccountID(), false);
        self->collectMusicianInfo();
        self->setMessage(QStringLiteral("已连接当前账号专属 Chrome，正在检查已保存的登录状态。"));
    }(this);
}

} // namespace hv
