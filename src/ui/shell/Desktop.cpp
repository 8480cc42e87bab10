/*
 * Passes URLs, files and folders to the desktop. Plain opens go through one replaceable opener,
 * while the reveal calls first ask the file manager over the session bus without blocking. When
 * that call fails, the folder goes through the same opener, so an installed opener sees the
 * fallbacks as well.
 */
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
    // A function-local static is built on first use, so the opener is ready whatever the order in
    // which other statics are initialised.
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
    // An empty std::function tests false; calling it would throw std::bad_function_call.
    if (installed())
        installed()(url);
    else
        QDesktopServices::openUrl(url);
}

void openFolder(const QString &path)
{
    open(QUrl::fromLocalFile(path));
}

namespace {
// One FileManager1 call with one location; `done` gets whether the file manager answered without error.
void callFileManager(const QString &method, const QString &path, std::function<void(bool)> done)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Without a bus, done runs before this function returns; otherwise it runs later, from the
        // event loop.
        done(false);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), method);
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // After 5000 ms without an answer the call finishes with an error, which leads callers to
    // their fallback.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [done](QDBusPendingCallWatcher *w) {
        done(!QDBusPendingReply<>(*w).isError());
        // The watcher has no parent and is still emitting its signal here, so it is deleted once
        // control is back in the event loop.
        w->deleteLater();
    });
}
} // namespace

void revealFile(const QString &path)
{
    // The file manager is another process with its own working directory, so a relative path has
    // to be resolved here.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString folder = QFileInfo(absolute).absolutePath();
    callFileManager(QStringLiteral("ShowItems"), absolute, [folder](bool shown) {
        if (!shown)
            openFolder(folder);
    });
}

void showFolder(const QString &path, std::function<void(bool shown)> done)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    callFileManager(QStringLiteral("ShowFolders"), absolute, [absolute, done](bool shown) {
        if (!shown)
            openFolder(absolute);
        // An empty done is allowed. It gets false even though the folder has just been handed to
        // the opener.
        if (done)
            done(shown);
    });
}

} // namespace hv::Desktop
