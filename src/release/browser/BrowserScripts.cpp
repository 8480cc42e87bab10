#include "release/browser/BrowserScripts.h"

#include <QFile>
#include <QHash>

// The scripts live in a static library; its resources must be pulled in by hand.
static void initBrowserResources() { Q_INIT_RESOURCE(browser); }

namespace hv {

QString browserScript(const QString &name)
{
    static QHash<QString, QString> cache;
    if (const auto it = cache.constFind(name); it != cache.cend())
        return *it;
    initBrowserResources();
    QFile file(QStringLiteral(":/release/browser/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing page script %s", qPrintable(name));
    QString text = QString::fromUtf8(file.readAll());
    while (text.endsWith(u'\n'))
        text.chop(1);
    cache.insert(name, text);
    return text;
}

} // namespace hv
