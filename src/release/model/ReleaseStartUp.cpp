// The release manager's start-up: accounts, receipts, profile and the repair of the stored jobs.
#include "base/AppIdentity.h"
#include "base/Clock.h"
#include "base/Detach.h"
#include "base/Json.h"
#include "base/Settings.h"
#include "release/model/FanqieUploadManager.h"
#include "release/model/ReleaseNaming.h"
#include "release/model/ReleaseReceiptStore.h"
#include "release/model/SongArtifactStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtConcurrent>
#include <qcoro/qcorofuture.h>

namespace hv {

namespace {

const QString inProgress = QStringLiteral("处理中");
const QString cutAtConfirmDetail = QStringLiteral("上次在番茄确认提交时中断：素材已提交，官网可能已有本曲作品（待授权）；"
                                                  "再次发行时先在官网核对，不会重新上传");

bool confirmedOfficially(const QString &state)
{
    return FanqieUploadJob::releasedStates().contains(state);
}

bool markedReleased(const FanqieUploadJob &job)
{
    return job.releaseMark == FanqieUploadJob::releasedMark;
}

// An undecodable account list would be replaced by the start-up save: keep its bytes in a file.
QString keepAccountsAside(const QByteArray &raw)
{
    const QString support = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return json::keepBytesAside(QDir(support).filePath(identity::productFolder + QStringLiteral("/fanqieAccounts.json")), raw);
}

QString removeBrackets(QString text)
{
    return text.remove(u'（').remove(u'）').remove(u'(').remove(u')');
}

} // namespace

FanqieAccountList FanqieUploadManager::readAccounts()
{
    Settings settings;
    const QString key = QStringLiteral("fanqieAccounts");
    const auto raw = settings.data(key);
    FanqieAccountList list;
    if (!raw && settings.contains(key)) {
        // Stored, but not as bytes or text (a list, a number): as undecodable as broken JSON.
        const QString aside = keepAccountsAside(settings.storedForm(key));
        log(QStringLiteral("发行账号设置无法读取（不是文本），原值已另存为 %1").arg(aside));
    }
    if (raw) {
        try {
            list = decodeFanqieAccounts(*raw);
        } catch (const json::DecodeError &e) {
            const QString aside = keepAccountsAside(*raw);
            log(QStringLiteral("发行账号设置无法读取（%1），原值已另存为 %2").arg(QString::fromUtf8(e.what()), aside));
        }
    }
    if (list.isEmpty())
        list = {FanqieAccount::make(1)};
    for (FanqieAccount &a : list) {
        if (!a.aiDefaultNoApplied.value_or(false)) {
            a.isAIWork = false;
            a.aiDefaultNoApplied = true;
        }
        if (a.suffixPool)
            a.suffixPool->removeIf([](const QString &s) { return removeBrackets(s).trimmed() == ReleaseNaming::noSuffix; });
    }
    return list;
}

FanqieUploadManager::StoredJobs FanqieUploadManager::readStoredJobs(const JobsRepairInput &input)
{
    StoredJobs out;
    const QString &path = input.path;
    const QFileInfo info(path);
    std::optional<QByteArray> data;
    if (info.exists() || info.isSymLink()) {
        QFile file(path);
        if (!info.isDir() && file.open(QIODevice::ReadOnly)) {
            data = file.readAll();
            if (file.error() != QFileDevice::NoError)
                data.reset();
        }
        if (!data)
            out.damaged = true; // unreadable: kept aside before the first write replaces it
    }
    const bool legacy = !data;
    if (legacy)
        data = Settings().data(QStringLiteral("fanqieUploadJobs"));
    if (!data)
        return out;
    try {
        // The bytes go as soon as they are parsed, before the list is built.
        FanqieUploadJobList stored = decodeFanqieUploadJobs(std::move(*data));
        data.reset();
        out.jobs = repairedJobs(stored, input);
        // A start that changes nothing writes nothing: the file already holds this list. Compared by
        // value, so no repair has to report what it did.
        out.needsWrite = legacy || *out.jobs != stored;
        // The write goes with the repairs; a failure is met again, and shown, by the write after.
        if (out.needsWrite && !out.damaged)
            out.written = FanqieJobStore::writeFile(path, *out.jobs).isEmpty();
    } catch (const json::DecodeError &e) {
        if (!out.damaged && (info.exists() || info.isSymLink())) {
            out.damaged = true;
            out.failure = QStringLiteral("发行任务文件无法解析（%1）：%2；写入前会先另存原文件").arg(QString::fromUtf8(e.what()), path);
        }
    }
    return out;
}

QString FanqieUploadManager::jobsLoadingText()
{
    return QStringLiteral("正在读取发行任务，请稍候…");
}

bool FanqieUploadManager::jobsPending()
{
    if (m_jobsLoaded)
        return false;
    setMessage(jobsLoadingText());
    return true;
}

void FanqieUploadManager::startUp(JobsLoad load)
{
    // Steps 2 to 5: accounts, their migrations and the selected account; no observer runs yet.
    const FanqieAccountList list = readAccounts();
    const QString stored = Settings().string(QStringLiteral("fanqieSelectedAccountID"), QString());
    QString selected = list.first().id;
    for (const FanqieAccount &a : list)
        if (a.id == stored) {
            selected = a.id;
            break;
        }
    setAccounts(list);
    setSelectedAccountID(selected);

    // Step 6, the current account's web view, is made by webView() on its first read.

    // Step 7: from here on the settings' observers run.
    observeSettings();

    // Step 8: receipts. A damaged file is copied aside and left in place, and said at once: until it
    // is mended or removed nothing submits (see receiptsRefuse()).
    const ReleaseReceiptStore::Loaded receipts = ReleaseReceiptStore::read(receiptsURL());
    m_stores.receipts = receipts.receipts;
    m_receiptsFileDamaged = receipts.damaged;
    if (receipts.damaged) {
        m_receiptsAside = json::copyAside(receiptsURL());
        setMessage(damagedReceiptsText());
        log(damagedReceiptsText());
    }

    // Steps 10 and 11. An unchanged list is not written again: the write rewrites the whole settings
    // file, long histories included, before the window can paint.
    loadProfile();
    if (Settings().data(QStringLiteral("fanqieAccounts")) != std::optional(encodeFanqieAccounts(accounts())))
        persistAccounts();

    // Steps 12 to 17 read and repair the stored jobs: files and the values taken here only.
    JobsRepairInput input{jobsURL(), selected, randomNaming(), m_stores.receipts, hv::clock().now()};
    if (load == JobsLoad::Now) {
        finishJobsLoad(readStoredJobs(input));
        return;
    }
    // Nothing may write the jobs file before the stored jobs are in: it would replace them.
    m_stores.jobs.holdSaves(true);
    const QString messageBefore = message();
    setMessage(jobsLoadingText());
    detach(loadJobsInBackground(std::move(input), messageBefore), "loadJobsInBackground");
}

QCoro::Task<> FanqieUploadManager::loadJobsInBackground(JobsRepairInput input, QString messageBefore)
{
    QPointer self(this);
    // Named: g++ 12 mishandles temporaries with destructors inside co_await.
    QFuture<std::shared_ptr<StoredJobs>> reading =
        QtConcurrent::run([input] { return std::make_shared<StoredJobs>(readStoredJobs(input)); });
    const std::shared_ptr<StoredJobs> stored = co_await reading;
    if (!self)
        co_return;
    m_stores.jobs.holdSaves(false);
    if (message() == jobsLoadingText())
        setMessage(messageBefore);
    finishJobsLoad(std::move(*stored));
}

void FanqieUploadManager::finishJobsLoad(StoredJobs stored)
{
    m_jobsLoaded = true;
    if (stored.damaged)
        m_jobsFileDamaged = true;
    if (!stored.failure.isEmpty())
        log(stored.failure);

    // Step 18, only when the list is not the file's already.
    if (stored.jobs) {
        m_stores.jobs.reset(std::move(*stored.jobs));
        if (stored.needsWrite && !stored.written)
            persist();
    } else if (m_jobsFileDamaged) {
        setMessage(QStringLiteral("发行任务文件无法读取，已保留原文件：") + jobsURL());
    }

    // Step 19.
    refreshAuthorizationState();
    Q_EMIT jobsLoadedChanged();
    for (const std::function<void()> &call : std::exchange(m_afterJobsLoad, {}))
        call();
}

void FanqieUploadManager::refreshAuthorizationState()
{
    QStringList ids;
    for (const FanqieUploadJob &job : jobs())
        if (job.accountID == selectedAccountID() && job.state == QStringLiteral("等待授权") && !job.isPaused()
            && !job.officialWorkID)
            ids << job.id;
    m_authorizationJobIDs = ids;
    setContractAuthorizationMode(authorizationModeOf(ids));
}

std::optional<QString> FanqieUploadManager::authorizationModeOf(const QStringList &jobIDs) const
{
    QSet<QString> modes;
    for (const QString &id : jobIDs)
        if (const FanqieUploadJob *job = m_stores.jobs.find(id); job && job->authorizationMode)
            modes.insert(*job->authorizationMode);
    return modes.size() == 1 ? std::optional<QString>(*modes.begin()) : std::nullopt;
}

FanqieUploadJobList FanqieUploadManager::repairedJobs(const FanqieUploadJobList &stored, const JobsRepairInput &input)
{
    const QString &S = input.selected;
    const auto accountOf = [&](const FanqieUploadJob &j) { return j.accountID.value_or(S); };
    // Pairs, not joined texts: no new string per job.
    using SongKey = std::pair<QString, QString>;
    const auto songKey = [](const QString &account, const QString &recordID) { return SongKey(account, recordID); };

    // Jobs of D by song and account (a missing account counting as S), for the naming repairs.
    QHash<SongKey, QList<qsizetype>> versionsOfSong;
    for (qsizetype i = 0; i < stored.size(); ++i)
        versionsOfSong[songKey(accountOf(stored[i]), stored[i].recordID)].append(i);

    // Step 13: batches interrupted in the middle of their upload.
    QSet<QString> interrupted;
    for (const FanqieUploadJob &j : stored) {
        if (!j.uploadBatchID || j.isPaused())
            continue;
        if (j.state == inProgress
            || (j.scheduledUpload.value_or(false)
                && (j.materialSubmissionStarted.value_or(false) || j.state == QStringLiteral("待网页提交"))))
            interrupted.insert(*j.uploadBatchID);
    }

    // Step 14: the job steps. Which songs are on disk is asked on the pool's threads first: one
    // file system call a job was most of this pass, and nothing here writes an audio file.
    const QList<bool> audioOnDisk = QtConcurrent::blockingMapped(
        stored, [](const FanqieUploadJob &j) { return QFileInfo(j.audioPath).isFile(); });
    FanqieUploadJobList jobs;
    jobs.reserve(stored.size());
    const QDateTime &now = input.now;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        FanqieUploadJob j = stored[i];
        if (!j.accountID)
            j.accountID = S;
        const bool ofInterruptedBatch = j.uploadBatchID && interrupted.contains(*j.uploadBatchID)
                                        && !markedReleased(j);
        if (ofInterruptedBatch && !confirmedOfficially(j.state))
            j.automaticUploadPaused = true;
        if (j.state == inProgress) {
            j.state = QStringLiteral("待核对");
            j.automaticUploadPaused = true;
            j.detail = QStringLiteral("上次上传中断；请核对番茄草稿或作品记录后再操作，避免重复上传");
        }
        // A batch the program left at the site's confirm step: its materials went out, no answer came
        // back, and the site may hold its works.
        if (j.state == QStringLiteral("待网页提交") && j.uploadBatchID && j.materialSubmissionStarted == true
            && !j.officialWorkID && !markedReleased(j) && !j.scheduledUpload.value_or(false)) {
            j.state = QStringLiteral("待核对");
            j.automaticUploadPaused = true;
            j.detail = cutAtConfirmDetail;
        }
        if (ofInterruptedBatch && j.scheduledUpload.value_or(false) && !confirmedOfficially(j.state)
            && !j.automaticRetryAfter)
            j.automaticRetryAfter = now;
        if (!j.baseTitle) {
            QSet<QString> excluded;
            for (qsizetype k : versionsOfSong.value(songKey(*j.accountID, j.recordID)))
                if (stored[k].version != j.version)
                    excluded.insert(stored[k].namingSuffix.value_or(QString()));
            j.applyRandomNaming(excluded, ReleaseNaming::scriptSuffixes());
        }
        const QString songTitle = j.baseTitle.value_or(j.title);
        if (QStringView(j.lyrics).trimmed().isEmpty()) {
            if (const auto found = findLyrics(songTitle, j.audioPath, {})) {
                j.lyrics = *found;
                if (j.state == QStringLiteral("待上传") || j.state == QStringLiteral("资料不全")) {
                    j.state = QStringLiteral("待上传");
                    j.detail = QStringLiteral("已找到同名歌词，等待上传");
                }
            }
        }
        if (audioOnDisk[i]) {
            try {
                SongArtifactStore::saveCompanions(songTitle, j.lyrics, QFileInfo(j.audioPath).absolutePath());
            } catch (const std::exception &) {
                // a lyrics file that cannot be written is written again at the next start
            }
        }
        ReleaseReceiptStore::restore(j, input.receipts);
        jobs.append(std::move(j));
    }

