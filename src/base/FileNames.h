#pragma once

#include <QString>

namespace hv::fileNames {

// The longest name one folder entry may have on the file systems this program writes to.
inline constexpr qsizetype maxComponentBytes = 255;

// The stem as it goes into one path component followed by reservedBytes more (a "." and an
// extension, say). A stem that would not fit is cut between characters and marked with "-" and the
// first 8 hex digits of the SHA-256 of its whole text: one stem always gives one name, and two long
// stems that begin alike stay apart.
QString fittedStem(const QString &stem, qsizetype reservedBytes = 0);

} // namespace hv::fileNames
