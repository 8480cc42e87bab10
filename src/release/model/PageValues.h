/*
 * Turns loosely typed page answers into Qt strings and lists, and pulls titles or ids out of
 * upload jobs in job order. The helpers are stateless, and a wrong type gives a default instead of
 * an error.
 */
#pragma once

#include "release/model/FanqieUploadJob.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace hv::pagevalues {

// A page answer read as the type a fact expects; any other type counts as the default.
inline QString text(const std::optional<QJsonValue> &value) { return value && value->isString() ? value->toString() : QString(); }
// Unlike text(), keeps an empty string from the page distinct from no string at all.
inline std::optional<QString> optionalText(const std::optional<QJsonValue> &value)
{
    return value && value->isString() ? std::optional<QString>(value->toString()) : std::nullopt;
}
// All or nothing: one non-string element empties the whole result, so ["a", 1] gives an empty
// list, not ["a"].
inline QStringList texts(const std::optional<QJsonValue> &value)
{
    if (!value || !value->isArray())
        return {};
    QStringList out;
    for (const QJsonValue &v : value->toArray()) {
        if (!v.isString())
            return {};
        out.append(v.toString());
    }
    return out;
}
inline QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}
inline QStringList titlesOf(const FanqieUploadJobList &jobs)
{
    QStringList titles;
    for (const FanqieUploadJob &job : jobs)
        titles.append(job.title);
    return titles;
}
inline QStringList idsOf(const FanqieUploadJobList &jobs)
{
    QStringList ids;
    for (const FanqieUploadJob &job : jobs)
        ids.append(job.id);
    return ids;
}

} // namespace hv::pagevalues
