#pragma once

#include <QString>

// Names the program is known by on this machine: settings file, data folders, keychain items.
namespace hv::identity {
inline const QString organization = QStringLiteral("Halvora");
inline const QString application = QStringLiteral("HalvoraMusic");
inline const QString bundleIdentifier = QStringLiteral("app.halvora.music");
inline const QString productFolder = QStringLiteral("澜禾音乐");
inline const QString legacyProductFolder = QStringLiteral("澜禾音乐佩洛生成器");
inline const QString userAgent = QStringLiteral("HalvoraMusic/1.5.0");
} // namespace hv::identity
