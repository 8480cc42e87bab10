// The step from the filled form to the site's authorization step, and the authorization slot.

#include "release/model/FanqieUploadManager.h"

#include <QPointer>

namespace hv {

// Throws unless the flag is found on disk for each job still in the store, which ends
// advanceBatchToAuthorization() before it touches the page.
void FanqieUploadManager::recordMaterialSubmission(const QStringList &ids)
{
    for (const QString &id : ids)
        m_stores.jobs.update(id, [](FanqieUploadJob &job) { job.materialSubmissionStarted = true; });
    persistOrThrow();
    // The press must never happen unrecorded: read the flags back from the file itself.
    std::optional<FanqieUploadJobList> stored;
    try {
        stored = readFanqieUploadJobsFile(jobsURL());
    } catch (const std::exception &error) {
        throw UploadError(QStringLiteral("发行记录保存失败：") + errorText(error));
    }
    // A file that is not there reads as an empty list, so the check below fails for any job still
    // in the store.
    const FanqieUploadJobList onDisk = stored.value_or(FanqieUploadJobList{});
    for (const QString &id : ids) {
        if (!m_stores.jobs.find(id))
            continue;
        const auto it = std::find_if(onDisk.begin(), onDisk.end(), [&](const FanqieUploadJob &j) { return j.id == id; });
        // The flag is optional: unset and false both differ from true and both count as not
        // written.
        if (it == onDisk.end() || it->materialSubmissionStarted != true)
            throw UploadError(QStringLiteral("发行记录保存失败：素材提交标记未写入发行记录"));
    }
}

void FanqieUploadManager::releaseAuthorizationSlot(const QSet<QString> &ids)
{
    QStringList kept;
    for (const QString &id : std::as_const(m_authorizationJobIDs))
        if (!ids.contains(id))
            kept.append(id);
    // Equal sizes mean none of the ids held the slot, and the contract's ready mark then stays as
    // it is.
    if (kept.size() == m_authorizationJobIDs.size())
        return;
    m_authorizationJobIDs = kept;
    setContractReady(false);
}

// Flags first, then the page, then the slot. Only the answer "authorization" is success; any
// other, or none, ends in an UploadError that the song loop reports as a failure after the
// material step. ids is taken by value because it must outlive the suspensions.
QCoro::Task<> FanqieUploadManager::advanceBatchToAuthorization(QStringList ids)
{
    recordMaterialSubmission(ids);
    QPointer self(this);
    const QString body = QStringLiteral("return await window.hvUploader.advanceFromFiles(expectedCount)");
    const QJsonObject arguments{{QStringLiteral("expectedCount"), int(ids.size())}};
    // Up to three submissions with their waits: past the default command time-out.
    const std::optional<QJsonValue> value = co_await m_pageBridge.asyncJavaScript(body, arguments, std::chrono::seconds(180));
    if (!self)
        co_return;
    const QString answer = value && value->isString() ? value->toString() : QString();
    const QString count = QString::number(ids.size());
    if (answer == u"authorization") {
        for (const QString &id : ids)
            update(id, QStringLiteral("等待授权"), QStringLiteral("番茄素材已提交；请在官网完成授权和本人签署"));
        m_authorizationJobIDs = ids;
        co_await prepareContractPreview();
        if (!self)
            co_return;
        // The slot is read again because preparing the contract can have emptied it.
        setMessage(m_authorizationJobIDs.isEmpty() ? count + QStringLiteral(" 首发行完成 · 官网合同已开始生成")
                                                   : QStringLiteral("番茄已接收 ") + count + QStringLiteral(" 首歌曲并进入授权步骤；最终审核以官网为准。"));
        co_return;
    }
    const QString notConfirmed = QStringLiteral("未确认进入番茄授权步骤：") + answer + QStringLiteral("；本批进度已保留");
    // The flag is taken back only when the page itself says that the button was never clicked. In
    // every other case it stays true, and startBatchUpload() will not send these songs again as
    // new.
    if (answer == u"next-button-missing" || answer == u"next-button-disabled") {
        const QString check = QStringLiteral("window.hvUploader.materialNextClicked === false");
        const std::optional<QJsonValue> neverPressed = co_await m_pageBridge.evaluate(check);
        if (!self)
            co_return;
        if (neverPressed && neverPressed->isBool() && neverPressed->toBool()) {
            for (const QString &id : ids)
                m_stores.jobs.update(id, [](FanqieUploadJob &job) { job.materialSubmissionStarted = false; });
            persistOrThrow();
        }
    }
    throw UploadError(notConfirmed);
}

} // namespace hv
