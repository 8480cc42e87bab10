#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

class QObject;

namespace hv::test {

class StandinServer;

// The demo programs' state between runs: one JSON object in a file (0600) inside a folder (0700),
// replaced atomically. Tests keep their stand-ins in memory and never use it.
std::optional<QJsonObject> readDemoState(const QString &path);
bool writeDemoState(const QString &path, const QJsonObject &state);

// Restores a stand-in from path (when the file holds an object) and writes its state again after
// every request it has answered.
void keepDemoState(StandinServer &server, const QString &path, const std::function<QJsonObject()> &save,
                   const std::function<void(const QJsonObject &)> &restore);

// The value following flag among the program's arguments, empty when absent.
QString argumentAfter(const QString &flag);

} // namespace hv::test
