/*
 * Sets up the release manager and guards the two files it keeps on disk, the jobs and the release
 * receipts. A job write made through this code waits until the stored jobs are loaded, then sets a
 * damaged jobs file aside before replacing it. Receipt writes are stricter: they are refused as
 * long as the receipts file found damaged stays unreadable. The remaining methods track accounts
 * that need a new login and answer questions about jobs without changing them.
 */
#include "release/model/FanqieUploadManager.h"
#include "base/Settings.h"
#include "base/AppIdentity.h"
#include "base/Json.h"
#include "daily/DailyTaskPolicy.h"
#include "generation/RecordStatus.h"
#include "release/model/ReleaseReceiptStore.h"

#include <QFileInfo>

#include <QDir>
#include <QStandardPaths>

namespace hv {

FanqieUploadManager::FanqieUploadManager(QObject *parent) : FanqieUploadManager(Factories{}, parent) {}

FanqieUploadManager::FanqieUploadManager(Factories factories, QObject *parent)
    : FanqieUploadManager(std::move(factories), JobsLoad::Now, parent)
{
}

FanqieUploadManager::FanqieUploadManager(Factories factories, JobsLoad load, QObject *parent)
    : QObject(parent), m_factories(std::move(factories))
{
    if (!m_factories.webView)
        m_factories.webView = makeDetachedWebView;
    m_stores.jobs.setPath(jobsURL());
    connect(&m_stores.jobs, &FanqieJobStore::changed, this, &FanqieUploadManager::jobsChanged);
    // A delayed write has no caller waiting for its result, so its failure is shown from here.
    connect(&m_stores.jobs, &FanqieJobStore::saveFailed, this, [this](const QString &reason) {
        const QString text = QStringLiteral("发行记录保存失败：") + reason;
        setMessage(text);
        log(text);
    });
    // A release setting the user changed and that could not be saved is said where they changed it.
    connect(&SettingsEvents::instance(), &SettingsEvents::saveFailed, this,
            [this](const QString &reason) { setMessage(QStringLiteral("设置保存失败：") + reason); });
    // The collection announces a new login status; the status page shows it.
    connect(this, &FanqieUploadManager::chromeConnectionInfoChanged, this, &FanqieUploadManager::renderChromeConnectionInfo);
    // Comes last because JobsLoad::Now loads the jobs inside this call, and the store needs its
    // path and its listeners by then.
    startUp(load);
}

FanqieUploadManager::~FanqieUploadManager() = default;

QString FanqieUploadManager::jobsURL()
{
    const QString support = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(support).filePath(identity::productFolder + QStringLiteral("/fanqie-upload-jobs.json"));
}

QString FanqieUploadManager::receiptsURL()
{
    const QString support = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(support).filePath(identity::productFolder + QStringLiteral("/release-receipts.json"));
}

void FanqieUploadManager::log(const QString &text)
{
    // The text is passed as an argument, not as the format, so a percent sign in a path or reason
    // prints as it is.
    qWarning("%s", qUtf8Printable(text));
    Q_EMIT logLine(text);
}

void FanqieUploadManager::keepDamagedJobsFileAside()
{
    if (!m_jobsFileDamaged)
        return;
    // Cleared before the message and log signals go out, so a slot that triggers another write
    // does not set the file aside twice.
    m_jobsFileDamaged = false;
    const QString aside = json::keepUnreadableAside(jobsURL());
    const QString text = QStringLiteral("发行任务文件无法读取，原文件已另存为 ") + aside;
    setMessage(text);
    log(text);
}

bool FanqieUploadManager::persist()
{
    // Before the stored jobs are in, a write would replace them with the empty list.
    if (jobsPending())
        return false;
    // Must come before the flush, which writes to the same path.
    keepDamagedJobsFileAside();
    if (const QString error = m_stores.jobs.flush(); !error.isEmpty()) {
        const QString text = QStringLiteral("发行记录保存失败：") + error;
        setMessage(text);
        log(text);
        return false;
    }
    return true;
}

void FanqieUploadManager::persistOrThrow()
{
    // Tests the flag directly instead of calling jobsPending(), which would also change the
    // message; here the exception carries the text.
    if (!m_jobsLoaded)
        throw UploadError(jobsLoadingText());
    keepDamagedJobsFileAside();
    if (const QString error = m_stores.jobs.flush(); !error.isEmpty())
        throw UploadError(QStringLiteral("发行记录保存失败：") + error);
}

void FanqieUploadManager::persistSoon()
{
    if (!m_jobsLoaded)
        return;
    // The store's delayed write does not set the damaged file aside, so the first write goes
    // through persist(). That clears the flag, and later calls take the delayed path.
    if (m_jobsFileDamaged)
        persist();
    else
        m_stores.jobs.saveSoon();
}

bool FanqieUploadManager::receiptsStillDamaged()
{
    if (!m_receiptsFileDamaged)
        return false;
    // Read again on each call while the flag is set, so mending or removing the file takes effect
    // without a restart.
    const ReleaseReceiptStore::Loaded now = ReleaseReceiptStore::read(receiptsURL());
    if (now.damaged)
        return true;
    m_receiptsFileDamaged = false;
    m_stores.receipts = now.receipts;
    return false;
}

QString FanqieUploadManager::damagedReceiptsText() const
{
    const QString kept = m_receiptsAside.isEmpty() ? QStringLiteral("未能备份")
                                                   : QStringLiteral("已备份到 ") + QDir::toNativeSeparators(m_receiptsAside);
    // Both values go into one arg() call, so a path that itself contains %2 is not substituted
    // again.
    return QStringLiteral("发行回执文件无法读取（%1）。请先在番茄官网核对作品记录，再删除或修复 %2 后重新发行")
        .arg(kept, QDir::toNativeSeparators(receiptsURL()));
}

bool FanqieUploadManager::receiptsRefuse()
{
    if (!receiptsStillDamaged())
        return false;
    setMessage(damagedReceiptsText());
    return true;
}

void FanqieUploadManager::saveReceipts(const QMap<QString, QString> &receipts)
{
    // Written over, the damaged file would lift the guard with a map that lacks what it held.
    if (receiptsStillDamaged())
        throw UploadError(damagedReceiptsText());
    ReleaseReceiptStore::save(receipts, receiptsURL());
    m_stores.receipts = receipts;
}

void FanqieUploadManager::confirmReceipts(const QStringList &jobIDs)
{
    // The jobs file is written from the list in memory, which is empty until the stored jobs are in.
    if (!m_jobsLoaded)
        throw UploadError(jobsLoadingText());
    if (receiptsStillDamaged())
        throw UploadError(damagedReceiptsText());
    // confirm() is handed the jobs path directly and bypasses persist(), so the damaged file has
    // to be set aside here too.
    keepDamagedJobsFileAside();
    QDir().mkpath(QFileInfo(jobsURL()).absolutePath());
    ReleaseReceiptStore::confirm(jobIDs, jobs(), m_stores.receipts, receiptsURL(), jobsURL());
}

void FanqieUploadManager::setChromeLoginRequired(const QString &accountID, bool required)
{
    // Repeated calls with the same value emit nothing; marking an already marked account returns
    // here.
    if (m_sessions.loginRequired.contains(accountID) == required)
        return;
    if (required)
        m_sessions.loginRequired.insert(accountID);
    else
        m_sessions.loginRequired.remove(accountID);
    Q_EMIT chromeLoginRequiredChanged(accountID);
}

FanqieUploadJobList FanqieUploadManager::visibleJobs() const
{
    FanqieUploadJobList out;
    // A job without an account is left out, even when the selected id is empty.
    for (const FanqieUploadJob &job : jobs())
        if (job.accountID && *job.accountID == selectedAccountID())
            out.append(job);
    return out;
}

bool FanqieUploadManager::artistRunComplete(const DailyMusicRun &run, const GenerationRecordList &records,
                                            bool autoUpload) const
{
    const QSet<QString> ids(run.requestIDs.cbegin(), run.requestIDs.cend());
    if (!DailyTaskPolicy::readyToUpload(ids, records))
        return false;
    if (!autoUpload)
        return true;
    // Without this, a run with no succeeded record would pass the loop and count as complete
    // before the jobs are known.
    if (!m_jobsLoaded)
        return false;
    for (const GenerationRecord &record : records) {
        if (!ids.contains(record.id) || record.status != RecordStatus::succeeded)
            continue;
        const QList<qsizetype> rows = m_stores.jobs.rowsOfRecord(record.id);
        // A version is its index in audioFiles: with two files, versions 0 and 1 each need a
        // released job. Two released jobs for version 0 do not make up for version 1, and the
        // account of the job does not matter.
        for (qint64 version = 0; version < record.audioFiles.size(); ++version) {
            const bool released = std::any_of(rows.cbegin(), rows.cend(), [&](qsizetype row) {
                const FanqieUploadJob &job = m_stores.jobs.at(row);
                return job.version == version && job.isReleased();
            });
            if (!released)
                return false;
        }
    }
    return true;
}

} // namespace hv
