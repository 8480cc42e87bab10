#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace hv::queuescripts {

// The page scripts of the release queue, each one expression, read from the resources by name
// ("upload-form-probe", "contract-state", "stored-batch-tag", "filled-form-titles",
// "rejected-batch-tag", "authorization-titles", "all-title-inputs", "page-path", "empty-new-form",
// "works-rows"). A comment line at the top of a file is not part of the expression.
const QString &script(const QString &name);

// One row the "works-rows" script read: a work ID and the site's word for its state.
struct WorksRow
{
    QString id;
    QString state;
    QString title; // the row's first cell
};
// The script's value as rows: only a list of objects of texts counts (any other list reads as
// empty, not in part), and of it the rows with an id and a state.
QList<WorksRow> worksRows(const std::optional<QJsonValue> &value);
// One of the site's five state words: the only texts of a page that may become a job's state.
bool isSiteState(const QString &state);

} // namespace hv::queuescripts
