#pragma once

#include "base/Errors.h"

#include <QString>
#include <optional>

namespace hv {

// An audio download that gave up: its time or its attempts are used up.
class DownloadAttemptsExhausted : public HvError
{
public:
    explicit DownloadAttemptsExhausted(QString detail) : HvError(std::move(detail)) {}
    const QString &detail() const { return message(); }
};

namespace ResultDownload {
inline const QByteArray userAgent = QByteArrayLiteral("HalvoraMusic/1.5.0");
inline constexpr qint64 deadlineSeconds = 300;
inline constexpr int maxAttempts = 3;
inline constexpr qint64 pauseSeconds = 5;
inline constexpr qint64 attemptSeconds = 90;
inline constexpr qint64 waitSeconds = 180;
inline constexpr qint64 smallestAudioBytes = 1024;
inline constexpr double shortestAudioSeconds = 10.0;
// Generous: a four-minute song at the highest bit rate stays far below it.
inline constexpr qint64 largestAudioBytes = 200LL * 1024 * 1024;
inline constexpr qint64 largestCoverBytes = 10LL * 1024 * 1024;
inline constexpr int coverTimeoutSeconds = 60;

// An address that parses and whose scheme, exactly as written, is "http" or "https".
bool isWebAddress(const QString &text);
// The extension of the last segment of an address, used only when it is a short alphanumeric suffix.
QString extensionFromAddress(const QString &encodedPath);
// Playing time in seconds read by content (not by name); nullopt when it cannot be read. Throws
// when the tags module is missing (a broken install), which no download can mend.
std::optional<double> audioSeconds(const QString &path);
// Whether path, with every link resolved, lies strictly inside base (also resolved).
bool liesInside(const QString &path, const QString &base);
} // namespace ResultDownload

} // namespace hv
