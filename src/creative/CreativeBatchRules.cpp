/*
 * The rules a batch applies before it starts work: reading typed topics, choosing a rank and
 * wording a shortage, each worked out from its arguments alone.
 */
#include "creative/CreativeBatch.h"

namespace hv::CreativeBatchRules {

QStringList manualTopics(const QString &text)
{
    QStringList topics;
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
        // The split drops only empty lines, so a line of spaces gets this far and is dropped once
        // trimmed. Trimming also takes off the "\r" of a Windows line end.
        const QString topic = line.trimmed();
        if (!topic.isEmpty())
            topics.append(topic);
    }
    return topics;
}

qint64 rankFor(qint64 chosen, const QList<ReferenceRank> &ranks)
{
    if (chosen > 0)
        return chosen;
    if (ranks.isEmpty())
        return 0;
    const auto marked = std::find_if(ranks.cbegin(), ranks.cend(), [](const ReferenceRank &rank) {
        return rank.name.toUpper().contains(QStringLiteral("TOP500"));
    });
    const ReferenceRank &found = marked != ranks.cend() ? *marked : ranks.first();
    // Only the found rank is looked at: an id of 0 or less gives 0 even when a later rank has a
    // usable one.
    return found.id >= 1 ? found.id : 0;
}

QString shortageText(qsizetype available, qint64 count)
{
    return QStringLiteral("去重后只有 %1 个可用题材，需要 %2 个；请补充素材或调整首数").arg(available).arg(count);
}

} // namespace hv::CreativeBatchRules
