#include "base/ProgramModule.h"

#include <QCoreApplication>
#include <QLibrary>

namespace hv {

QFunctionPointer moduleFunction(const char *module, const char *function)
{
    // Installed: <prefix>/bin/halvora and <prefix>/lib/halvora; built: the tree's lib/halvora, one
    // folder above the tests and benchmarks.
    const QString here = QCoreApplication::applicationDirPath();
    QString failures;
    for (const QString &folder : {here + QStringLiteral("/../lib/halvora"), here + QStringLiteral("/lib/halvora")}) {
        QLibrary library(folder + u'/' + QLatin1String(module));
        if (library.load()) {
            if (const QFunctionPointer found = library.resolve(function))
                return found;
        }
        failures += u'\n' + library.errorString();
    }
    qWarning("the module %s could not be loaded:%s", module, qPrintable(failures));
    return nullptr;
}

} // namespace hv
