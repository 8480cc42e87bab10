/*
 * Loads the page scripts from the Qt resources on first use and hands out references to the cached
 * texts.
 */
#include "release/upload/PageScripts.h"

#include <QFile>

// Q_INIT_RESOURCE must not be used inside a namespace, so this wrapper stays at global scope.
static void initUploadScripts() { Q_INIT_RESOURCE(upload_scripts); }

namespace hv::pagescripts {

static QString load(const QString &name)
{
    initUploadScripts();
    QFile file(QStringLiteral(":/release/upload/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("page script resource missing: %s", qPrintable(name));
    return QString::fromUtf8(file.readAll()).trimmed();
}

const QString &uploader()
{
    static const QString text = load(QStringLiteral("uploader.js"));
    return text;
}

const QString &artistBindingCheck()
{
    static const QString text = load(QStringLiteral("artist-binding-check.js"));
    return text;
}

} // namespace hv::pagescripts
