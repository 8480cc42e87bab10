#pragma once

#include "kugou/KugouTypes.h"

#include <QList>
#include <QSet>
#include <QString>

namespace hv {

// Topics recur (a theme returns, a song stays on a rank for weeks); these rules decide when two
// topics are the same and pick fresh ones.
namespace TopicDedupPolicy {

// NFKC, lower-cased, only letters, marks and numbers, taken per code point. May be empty.
QString key(const QString &text);

// The first count candidates whose title key is non-empty, not in used and not taken by an
// earlier candidate; in their given order, unchanged.
QList<ReferenceSong> select(const QList<ReferenceSong> &candidates, qsizetype count, const QSet<QString> &used);

} // namespace TopicDedupPolicy

} // namespace hv
