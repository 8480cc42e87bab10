#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace hv {

// How the versions of one song are named on the creator site: version 0 keeps the song's title,
// later versions carry a suffix in full-width brackets.
namespace ReleaseNaming {

// The built-in pool of random suffixes.
const QStringList &scriptSuffixes();
inline const QString noSuffix = QStringLiteral("无后缀版");
inline const QString placeholderSecondSuffix = QStringLiteral("后缀2");
// States in which the naming operations rename a job, and those restoreFirstVersionNames resets.
const QSet<QString> &renamableStates();
const QSet<QString> &restorableStates();

// Draws an index below n (n > 0). Tests replace it to make draws repeatable; nullptr restores the
// uniform default.
using RandomSource = std::function<qsizetype(qsizetype n)>;
void setRandomSource(RandomSource source);
// An index below n (n > 0) from the random source.
qsizetype draw(qsizetype n);

// The suffix without any bracket of either width, trimmed.
QString suffix(const QString &text);
// A random cleaned pool entry that is neither empty, "无后缀版" nor excluded; none when nothing is left.
std::optional<QString> randomSuffix(const QSet<QString> &excluding, const QStringList &pool = scriptSuffixes());
std::optional<QString> nextSuffix(bool random, const QString &first, const QString &second, qint64 version,
                                  const QSet<QString> &used, const QStringList &pool = scriptSuffixes());
bool pair(const QString &first, const QString &second);
QString title(const QString &base, const QString &suffix);
// The file names the web form receives: keys "audio", "lyric" and "cover".
QMap<QString, QString> uploadNames(const QString &base, const QString &audioExtension, const QString &coverName);

// Splits a pool text at line breaks, cleans each entry and keeps the first of repeats.
QStringList parsePool(const QString &text);

} // namespace ReleaseNaming

} // namespace hv
