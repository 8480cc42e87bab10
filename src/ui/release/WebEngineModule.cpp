#include "ui/release/WebEngineModule.h"

#include <QCoreApplication>
#include <QLibrary>

namespace hv {

namespace {

using MakeView = ReleaseWebView *(*)(const QString &accountID);

MakeView moduleFactory()
{
    static const MakeView make = [] () -> MakeView {
        // Installed: <prefix>/bin/halvora and <prefix>/lib/halvora; built: the tree's lib/halvora, one
        // folder above the tests and benchmarks.
        const QString here = QCoreApplication::applicationDirPath();
        QString failures;
        for (const QString &folder : {here + QStringLiteral("/../lib/halvora"), here + QStringLiteral("/lib/halvora")}) {
            QLibrary module(folder + QStringLiteral("/halvora-webengine"));
            if (module.load()) {
                if (auto make = reinterpret_cast<MakeView>(module.resolve("hvMakeReleaseWebEngineView")))
                    return make;
            }
            failures += u'\n' + module.errorString();
        }
        qWarning("the web engine module could not be loaded; release web views show nothing:%s", qPrintable(failures));
        return nullptr;
    }();
    return make;
}

} // namespace

std::shared_ptr<ReleaseWebView> makeReleaseWebEngineView(const QString &accountID)
{
    if (const MakeView make = moduleFactory())
        return std::shared_ptr<ReleaseWebView>(make(accountID));
    return makeDetachedWebView(accountID);
}

} // namespace hv
