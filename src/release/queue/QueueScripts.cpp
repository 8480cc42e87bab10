#include "release/queue/QueueScripts.h"

#include <QFile>
#include <QHash>

static void initQueueScripts() { Q_INIT_RESOURCE(queue_scripts); }

namespace hv::queuescripts {

const QString &script(const QString &name)
{
    static QHash<QString, QString> loaded;
    if (const auto found = loaded.constFind(name); found != loaded.constEnd())
        return *found;
    initQueueScripts();
    QFile file(QStringLiteral(":/release/queue/") + name + QStringLiteral(".js"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("page script resource missing: %s", qPrintable(name));
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    while (!lines.isEmpty() && lines.first().startsWith(QStringLiteral("//")))
        lines.removeFirst();
    return *loaded.insert(name, lines.join(u'\n').trimmed());
}

} // namespace hv::queuescripts
