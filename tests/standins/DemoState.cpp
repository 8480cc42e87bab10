#include "DemoState.h"
#include "StandinServer.h"
#include "base/Json.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTimer>

namespace hv::test {

std::optional<QJsonObject> readDemoState(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // An empty or malformed file gives a document without an object, so it counts as no state,
    // like a missing file.
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject())
        return std::nullopt;
    return doc.object();
}

bool writeDemoState(const QString &path, const QJsonObject &state)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return json::writeAtomically(path, QJsonDocument(state).toJson(QJsonDocument::Compact), true).isEmpty();
}

void keepDemoState(StandinServer &server, const QString &path, const std::function<QJsonObject()> &save,
                   const std::function<void(const QJsonObject &)> &restore)
{
    if (const std::optional<QJsonObject> stored = readDemoState(path))
        restore(*stored);
    // Deferred: the state is read after the request's answer changed it.
    QObject::connect(&server, &StandinServer::requestReceived, &server, [&server, path, save](const StandinRequest &) {
        // A zero timer fires once control is back in the event loop. path and save are captured by
        // value because they must outlast keepDemoState().
        QTimer::singleShot(0, &server, [path, save] { writeDemoState(path, save()); });
    });
}

QString argumentAfter(const QString &flag)
{
    const QStringList args = QCoreApplication::arguments();
    const qsizetype at = args.indexOf(flag);
    // Also covers a flag that is the last argument.
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

} // namespace hv::test
