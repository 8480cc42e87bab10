#include "base/AppIdentity.h"
#include "app/AppModel.h"
#include "base/Clock.h"
#include "base/Json.h"
#include "generation/InterruptedSubmission.h"
#include "generation/RecordStatus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace hv {

QString AppModel::recordsFileURL(bool legacy)
{
    const QString support = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(support).filePath((legacy ? identity::legacyProductFolder : identity::productFolder)
                                  + QStringLiteral("/生成记录.json"));
}

// What reading the records file gave; made on any thread, applied on the GUI thread.
struct RecordsRead
{
    enum class Outcome { Missing, Read, Unreadable } outcome = Outcome::Missing;
    bool fromLegacy = false;
    GenerationRecordList records;
    qsizetype interrupted = 0; // submissions an earlier run left unfinished, handed to the sync
};

namespace {

RecordsRead readRecordsFile(const QString &current, const QString &legacy)
{
    RecordsRead read;
    read.fromLegacy = !QFileInfo::exists(current);
    const QString source = read.fromLegacy ? legacy : current;
    QByteArray bytes;
    {
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly)) {
            read.outcome = QFileInfo::exists(source) ? RecordsRead::Outcome::Unreadable : RecordsRead::Outcome::Missing;
            return read;
        }
        bytes = file.readAll();
    }
    try {
        read.records = decodeGenerationRecords(std::move(bytes));
        read.outcome = RecordsRead::Outcome::Read;
    } catch (const std::exception &) {
        read.outcome = RecordsRead::Outcome::Unreadable;
    }
    return read;
}

// Only what the file holds: no submission of this run is under way for those records.
void takeUpInterruptedSubmissions(RecordsRead &read, const QDateTime &now)
{
    for (GenerationRecord &r : read.records)
        if (InterruptedSubmission::takeUp(r, now))
            ++read.interrupted;
}

} // namespace

void AppModel::loadGenerationRecords()
{
    auto read = std::make_shared<RecordsRead>(readRecordsFile(recordsFileURL(false), recordsFileURL(true)));
    takeUpInterruptedSubmissions(*read, clock().now());
    applyRecordsRead(read);
}

QCoro::Task<> AppModel::loadGenerationRecordsInBackground()
{
    m_records.holdSaves(true);
    setRecordsLoading(true);
    QPointer self(this);
    const QString current = recordsFileURL(false);
    const QString legacy = recordsFileURL(true);
    // Named: g++ 12 mishandles temporaries with destructors inside co_await.
    QFuture<std::shared_ptr<RecordsRead>> reading = QtConcurrent::run(
        [current, legacy] { return std::make_shared<RecordsRead>(readRecordsFile(current, legacy)); });
    std::shared_ptr<RecordsRead> read = co_await reading;
    if (!self)
        co_return;
    takeUpInterruptedSubmissions(*read, clock().now());
    // Records made while the file was read (a submission at once) stay in front of the stored ones.
    for (qsizetype i = m_records.size() - 1; i >= 0; --i) {
        const GenerationRecord &early = m_records.at(i);
        const auto stored = std::find_if(read->records.cbegin(), read->records.cend(),
                                         [&](const GenerationRecord &r) { return r.id == early.id; });
        if (stored == read->records.cend())
            read->records.prepend(early);
    }
    applyRecordsRead(read);
    m_records.holdSaves(false);
    setRecordsLoading(false);
    finishRecordsLoad();
}

void AppModel::applyRecordsRead(const std::shared_ptr<RecordsRead> &read)
{
    const QString current = recordsFileURL(false);
    switch (read->outcome) {
    case RecordsRead::Outcome::Missing:
        setGenerationRecords(read->records);
        return;
    case RecordsRead::Outcome::Unreadable: {
        // The list stays empty when the file cannot be read or decoded; the current file is kept aside
        // first, so the next save cannot destroy the history.
        setGenerationRecords(read->records);
        if (read->fromLegacy)
            return;
        const QString backup = json::keepUnreadableAside(current);
        const QString message = backup.isEmpty() ? QStringLiteral("生成记录无法读取，且未能另存副本：") + current
                                                 : QStringLiteral("生成记录无法读取，原文件已另存为：") + backup;
        appendLog(QStringLiteral("⚠️ ") + message);
        // The run log is on no page: the user is told once why the history is empty. Queued, so the
        // windows made right after the model hear it.
        QTimer::singleShot(0, this, [this, message] { presentAlert(message); });
        return;
    }
    case RecordsRead::Outcome::Read:
        setGenerationRecords(std::move(read->records));
        if (read->interrupted > 0) {
            saveGenerationRecords();
            appendLog(QStringLiteral("⚠️ %1 首歌曲提交时程序被中断，已交给记录同步按原请求号处理")
                          .arg(read->interrupted));
        }
        if (read->fromLegacy) {
            saveGenerationRecords();
            flushGenerationRecords(); // from now on the current file is read
        }
        return;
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
