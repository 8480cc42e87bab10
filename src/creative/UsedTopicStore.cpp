/*
 * Turns the history file into a string map and back, as one flat JSON object. read() is static and
 * returns its result by value, apart from the store's own entries; snapshot() hands StoreBase a
 * function that yields the bytes to write.
 */
#include "creative/UsedTopicStore.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace hv {

UsedTopicStore::Read UsedTopicStore::read(const QString &path)
{
    Read read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that exists but cannot be opened is Damaged, not Missing, so it is not taken for
        // a first start.
        if (QFileInfo::exists(path))
            read.outcome = Read::Outcome::Damaged;
        return read;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // An empty file fails to parse and a top-level array is no object: both end here without
    // entries.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        read.outcome = Read::Outcome::Damaged;
        return read;
    }
    read.outcome = Read::Outcome::Read;
    const QJsonObject o = doc.object();
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (it.value().isString())
            read.entries.insert(it.key(), it.value().toString());
        else
            read.outcome = Read::Outcome::Damaged; // the other entries still count
    }
    return read;
}

StoreBase::Snapshot UsedTopicStore::snapshot()
{
    // Encoded on a worker: it holds its own copy of the entries.
    return [entries = m_entries] {
        QJsonObject o;
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            o.insert(it.key(), it.value());
        return QJsonDocument(o).toJson(QJsonDocument::Compact);
    };
}

} // namespace hv
