// The user's corrections of one release job: marks, the official work ID and the checked official
// status. Each writes the jobs file.
#include "base/Clock.h"
#include "release/model/FanqieUploadManager.h"

namespace hv {

void FanqieUploadManager::markRelease(const FanqieUploadJob &job, bool released)
{
    if (jobsPending())
        return;
    if (isWorking())
        return;
    const bool found = m_stores.jobs.update(job.id, [released](FanqieUploadJob &stored) {
        stored.releaseMark = released ? FanqieUploadJob::releasedMark : QStringLiteral("发行失败");
        stored.releaseMarkedAt = clock().now();
        stored.statusSource = QStringLiteral("用户手动标记");
        stored.detail = released ? QStringLiteral("用户手动标记已发行；官方授权与审核状态请在官网核对")
                                 : QStringLiteral("用户标记发行失败；重试前请核对官网草稿，避免重复提交");
    });
    if (found)
        persist();
}

void FanqieUploadManager::applyOfficialStatus(const QString &jobID, const QString &state, const QString &source)
{
    if (jobsPending())
        return;
    const bool found = m_stores.jobs.update(jobID, [&](FanqieUploadJob &stored) {
        stored.state = state;
        stored.statusSource = source;
        stored.statusCheckedAt = clock().now();
        stored.detail = QStringLiteral("官网状态：") + state + QStringLiteral("；") + source;
    });
    if (found)
        persist();
}

const QStringList &FanqieUploadManager::officialStates()
{
    static const QStringList states{QStringLiteral("等待授权"), QStringLiteral("审核中"), QStringLiteral("已上架"),
                                    QStringLiteral("未通过"), QStringLiteral("已下架")};
    return states;
}

void FanqieUploadManager::recordOfficialStatus(const FanqieUploadJob &job, const QString &state)
{
    if (jobsPending())
        return;
    // The stored job decides: the row the user clicked may be older than the works page's reading.
    const FanqieUploadJob *stored = m_stores.jobs.find(job.id);
    if (isWorking() || !stored || !stored->officialWorkID || stored->officialWorkID->isEmpty()
        || !officialStates().contains(state))
        return;
    applyOfficialStatus(job.id, state, QStringLiteral("用户按官网手动核对"));
}

void FanqieUploadManager::bindOfficialWork(const FanqieUploadJob &job, const QString &workID)
{
    if (jobsPending())
        return;
    // Full-width digits, as a Chinese input method types them, are stored as ASCII; any other
    // numeral is refused, so the stored ID always compares equal to what the site shows.
    QString id = workID.trimmed();
    for (QChar &c : id)
        if (c >= QChar(0xFF10) && c <= QChar(0xFF19))
            c = QChar(u'0' + (c.unicode() - 0xFF10));
    const bool digits = std::all_of(id.begin(), id.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const FanqieUploadJob *stored = m_stores.jobs.find(job.id);
    if (isWorking() || id.size() < 10 || !digits || !stored) {
        setMessage(QStringLiteral("请填写番茄官网完整作品 ID"));
        return;
    }
    for (const FanqieUploadJob &other : jobs()) {
        if (other.id != stored->id && other.accountID == stored->accountID && other.officialWorkID == id) {
            setMessage(QStringLiteral("该作品 ID 已绑定其他歌曲，请核对"));
            return;
        }
    }
    m_stores.jobs.update(job.id, [&](FanqieUploadJob &j) {
        const QDateTime now = clock().now();
        j.officialWorkID = id;
        j.state = QStringLiteral("等待授权");
        j.statusSource = QStringLiteral("用户录入作品 ID，待官网核对");
        j.statusCheckedAt.reset();
        if (!j.submittedAt)
            j.submittedAt = now;
        j.detail = QStringLiteral("已记录作品 ID；请在官网核对授权与审核状态");
    });
    persist();
}

} // namespace hv
