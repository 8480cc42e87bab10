#pragma once

#include "kugou/KugouTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace hv {

// What a creative batch works from, copied when it starts so later edits of the pages don't reach it.
struct CreativeBatchSnapshot
{
    QString mode;
    QString arrangement;
    qint64 count = 0;
    QString source;
    QStringList manualTopics;
    QList<ReferenceSong> picks;
    qint64 rankID = 0; // 0 or less: none chosen
};

namespace CreativeBatchRules {

inline constexpr qint64 minCount = 1;
inline constexpr qint64 maxCount = 200;

// The typed topics, one per line, trimmed; blank lines dropped, order and repeats kept.
QStringList manualTopics(const QString &text);

// The rank a batch gathers from: the chosen one; else the first whose upper-cased name holds
// "TOP500", else the first rank. 0 when there is none or the found rank has no usable id.
qint64 rankFor(qint64 chosen, const QList<ReferenceRank> &ranks);

// "去重后只有 n 个可用题材，需要 count 个；请补充素材或调整首数"
QString shortageText(qsizetype available, qint64 count);

} // namespace CreativeBatchRules

} // namespace hv
