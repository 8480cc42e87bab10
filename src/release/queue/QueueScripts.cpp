/*
 * Supplies the text of the scripts run in the site's pages and reads the answer of the works list.
 * A script is loaded from the resources on first use and then kept for the life of the process.
 * The parsed rows carry raw page text, so code that copies a row's state into a job has to check
 * the word first.
 */
#include "release/queue/QueueScripts.h"
#include "base/Json.h"

#include <QFile>
#include <QHash>
#include <QSet>

// Stands outside the namespace because Q_INIT_RESOURCE declares a function that must be found at
// global scope.
static void initQueueScripts() { Q_INIT_RESOURCE(queue_scripts); }

namespace hv::queuescripts {

const QString &script(const QString &name)
{
    static QHash<QString, QString> loaded;
    if (const auto found = loaded.constFind(name); found != loaded.constEnd())
        return *found;
    initQueueScripts();
    QFile file(QStringLiteral(":/release/queue/") + name + QStringLiteral(".js"));
    // A missing script ends the program, so callers never get an empty expression to run.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("page script resource missing: %s", qPrintable(name));
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // Only the leading run of comment lines goes; a // line further down stays. The trim then
    // removes a blank line left between header and expression.
    while (!lines.isEmpty() && lines.first().startsWith(QStringLiteral("//")))
        lines.removeFirst();
    return *loaded.insert(name, lines.join(u'\n').trimmed());
}

QList<WorksRow> worksRows(const std::optional<QJsonValue> &value)
{
    QList<WorksRow> out;
    for (const QJsonValue &entry : json::textObjects(value)) {
        const QJsonObject o = entry.toObject();
        // A row without a title is kept with an empty one, since matching by work ID does not need
        // it.
        if (o.contains(QStringLiteral("id")) && o.contains(QStringLiteral("state")))
            out.append({o.value(QStringLiteral("id")).toString(), o.value(QStringLiteral("state")).toString(),
                        o.value(QStringLiteral("title")).toString()});
    }
    return out;
}

bool isSiteState(const QString &state)
{
    static const QSet<QString> siteStates{QStringLiteral("待授权"), QStringLiteral("审核中"), QStringLiteral("已上架"),
                                          QStringLiteral("未通过"), QStringLiteral("已下架")};
    return siteStates.contains(state);
}

} // namespace hv::queuescripts
