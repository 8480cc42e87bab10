/*
 * Sorts release jobs into filter groups, row labels and status counts, and picks those a batch may
 * start. The filter, the label and the batch test each weigh released against failed or uploadable
 * in their own way, so a change to one state list can move jobs in several places. State texts are
 * compared exactly.
 */
#include "ui/release/ReleaseRecordRules.h"

#include <QHash>
#include <algorithm>

namespace hv::ReleaseRecords {

const QStringList &filterOptions()
{
    static const QStringList options{QStringLiteral("全部"), QStringLiteral("进行中"), QStringLiteral("已发行"), QStringLiteral("发行失败")};
    return options;
}

const QStringList &failureStates()
{
    static const QStringList states{QStringLiteral("待重试"), QStringLiteral("资料不全"), QStringLiteral("待核对"),
                                    QStringLiteral("需在 Chrome 上传"), QStringLiteral("未通过")};
    return states;
}

const QStringList &counterStates()
{
    static const QStringList states{QStringLiteral("预检通过"), QStringLiteral("等待授权"), QStringLiteral("已提交"),
                                    QStringLiteral("审核中"), QStringLiteral("已上架"), QStringLiteral("未通过")};
    return states;
}

bool isFailed(const FanqieUploadJob &job)
{
    // Either is enough: a job without the failure mark still fails in state 待重试.
    return job.releaseMark == u"发行失败" || failureStates().contains(job.state);
}

bool matches(const FanqieUploadJob &job, const QString &filter)
{
    if (filter == u"全部")
        return true;
    if (filter == u"已发行")
        return job.isReleased();
    if (filter == u"发行失败")
        return isFailed(job);
    // The remainder, so a state that neither test knows is listed here.
    if (filter == u"进行中")
        return !job.isReleased() && !isFailed(job);
    return false;
}

StatusLabel statusLabel(const FanqieUploadJob &job)
{
    // Released wins: a job that also counts as failed is labelled 已发行, though the 发行失败 filter
    // lists it too.
    if (job.isReleased())
        return {QStringLiteral("已发行"), Tone::Mint};
    if (isFailed(job))
        return {QStringLiteral("发行失败 · ") + job.state, Tone::Orange};
    return {job.state, Tone::Muted};
}

QStringList counterLine(const FanqieUploadJobList &jobs)
{
    QHash<QString, int> counts;
    for (const FanqieUploadJob &job : jobs)
        ++counts[job.state];
    // A state without jobs reads as 0, so three jobs in 审核中 give "审核中 3" and the other entries
    // still appear.
    return counterLine([&counts](const QString &state) { return counts.value(state); });
}

QStringList counterLine(const std::function<int(const QString &)> &inState)
{
    QStringList line;
    for (const QString &state : counterStates())
        line << state + u' ' + QString::number(inState(state));
    return line;
}

bool batchReady(const FanqieUploadJob &job)
{
    // A released mark or a released state alone rules the job out, even if its state is
    // uploadable.
    return job.releaseMark != FanqieUploadJob::releasedMark && !FanqieUploadJob::releasedStates().contains(job.state)
        && FanqieUploadJob::uploadableStates().contains(job.state);
}

int batchReadyCount(const FanqieUploadJobList &jobs)
{
    return int(std::count_if(jobs.begin(), jobs.end(), batchReady));
}

} // namespace hv::ReleaseRecords