    // Step 15: two versions of one song never share a suffix they were given at this start.
    // A job's account is set by now and no record id changed: the songs' rows of D are the rows of
    // `jobs` too. The suffixes in use are those of the song's earlier rows, as this pass left them.
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        FanqieUploadJob &j = jobs[i];
        if (!j.namingSuffix || stored[i].baseTitle)
            continue;
        const QList<qsizetype> siblings = versionsOfSong.value(songKey(*j.accountID, j.recordID));
        QSet<QString> used;
        for (qsizetype k : siblings)
            if (k < i && jobs[k].namingSuffix)
                used.insert(*jobs[k].namingSuffix);
        if (used.contains(*j.namingSuffix))
            j.applyRandomNaming(used, ReleaseNaming::scriptSuffixes());
    }

    // Step 16: unfilled placeholders and second versions that still bear the first one's title.
    if (input.randomNaming) {
        static const QRegularExpression placeholder(QStringLiteral("[（(]后缀[0-9]+[）)]$"));
        const QHash<SongKey, QList<qsizetype>> &jobsOfSong = versionsOfSong;
        const qsizetype count = jobs.size();
        for (qsizetype i = 0; i < count; ++i) {
            FanqieUploadJob &j = jobs[i];
            if (j.accountID != S || !FanqieUploadJob::uploadableStates().contains(j.state) || j.officialWorkID)
                continue;
            const QList<qsizetype> siblings = jobsOfSong.value(songKey(*j.accountID, j.recordID));
            bool needsRepair = placeholder.match(j.title).hasMatch();
            if (!needsRepair && j.version >= 1)
                for (qsizetype k : siblings)
                    if (k != i && jobs[k].version < j.version && jobs[k].title == j.title) {
                        needsRepair = true;
                        break;
                    }
            if (!needsRepair)
                continue;
            QSet<QString> excluded;
            for (qsizetype k : siblings)
                if (jobs[k].id != j.id)
                    excluded.insert(jobs[k].namingSuffix.value_or(QString()));
            j.applyRandomNaming(excluded, ReleaseNaming::scriptSuffixes());
            j.state = QStringLiteral("待上传");
            j.detail = QStringLiteral("正式随机发行后缀已固定，等待预检");
        }
    }

    // Step 17: suffixes stored with brackets.
    static const QSet<QString> bracketRepairStates{QStringLiteral("待上传"),   QStringLiteral("资料不全"),
                                                   QStringLiteral("预检通过"), QStringLiteral("待核对"),
                                                   QStringLiteral("待网页提交"), QStringLiteral("需在 Chrome 上传")};
    for (FanqieUploadJob &j : jobs) {
        if (j.accountID != S || j.officialWorkID || !bracketRepairStates.contains(j.state) || !j.namingSuffix
            || removeBrackets(*j.namingSuffix) == *j.namingSuffix)
            continue;
        j.namingSuffix = ReleaseNaming::suffix(*j.namingSuffix);
        j.title = ReleaseNaming::title(j.baseTitle.value_or(j.title), *j.namingSuffix);
        j.state = QStringLiteral("待上传");
        j.detail = QStringLiteral("未提交作品名称已规范为中文括号后缀，将重新准备官方上传表单");
    }
    return jobs;
}

} // namespace hv
