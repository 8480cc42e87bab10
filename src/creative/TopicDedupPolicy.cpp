/*
 * Reduces a title to a comparison key and picks candidates greedily by that key, so titles that
 * differ only in case, character width, spacing or punctuation count as one topic. Neither
 * function keeps state: the caller passes the used keys in and records new ones itself.
 */
#include "creative/TopicDedupPolicy.h"


namespace hv::TopicDedupPolicy {

QString key(const QString &text)
{
    const QString folded = text.normalized(QString::NormalizationForm_KC).toLower();
    QString out;
    out.reserve(folded.size());
    // Walks whole code points: a character beyond the BMP is two surrogates in UTF-16, and each
    // half alone would fall to default and be dropped.
    for (const char32_t c : folded.toUcs4()) {
        switch (QChar::category(c)) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other:
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Number_DecimalDigit:
        case QChar::Number_Letter:
        case QChar::Number_Other:
            out += QStringView(QChar::fromUcs4(c));
            break;
        default:
            break;
        }
    }
    return out;
}

QList<ReferenceSong> select(const QList<ReferenceSong> &candidates, qsizetype count, const QSet<QString> &used)
{
    QList<ReferenceSong> kept;
    if (count <= 0)
        return kept;
    // A copy, so a pick blocks later duplicates in this call while the caller's set stays
    // unchanged.
    QSet<QString> taken = used;
    for (const ReferenceSong &candidate : candidates) {
        const QString k = key(candidate.title);
        if (k.isEmpty() || taken.contains(k))
            continue;
        taken.insert(k);
        kept.append(candidate);
        if (kept.size() >= count)
            break;
    }
    return kept;
}

} // namespace hv::TopicDedupPolicy
