#include "app/AppModel.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "base/TaskGroup.h"
#include "generation/LyricFolder.h"
#include "generation/RecordStatus.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QStringDecoder>
#include <QUuid>
#include <cerrno>

namespace hv {

namespace {

// The whole file as UTF-8; throws with a readable reason when it cannot be opened or decoded.
QString readLyricFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PelloAppError(QStringLiteral("无法读取文件“%1”：%2").arg(QFileInfo(path).fileName(), file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw PelloAppError(QStringLiteral("无法读取文件“%1”：%2").arg(QFileInfo(path).fileName(), file.errorString()));
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    if (decoder.hasError())
        throw PelloAppError(QStringLiteral("无法以 UTF-8 编码读取文件“%1”").arg(QFileInfo(path).fileName()));
    return text;
}

QString makeFolderError(const QString &folder)
{
    errno = 0;
    if (QDir().mkpath(folder))
        return {};
    const int code = errno;
    if (QFileInfo(folder).exists() && !QFileInfo(folder).isDir())
        return QStringLiteral("“%1”已存在且不是文件夹").arg(folder);
    return code ? qt_error_string(code) : QStringLiteral("无法创建文件夹“%1”").arg(folder);
}

} // namespace

QCoro::Task<> AppModel::runBatch()
{
    QPointer self(this);

    qint64 balance = 0;
    try {
        balance = co_await fetchBalance();
    } catch (...) {
        if (!self)
            co_return;
        presentAlert(QStringLiteral("澜禾API连接或密钥验证失败：") + errorText(std::current_exception()));
        setIsRunning(false);
        co_return;
    }
    if (!self)
        co_return;
    setBalanceText(QStringLiteral("可用积分：") + QString::number(balance));

    const qsizetype limit = LyricFolder::limitFor(m_countOption, m_songs.size());
    const QString output = m_outputFolder;
    if (const QString error = makeFolderError(output); !error.isEmpty()) {
        presentAlert(QStringLiteral("无法创建成品目录：") + error);
        setIsRunning(false);
        co_return;
    }

    const QString limitText = QString::number(limit);
    qint64 submitted = 0, succeeded = 0, failedSubmissions = 0, failedMonitors = 0;
    TaskGroup<bool> monitors(false);
    const auto collect = [&](bool saved) { ++(saved ? succeeded : failedMonitors); };

    for (qsizetype i = 0; i < limit; ++i) {
        if (m_stopRequested)
            break;
        if (i >= m_songs.size()) // the list cannot shrink during a run; stop rather than read past it
            break;
        const qint64 startedMs = clock().monotonicMs();
        const SongItem item = m_songs.at(i);
        const QString title = item.title();
        const QString requestID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QString position = QString::number(i + 1);

        addGenerationRecord(requestID, title, RecordStatus::submitting);
        updateSong(item.id, [](SongItem &s) { s.status = RecordStatus::submitting; });
        setSummary(QStringLiteral("提交 ") + position + u'/' + limitText + QStringLiteral("：《") + title + u'》');

        std::optional<QString> failure;
        QString jobID;
        try {
            const QString text = readLyricFile(item.url);
            if (text.trimmed().isEmpty())
                throw PelloAppError(QStringLiteral("歌词文件为空"));
            updateRecord(requestID, [&](GenerationRecord &r) {
                r.lyrics = text;
                r.processingStartedAt = clock().now();
                r.dailyStyle = m_style;
            });
            saveGenerationRecords();
            // Named, not temporaries: g++ 12 mishandles temporaries with destructors inside co_await.
            const OptionalString noTags;
            const std::optional<DailyMusicPlan> noPlan;
            jobID = co_await generate(title, text, requestID, noTags, noPlan);
        } catch (...) {
            failure = errorText(std::current_exception());
        }
        if (!self)
            co_return;

        if (!failure) {
            updateSong(item.id, [&](SongItem &s) {
                s.taskId = jobID;
                s.status = QStringLiteral("已提交，后台生成中");
            });
            updateRecord(requestID, [&](GenerationRecord &r) {
                r.status = RecordStatus::generating;
                r.error.reset();
                r.apiJobId = jobID;
            });
            saveGenerationRecords();
            ++submitted;
            appendLog(QStringLiteral("📤 ") + position + u'/' + limitText + u'《' + title
                      + QStringLiteral("》已提交到澜禾API，任务：") + jobID);
            monitors.add(monitorAndDownload(i, requestID, jobID, output));
            if (monitors.outstanding() >= 200) {
                const std::optional<bool> saved = co_await monitors.next();
                if (!self)
                    co_return;
                if (saved)
                    collect(*saved);
            }
        } else {
            updateSong(item.id, [&](SongItem &s) { s.status = QStringLiteral("提交失败：") + *failure; });
            updateRecord(requestID, [&](GenerationRecord &r) {
                r.workflow = true;
                r.dailyStyle = m_style;
                r.status = RecordStatus::awaitingAutoRetry;
                r.error = *failure;
            });
            saveGenerationRecords();
            startRecordPolling();
            ++failedSubmissions;
            appendLog(QStringLiteral("❌ 《") + title + QStringLiteral("》：") + *failure);
        }

        if (i + 1 < limit && !m_stopRequested) {
            const qint64 interval = std::max<qint64>(0, m_submitInterval);
            const qint64 waitMs = std::max<qint64>(0, interval * 1000 - (clock().monotonicMs() - startedMs));
            setSummary(QStringLiteral("已提交 ") + QString::number(submitted) + u'/' + limitText
                       + QStringLiteral("，按 ") + QString::number(interval) + QStringLiteral(" 秒间隔继续提交"));
            if (waitMs > 0) {
                co_await clock().sleep(std::chrono::milliseconds(waitMs));
                if (!self)
                    co_return;
            }
        }
    }

    setSummary(QStringLiteral("已提交 ") + QString::number(submitted) + QStringLiteral(" 首，后台并行生成和下载中…"));
    while (monitors.outstanding() > 0) {
        const std::optional<bool> saved = co_await monitors.next();
        if (!self)
            co_return;
        if (!saved)
            break;
        collect(*saved);
        setSummary(QStringLiteral("已提交 ") + QString::number(submitted) + QStringLiteral(" 首；已完成 ")
                   + QString::number(succeeded) + QStringLiteral("，失败 ")
                   + QString::number(failedSubmissions + failedMonitors));
    }

    setIsRunning(false);
    const QString result = (m_stopRequested ? QStringLiteral("已停止") : QStringLiteral("批量完成"))
                           + QStringLiteral("：成功 ") + QString::number(succeeded) + QStringLiteral("，失败 ")
                           + QString::number(failedSubmissions + failedMonitors);
    setSummary(result);
    appendLog(result + QStringLiteral("。成品目录：") + displayPath(m_outputFolder));
}

} // namespace hv
