/*
 * Reads string dictionaries from the settings, passing over bad entries without losing the
 * original value. loadStringMap reads first and hands the count of bad entries to
 * keepSkippedEntriesAside, which copies the raw value to a backup key and then reports it. The
 * copy has to be made before the caller saves its reduced map under the same key.
 */
#include "daily/StoredValues.h"
#include "base/Clock.h"

namespace hv {

QString keepStoredValueAside(Settings &settings, const QString &key)
{
    if (!settings.contains(key))
        return {};
    // The same value kept aside at an earlier start is not kept again.
    const QVariant value = settings.value(key);
    const QString prefix = key + QStringLiteral(".unreadable-");
    for (const QString &earlier : settings.allKeys())
        if (earlier.startsWith(prefix) && settings.value(earlier) == value)
            return earlier;
    const QString stamp = clock().now().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = key + QStringLiteral(".unreadable-") + stamp;
    // The stamp has a resolution of one second, so a different value kept in the same second gets
    // "-2", then "-3", instead of replacing the earlier backup.
    for (int n = 2; settings.contains(target); ++n)
        target = key + QStringLiteral(".unreadable-") + stamp + u'-' + QString::number(n);
    settings.setValue(target, value);
    return target;
}

StringMap readStringMapLeniently(Settings &settings, const QString &key, qsizetype *badEntries)
{
    qsizetype bad = 0;
    StringMap out;
    if (settings.contains(key)) {
        const QVariant v = settings.value(key);
        if (v.typeId() != QMetaType::QVariantMap) {
            bad = 1;
        } else {
            const QVariantMap map = v.toMap();
            for (auto it = map.begin(); it != map.end(); ++it) {
                if (it.value().typeId() == QMetaType::QString)
                    out.insert(it.key(), it.value().toString());
                else
                    ++bad;
            }
        }
    }
    // The count is optional; a caller that passes null gets just the map.
    if (badEntries)
        *badEntries = bad;
    return out;
}

StringMap loadStringMap(Settings &settings, const QString &key, const std::function<void(const QString &)> &report)
{
    qsizetype bad = 0;
    const StringMap map = readStringMapLeniently(settings, key, &bad);
    keepSkippedEntriesAside(settings, key, bad, report);
    return map;
}

void keepSkippedEntriesAside(Settings &settings, const QString &key, qsizetype skipped,
                             const std::function<void(const QString &)> &report)
{
    // With nothing skipped, no backup is written and report is not called.
    if (skipped <= 0)
        return;
    const QString aside = keepStoredValueAside(settings, key);
    if (report)
        report(QStringLiteral("%1 有 %2 项无法读取，已跳过；原值已另存为 %3").arg(key).arg(skipped).arg(aside));
}

} // namespace hv
