#include "ui/shell/Desktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>

namespace hv::Desktop {

namespace {
Opener &installed()
{
    static Opener opener;
    return opener;
}
} // namespace

void setOpener(Opener opener)
{
    installed() = std::move(opener);
}

void open(const QUrl &url)
{
    if (installed())
        installed()(url);
    else
        QDesktopServices::openUrl(url);
}

void openFolder(const QString &path)
{
    open(QUrl::fromLocalFile(path));
}

void revealFile(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString folder = QFileInfo(absolute).absolutePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded)} << QString();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [folder](QDBusPendingCallWatcher *w) {
        if (QDBusPendingReply<>(*w).isError())
            openFolder(folder);
        w->deleteLater();
    });
}

} // namespace hv::Desktop
