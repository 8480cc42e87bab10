/*
 * Builds song titles with a version suffix in full-width brackets, and the file names used for
 * upload. Suffixes are compared in the bare form that suffix() produces, so bracketed and plain
 * spellings count as the same. The two FanqieUploadJob methods at the end apply these rules to a
 * job, and random choices go through draw(), whose source can be replaced.
 */
#include "release/model/ReleaseNaming.h"
#include "base/FileNames.h"
#include "release/model/FanqieUploadJob.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace hv {

namespace ReleaseNaming {

namespace {
RandomSource &randomSource()
{
    static RandomSource source;
    return source;
}

} // namespace

// n must be at least 1; randomSuffix() returns before drawing when it has no candidates. An
// installed source is clamped into range, so for n = 5 an answer of 9 becomes 4.
qsizetype draw(qsizetype n)
{
    if (const RandomSource &source = randomSource())
        return std::clamp<qsizetype>(source(n), 0, n - 1);
    return qsizetype(QRandomGenerator::global()->bounded(quint64(n)));
}

namespace {

QSet<QString> cleaned(const QSet<QString> &suffixes)
{
    QSet<QString> out;
    for (const QString &s : suffixes)
        out.insert(suffix(s));
    return out;
}
} // namespace

const QStringList &scriptSuffixes()
{
    static const QStringList list{QStringLiteral("DJ版"),    QStringLiteral("DJ舞曲"),   QStringLiteral("dj金曲"),
                                  QStringLiteral("广场舞金曲"), QStringLiteral("DJ广场舞"), QStringLiteral("广场舞版"),
                                  QStringLiteral("车载DJ"),  QStringLiteral("伤感版"),   QStringLiteral("深情版")};
    return list;
}

const QSet<QString> &renamableStates()
{
    return FanqieUploadJob::namingEligibleStates();
}

const QSet<QString> &restorableStates()
{
    static const QSet<QString> set{QStringLiteral("待上传"), QStringLiteral("待核对"), QStringLiteral("资料不全"),
                                   QStringLiteral("预检通过")};
    return set;
}

// Passing an empty source brings back the global generator, because draw() tests the source before
// calling it.
void setRandomSource(RandomSource source)
{
    randomSource() = std::move(source);
}

QString suffix(const QString &text)
{
    QString out = text;
    out.remove(u'（').remove(u'）').remove(u'(').remove(u')');
    return out.trimmed();
}

// Returns nullopt once the exclusions use up the pool. Pool entries are not deduplicated here, so
// a repeated one is drawn more often.
std::optional<QString> randomSuffix(const QSet<QString> &excluding, const QStringList &pool)
{
    const QSet<QString> excluded = cleaned(excluding);
    QStringList candidates;
    for (const QString &entry : pool) {
        const QString s = suffix(entry);
        if (!s.isEmpty() && s != noSuffix && !excluded.contains(s))
            candidates << s;
    }
    if (candidates.isEmpty())
        return std::nullopt;
    return candidates.at(draw(candidates.size()));
}

// Version 0 is the plain title: its suffix is an empty string, which differs from nullopt, meaning
// nothing is left to use. Other versions draw from the pool or take second, if it is not yet used.
std::optional<QString> nextSuffix(bool random, const QString &first, const QString &second, qint64 version,
                                  const QSet<QString> &used, const QStringList &pool)
{
    Q_UNUSED(first);
    if (version == 0)
        return used.contains(QString()) ? std::nullopt : std::optional<QString>(QString());
    if (random)
        return randomSuffix(used, pool);
    const QString s = suffix(second);
    if (s.isEmpty() || cleaned(used).contains(s))
        return std::nullopt;
    return s;
}

bool pair(const QString &first, const QString &second)
{
    Q_UNUSED(first);
    return !suffix(second).isEmpty();
}

QString title(const QString &base, const QString &suffixText)
{
    const QString trimmed = base.trimmed();
    const QString s = suffix(suffixText);
    return s.isEmpty() ? trimmed : trimmed + u'（' + s + u'）';
}

QMap<QString, QString> uploadNames(const QString &base, const QString &audioExtension, const QString &coverName)
{
    static const QRegularExpression halfWidthGroup(QStringLiteral("\\([^)]*\\)"));
    static const QRegularExpression notLetterOrDigit(QStringLiteral("[^\\p{L}\\p{N}]"));
    QString name = base;
    // Bracketed groups must go before the punctuation, or their text would stay behind.
    // "夜色(Live)（DJ版）" becomes "夜色DJ版": full-width brackets lose only the brackets.
    name.remove(halfWidthGroup);
    name.remove(notLetterOrDigit);
    if (name.isEmpty())
        name = QStringLiteral("歌曲");
    // Audio and lyrics keep one stem, cut for the longer of their extensions.
    name = fileNames::fittedStem(name, 1 + std::max<qsizetype>(audioExtension.toUtf8().size(), 3));
    return {{QStringLiteral("audio"), name + u'.' + audioExtension},
            {QStringLiteral("lyric"), name + QStringLiteral(".txt")},
            {QStringLiteral("cover"), coverName}};
}

// A CRLF yields an empty piece between its two characters, which is dropped. Order is kept and the
// first of equal entries wins.
QStringList parsePool(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("[\\n\\r\\x{2028}\\x{2029}\\x{0B}\\x{0C}\\x{85}]"));
    QStringList out;
    for (const QString &piece : text.split(lineBreak)) {
        const QString s = suffix(piece);
        if (!s.isEmpty() && !out.contains(s))
            out << s;
    }
    return out;
}

} // namespace ReleaseNaming

// Leaves the job unchanged if its state is not renamable, it has an official work ID, or no suffix
// is free.
void FanqieUploadJob::applyRandomNaming(const QSet<QString> &excluding, const QStringList &pool)
{
    if (!ReleaseNaming::renamableStates().contains(state) || officialWorkID)
        return;
    QString chosen;
    if (version != 0) {
        const auto drawn = ReleaseNaming::randomSuffix(excluding, pool);
        if (!drawn)
            return;
        chosen = *drawn;
    } else if (excluding.contains(QString())) {
        return;
    }
    // The base title is saved once and every later title is built from it, so renaming "夜色（DJ版）"
    // with "伤感版" gives "夜色（伤感版）", not two suffixes.
    if (!baseTitle)
        baseTitle = title;
    namingSuffix = chosen;
    title = ReleaseNaming::title(*baseTitle, chosen);
}

// A blank second stops the change even for version 0, which otherwise gets the base title with an
// empty suffix.
void FanqieUploadJob::applyNaming(const QString &first, const QString &second)
{
    if (!ReleaseNaming::renamableStates().contains(state) || officialWorkID || !ReleaseNaming::pair(first, second))
        return;
    if (!baseTitle)
        baseTitle = title;
    namingSuffix = ReleaseNaming::suffix(version != 0 ? second : QString());
    title = ReleaseNaming::title(*baseTitle, *namingSuffix);
}

} // namespace hv
