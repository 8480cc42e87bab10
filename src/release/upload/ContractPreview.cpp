// The contract preview of a batch at the site's authorization step, and the binding of work IDs.

#include "base/Json.h"
#include "base/JsonWriter.h"
#include "release/browser/ReleaseSite.h"
#include "release/model/FanqieUploadManager.h"
#include "release/model/PageValues.h"

#include <QJsonArray>
#include <QPointer>
#include <QSet>
#include <algorithm>

namespace hv {

using namespace pagevalues;

// Keeps the order of jobs() and returns copies. An ID with no job left in the queue is passed
// over, so the result can be shorter than m_authorizationJobIDs.
FanqieUploadJobList FanqieUploadManager::authorizationJobs() const
{
    FanqieUploadJobList out;
    for (const FanqieUploadJob &job : jobs())
        if (m_authorizationJobIDs.contains(job.id))
            out.append(job);
    return out;
}

// A missing or non-text answer counts as being off the site.
QCoro::Task<bool> FanqieUploadManager::attachedPageOnSite()
{
    const QString where = QStringLiteral("location.href");
    const std::optional<QJsonValue> href = co_await m_pageBridge.evaluate(where);
    co_return href && href->isString() && ReleaseSite::fromSettings().isSitePage(QUrl(href->toString()));
}

QCoro::Task<> FanqieUploadManager::prepareContractPreview()
{
    QPointer self(this);
    // Titles of a page on another site never count as the batch's.
    const bool onSite = co_await attachedPageOnSite();
    const QString readTitles = QStringLiteral("[...document.querySelectorAll('.auth-right-item .song-name')].map(el => el.textContent.trim())");
    const std::optional<QJsonValue> titleValue = co_await m_pageBridge.evaluate(readTitles);
    if (!self)
        co_return;
    const QStringList pageTitles = onSite ? texts(titleValue) : QStringList{};
    const FanqieUploadJobList batch = authorizationJobs();
    // Sorting ignores the order of the titles but still counts repeats: A, B, A matches A, A, B
    // but not A, B. The empty list is refused separately because it would equal an empty batch.
    if (pageTitles.isEmpty() || sorted(pageTitles) != sorted(titlesOf(batch)))
        throw UploadError(QStringLiteral("官网合同歌曲与本批队列不一致，请核对作品编号"));
    // The sets collapse equal values, so a size of 1 means the batch agrees. A job without an
    // identity counts as "personal", and one without a company as an empty name. A company batch
    // where one job names X and another names none therefore has two entries and is refused.
    QSet<QString> identities, companies;
    for (const FanqieUploadJob &job : batch) {
        identities.insert(job.signingIdentity.value_or(QStringLiteral("personal")));
        companies.insert(job.signingCompany.value_or(QString()));
    }
    if (identities.size() != 1)
        throw UploadError(QStringLiteral("本批签约身份不一致，请分别发行。"));
    const QString identity = *identities.begin();
    if (identity == u"company" && companies.size() != 1)
        throw UploadError(QStringLiteral("本批公司主体不一致，请分别发行。"));
    // The page script reads the company only for "company" batches; others may mix companies.
    const QString company = identity == u"company" ? *companies.begin() : QString();

    // Binding returns quietly when the page gives no clear match, and the contract then goes on
    // without new work IDs. A failed save throws and stops the contract step.
    co_await bindAuthorizationWorkIDs();
    if (!self)
        co_return;
    const QString body = QStringLiteral("return await window.hvUploader.prepareContract(mode, knownMode, identity, company)");
    const QJsonObject arguments{{QStringLiteral("mode"), authorizationMode()},
                                {QStringLiteral("knownMode"), contractAuthorizationMode().value_or(QString())},
                                {QStringLiteral("identity"), identity},
                                {QStringLiteral("company"), company}};
    const std::optional<QJsonValue> value = co_await m_pageBridge.asyncJavaScript(body, arguments);
    if (!self)
        co_return;
    // A missing or non-text answer becomes an empty result, which fails the comparison below like
    // any refusal code.
    const QString result = value && value->isString() ? value->toString() : QString();
    static const QHash<QString, QString> refusals{
        {QStringLiteral("contract-mode-unverified"), QStringLiteral("当前合同的授权方式无法确认，请返回官网选择签约模式页面，再按软件设置准备合同。")},
        {QStringLiteral("signing-identity-not-certified"), QStringLiteral("官网尚未认证所选签约身份，请先在官网完成认证。")},
        {QStringLiteral("company-selection-required"), QStringLiteral("账号有多家公司，请在发行设置或任务中填写公司主体名称。")},
        {QStringLiteral("company-not-found"), QStringLiteral("官网没有找到所选公司主体，请核对名称和认证状态。")},
        {QStringLiteral("signing-identity-not-confirmed"), QStringLiteral("官网未选中所选签约身份，请检查页面后继续。")},
    };
    // A code that is not in the table is appended to the general text, so it still shows up in the
    // error.
    if (result != u"contract-preview")
        throw UploadError(refusals.value(result, QStringLiteral("未确认合同预览：") + result));

    // The mode is recorded only once the page has confirmed the preview, first for the manager and
    // then for each job. It is persisted before the contract is marked ready and signing begins.
    setContractAuthorizationMode(authorizationMode());
    for (const QString &id : std::as_const(m_authorizationJobIDs))
        m_stores.jobs.update(id, [&](FanqieUploadJob &job) { job.authorizationMode = authorizationMode(); });
    persist();
    setContractReady(true);
    setMessage(QStringLiteral("本批 ") + QString::number(m_authorizationJobIDs.size()) + QStringLiteral(" 首已核对合同；正在自动签署")
               + signingIdentityLabel(identity) + u'、' + contractAuthorizationLabel() + QStringLiteral("授权。"));
    co_await completeSigning();
}

// Pairs the work IDs shown on the page with the batch's jobs by title. Apart from a failed save or
// an evaluation that throws, whatever leaves the pairing in doubt ends the method with no job
// changed.
QCoro::Task<> FanqieUploadManager::bindAuthorizationWorkIDs()
{
    // Becomes null if the manager is destroyed while the coroutine is suspended, so it is tested
    // after each wait before members are used again.
    QPointer self(this);
    const FanqieUploadJobList batch = authorizationJobs();
    if (batch.isEmpty())
        co_return;
    const QStringList titles = titlesOf(batch);
    // The title is the only key between a row and a job. Two jobs with the same title could
    // receive each other's ID, so such a batch is left unbound.
    if (QSet<QString>(titles.begin(), titles.end()).size() != titles.size())
        co_return;
    // The jobs must share one upload batch ID. A job without one differs from the tag as well and
    // ends the binding.
    const std::optional<QString> tag = batch.first().uploadBatchID;
    if (!tag || std::any_of(batch.begin(), batch.end(), [&](const FanqieUploadJob &j) { return j.uploadBatchID != tag; }))
        co_return;
    const bool onSite = co_await attachedPageOnSite();
    if (!self || !onSite)
        co_return;
    // Session storage belongs to a single tab, so an equal tag ties this tab to the batch, where
    // matching titles alone could come from another upload.
    const QString readTag = QStringLiteral("sessionStorage.getItem('hvReleaseBatchID')");
    const std::optional<QJsonValue> pageTag = co_await m_pageBridge.evaluate(readTag);
    if (!self || !pageTag || pageTag->toString() != *tag)
        co_return;
    // An item yields a row only if it has a title and exactly one ID of ten or more digits after
    // the label, with either colon form. Items showing no ID or two IDs are dropped, which leaves
    // too few rows and makes the count check below end the binding.
    const QString readRows = QStringLiteral(
        "(() => [...document.querySelectorAll('.auth-right-item')].map(item => {"
        " const name = item.querySelector('.song-name'); const title = name ? name.textContent.trim() : '';"
        " const ids = [...(item.innerText || '').matchAll(/作品\\s*ID\\s*[：:]\\s*(\\d{10,})(?!\\d)/gi)].map(m => m[1]);"
        " return title && ids.length === 1 ? {title, id: ids[0]} : null; }).filter(Boolean))()");
    const std::optional<QJsonValue> rowsValue = co_await m_pageBridge.evaluate(readRows);
    if (!self || !rowsValue || !rowsValue->isArray())
        co_return;
    QList<QPair<QString, QString>> rows; // title, id
    for (const QJsonValue &row : rowsValue->toArray()) {
        // Indexing a value that is not an object gives an undefined value, so these reads may come
        // before the isObject() test.
        const QJsonValue title = row[QStringLiteral("title")], id = row[QStringLiteral("id")];
        if (!row.isObject() || !title.isString() || !id.isString())
            co_return;
        rows.append({title.toString(), id.toString()});
    }
    QStringList rowTitles, rowIDs;
    for (const auto &[title, id] : rows) {
        rowTitles.append(title);
        rowIDs.append(id);
    }
    // The rows must cover the batch exactly: with three jobs and two readable rows nothing is
    // bound. A repeated ID is refused too, since it would give two songs the same work.
    if (rows.size() != batch.size() || QSet<QString>(rowIDs.begin(), rowIDs.end()).size() != rowIDs.size()
        || sorted(rowTitles) != sorted(titles))
        co_return;
    // The queue may have changed during the waits, so the jobs are read again. A removed job shows
    // in the size, and a retitled one finds no row below.
    const FanqieUploadJobList current = authorizationJobs();
    if (current.size() != batch.size())
        co_return;
    QHash<QString, QString> bound;
    for (const FanqieUploadJob &job : current) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto &r) { return r.first == job.title; });
        if (row == rows.end())
            co_return;
        const QString id = row->second;
        // An ID that is already bound is never replaced; finding the same ID again is accepted.
        if (job.officialWorkID && *job.officialWorkID != id)
            co_return;
        // Looks through the whole queue, not just the batch, because a job outside it may already
        // hold this ID under the same account.
        for (const FanqieUploadJob &other : jobs())
            if (other.id != job.id && other.accountID == job.accountID && other.officialWorkID == id)
                co_return;
        bound.insert(job.id, id);
    }
    // All or nothing, and on disk before anyone sees it.
    FanqieUploadJobList copy = jobs();
    for (FanqieUploadJob &job : copy)
        if (bound.contains(job.id))
            job.officialWorkID = bound.value(job.id);
    // The answer is an error text, empty on success. The new IDs exist only in the copy up to
    // here, so a failed write leaves the store as it was.
    const QString written = json::writeAtomically(jobsURL(), encodeFanqieUploadJobs(copy));
    if (!written.isEmpty())
        throw UploadError(QStringLiteral("发行记录保存失败：") + written);
    for (auto it = bound.begin(); it != bound.end(); ++it)
        m_stores.jobs.update(it.key(), [&](FanqieUploadJob &job) { job.officialWorkID = it.value(); });
    m_stores.jobs.flush();
}

} // namespace hv
