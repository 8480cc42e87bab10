#pragma once

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

namespace hv::test {

// Hands QtWebEngine the host rules the Chromium wrapper uses, so the test hosts reach the stand-ins
// on this machine. The rules hold blanks, so they go quoted in QTWEBENGINE_CHROMIUM_FLAGS, exactly as
// ./scripts/run writes them. Call before the application object is made.
inline void handWebEngineTheHostRules()
{
    QFile rules(QStringLiteral(HV_TEST_SOURCE_DIR "/../scripts/host-resolver-rules.txt"));
    if (!rules.open(QIODevice::ReadOnly))
        qFatal("no host rules");
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            (flags.isEmpty() ? QByteArray() : flags + ' ') + "--host-resolver-rules=\"" + rules.readAll().trimmed() + '"');
}

} // namespace hv::test
