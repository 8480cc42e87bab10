// One job released on its own: the checks, a fresh upload page, the careful materials upload and,
// with automatic submission, the step to authorization of the staged songs.

#include "base/Errors.h"
#include "release/browser/ChromeSession.h"
#include "release/model/FanqieUploadManager.h"

#include <QPointer>
#include <QTimer>

namespace hv {

void FanqieUploadManager::upload(const FanqieUploadJob &job)
{
    const FanqieUploadJob *stored = m_stores.jobs.find(job.id);
    // A job whose materials may be on the site, or that has a receipt, is never uploaded again.
    const bool maySit = stored && (stored->materialSubmissionStarted.value_or(false) || submissionReceipts().contains(job.id));
    if (isWorking() || job.releaseMark == FanqieUploadJob::releasedMark || job.isReleased()
        || !FanqieUploadJob::uploadableStates().contains(job.state) || hasUnresolvedDraft() || maySit) {
        setMessage(QStringLiteral("请先核对当前上传草稿；已提交的歌曲不会再次上传"));
        return;
    }
    const std::optional<FanqieUploadJob> checked = preflight(job);
    if (!checked)
        return;
    setIsWorking(true);
    update(checked->id, QStringLiteral("处理中"), QStringLiteral("正在检查番茄上传表单"));
    const FanqieUploadJob ready = *m_stores.jobs.find(checked->id);
    // Runs from the next turn of the event loop, as a task started on the main actor.
    QTimer::singleShot(0, this, [this, ready] { runSingleUpload(ready); });
}

QCoro::Task<> FanqieUploadManager::runSingleUpload(FanqieUploadJob job)
{
    QPointer self(this);
    try {
        co_await ensureUploadPage();
        if (!self)
            co_return;
        co_await uploadSong(job, false, CancelToken());
        if (!self)
            co_return;
        update(job.id, QStringLiteral("待网页提交"), QStringLiteral("番茄网页显示素材上传完成；请核对资料并完成提交与授权"));
        setMessage(QStringLiteral("《") + job.title + QStringLiteral("》版本 ") + QString::number(job.version + 1)
                   + QStringLiteral(" 素材已上传到番茄网页"));
        if (automaticSubmit())
            co_await advanceToAuthorization(job.id);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        const QString text = errorText(error);
        const FanqieUploadJob *now = m_stores.jobs.find(job.id);
        const auto *chromeFailure = dynamic_cast<const ChromeSessionFailure *>(&error);
        if (now && now->state == u"待网页提交")
            update(job.id, QStringLiteral("待网页提交"), QStringLiteral("素材已上传；自动进入授权未确认：") + text);
        else if (text.contains(QStringLiteral("封面裁剪")))
            update(job.id, QStringLiteral("需在 Chrome 上传"), QStringLiteral("Chrome 封面裁剪失败，请核对当前账号的官网草稿，不要重复提交。"));
        else if (chromeFailure && chromeFailure->isInterrupted())
            update(job.id, QStringLiteral("待重试"), QStringLiteral("浏览器关闭或刷新中断了上传；可重新开始，本次将使用独立上传页"));
        else
            update(job.id, QStringLiteral("待核对"), QStringLiteral("上传结果不确定，请核对网页草稿后继续：") + text);
        setMessage(QStringLiteral("上传表单处理失败：") + text);
    }
    if (self)
        setIsWorking(false);
}

QCoro::Task<> FanqieUploadManager::advanceToAuthorization(QString jobID)
{
    QPointer self(this);
    QStringList staged;
    for (const FanqieUploadJob &j : stagedJobs())
        staged.append(j.id);
    recordMaterialSubmission(staged);
    const QString body = QStringLiteral("return await window.hvUploader.advanceFromFiles(expectedCount)");
    const QJsonObject arguments{{QStringLiteral("expectedCount"), int(stagedJobs().size())}};
    const std::optional<QJsonValue> value = co_await m_pageBridge.asyncJavaScript(body, arguments, std::chrono::seconds(180));
    if (!self)
        co_return;
    const QString answer = value && value->isString() ? value->toString() : QString();
    if (answer != u"authorization")
        throw UploadError(QStringLiteral("未确认进入番茄授权步骤：") + answer);
    update(jobID, QStringLiteral("等待授权"), QStringLiteral("番茄素材已提交；请在右侧网页完成授权及本人签署"));
    m_authorizationJobIDs = {jobID};
    co_await prepareContractPreview();
    if (!self)
        co_return;
    setMessage(m_authorizationJobIDs.isEmpty() ? QStringLiteral("发行完成 · 官网合同已开始生成")
                                               : QStringLiteral("番茄已进入授权步骤；签署与最终审核状态须在官网确认。"));
}

} // namespace hv
