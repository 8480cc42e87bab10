#pragma once

#include "release/model/FanqieUploadJob.h"

#include <QStringList>
#include <functional>

namespace hv::ReleaseRecords {

// The records page's filter options, in order; "全部" shows every job.
const QStringList &filterOptions();
// States that count as a failed release besides the mark "发行失败".
const QStringList &failureStates();
// The states counted in the status row, in order.
const QStringList &counterStates();

bool isFailed(const FanqieUploadJob &job);
// Whether the job is listed under a filter option; an unknown option lists nothing.
bool matches(const FanqieUploadJob &job, const QString &filter);

enum class Tone { Mint, Orange, Muted };
struct StatusLabel
{
    QString text;
    Tone tone;
};
StatusLabel statusLabel(const FanqieUploadJob &job);

// "预检通过 N" … for the account's jobs, hidden ones included; one pass.
QStringList counterLine(const FanqieUploadJobList &jobs);
// The same line from the number of jobs in each state.
QStringList counterLine(const std::function<int(const QString &)> &inState);
// Whether a batch start would take the job up: not released, in an uploadable state.
bool batchReady(const FanqieUploadJob &job);
int batchReadyCount(const FanqieUploadJobList &jobs);

} // namespace hv::ReleaseRecords
