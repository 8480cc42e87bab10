/*
 * Shortens a stem by its UTF-8 size, not its character count, ending a cut one with a hash mark.
 */
#include "base/FileNames.h"

#include <QCryptographicHash>

namespace hv::fileNames {

QString fittedStem(const QString &stem, qsizetype reservedBytes)
{
    const QByteArray whole = stem.toUtf8();
    if (whole.size() + reservedBytes <= maxComponentBytes)
        return stem;
    const QString mark = u'-' + QString::fromLatin1(QCryptographicHash::hash(whole, QCryptographicHash::Sha256).toHex().left(8));
    // With 4 bytes reserved, 255 - 4 - 9 leaves 242: 80 three-byte characters fit, the 81st would
    // make 243. Above 246 reserved the budget is negative and only the mark remains.
    const qsizetype budget = maxComponentBytes - reservedBytes - mark.size();
    QString kept;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < stem.size();) {
        // One character: a surrogate pair is never split.
        const qsizetype length = stem.at(i).isHighSurrogate() && i + 1 < stem.size() && stem.at(i + 1).isLowSurrogate() ? 2 : 1;
        const qsizetype size = stem.mid(i, length).toUtf8().size();
        if (bytes + size > budget)
            break;
        kept += stem.mid(i, length);
        bytes += size;
        i += length;
    }
    return kept + mark;
}

} // namespace hv::fileNames
