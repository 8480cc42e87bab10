#include "base/AppIdentity.h"
#include "app/AppModel.h"
#include "base/Clock.h"
#include "base/Json.h"
#include "generation/RecordStatus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace hv {

QString AppModel::recordsFileURL(bool legacy)
{
    const QString support = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(support).filePath((legacy ? identity::legacyProductFolder : identity::productFolder)
                                  + QStringLiteral("/生成记录.json"));
}

void AppModel::loadGenerationRecords()
{
    const QString current = recordsFileURL(false);
    const bool fromLegacy = !QFileInfo::exists(current);
    const QString source = fromLegacy ? recordsFileURL(true) : current;

    // The list stays empty when the file cannot be read or decoded; the current file is kept aside
    // first, so the next save cannot destroy the history.
    auto unreadable = [&] {
        setGenerationRecords({});
        if (fromLegacy)
            return;
        const QString backup = json::keepUnreadableAside(current);
        appendLog(backup.isEmpty() ? QStringLiteral("⚠️ 生成记录无法读取，且未能另存副本：") + current
                                   : QStringLiteral("⚠️ 生成记录无法读取，原文件已另存为：") + backup);
    };
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        if (QFileInfo::exists(source))
            unreadable();
        else
            setGenerationRecords({});
        return;
    }
    try {
        setGenerationRecords(decodeGenerationRecords(file.readAll()));
    } catch (const std::exception &) {
        unreadable();
        return;
    }
    if (fromLegacy) {
        saveGenerationRecords();
        flushGenerationRecords(); // from now on the current file is read
    }
}

void AppModel::saveGenerationRecords() { m_records.saveSoon(); }

void AppModel::flushGenerationRecords()
{
    if (const QString failure = m_records.flush(); !failure.isEmpty())
        appendLog(QStringLiteral("⚠️ 生成记录保存失败：") + failure);
}

void AppModel::addGenerationRecord(const QString &id, const QString &title, const QString &status)
{
    GenerationRecord record;
    record.id = id;
    record.title = title;
    record.status = status;
    record.startedAt = clock().now();
    m_records.prepend(record);
    saveGenerationRecords();
}

bool AppModel::updateRecord(const QString &id, const std::function<void(GenerationRecord &)> &change)
{
    return m_records.update(id, change);
}

static qint64 countIn(const GenerationRecordList &records, const QStringList &statuses)
{
    return std::count_if(records.begin(), records.end(),
                         [&](const GenerationRecord &r) { return statuses.contains(r.status); });
}

qint64 AppModel::executingTaskCount() const { return countIn(generationRecords(), RecordStatus::executing()); }
qint64 AppModel::attentionTaskCount() const { return countIn(generationRecords(), RecordStatus::attention()); }

} // namespace hv
