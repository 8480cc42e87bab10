// The release side of the daily plans: their songs' jobs, kept in line with the plans, and the
// sentence that says what holds a daily batch up.

#include "daily/DailyTaskPolicy.h"
#include "base/UserLocale.h"
#include "generation/RecordStatus.h"
#include "base/Clock.h"
#include "release/model/FanqieUploadManager.h"
#include "release/model/ReleaseNaming.h"
#include "release/model/ReleaseReceiptStore.h"

#include <QFileInfo>

namespace hv {

namespace {

// Only a job standing in one of these states may be put back to the start by reconcileDaily when
// its signing settings differ; in any other state it is left alone.
const QSet<QString> repairableStates{QStringLiteral("待上传"), QStringLiteral("待重试"), QStringLiteral("资料不全"),
                                     QStringLiteral("预检通过"), QStringLiteral("待核对"), QStringLiteral("待网页提交"),
                                     QStringLiteral("需在 Chrome 上传")};

// The signing settings of a daily song: the plan's, else the record's, else the account's.
struct Signing
{
    QString identity;
    std::optional<QString> company;
};

// Identity and company fall back separately, so they can come from different places: a plan that
// sets only the company, over a record that sets only the identity, gives the plan's company and
// the record's identity. With no identity anywhere it is "personal"; the company may stay unset.
Signing signingOf(const DailyMusicPlan &plan, const GenerationRecord &record, const FanqieAccount &account)
{
    Signing s;
    // Only an unset value falls through. An empty string that is set counts as a choice and hides
    // what comes after it.
    s.identity = plan.signingIdentity.value_or(record.signingIdentity.value_or(account.signingIdentity.value_or(QStringLiteral("personal"))));
    s.company = plan.signingCompany ? plan.signingCompany : record.signingCompany ? record.signingCompany : account.signingCompany;
    return s;
}

} // namespace

// Makes one job for each saved audio file of a succeeded record whose plan uploads on its own. It
// can be called over and over: the job id is built from account, record and version, so a later
// pass finds the job instead of adding a second one. An existing job gets its signing settings
// renewed at most; its title, lyrics and profile stay.
void FanqieUploadManager::reconcileDaily(const GenerationRecordList &records, const QList<DailyMusicPlan> &plans,
                                         const QString &sourceFolder)
{
    if (jobsPending())
        return;
    // It runs on every change of the records: without a plan that releases on its own no record
    // has anything to do here.
    if (std::none_of(plans.cbegin(), plans.cend(), [](const DailyMusicPlan &p) { return p.autoUpload; }))
        return;
    for (const GenerationRecord &record : records) {
        // The three optional ids are dereferenced below without another test, so this guard has to
        // stay ahead of them.
        if (record.status != RecordStatus::succeeded || !record.dailyPlanID || !record.releaseAccountID || !record.releaseMusicianID)
            continue;
        const auto plan = std::find_if(plans.cbegin(), plans.cend(), [&](const DailyMusicPlan &p) { return p.id == *record.dailyPlanID; });
        if (plan == plans.cend() || !plan->autoUpload)
            continue;
        const auto account = std::find_if(accounts().cbegin(), accounts().cend(),
                                          [&](const FanqieAccount &a) { return a.id == *record.releaseAccountID; });
        if (account == accounts().cend() || !account->musicians)
            continue;
        const auto musician = std::find_if(account->musicians->cbegin(), account->musicians->cend(),
                                           [&](const FanqieMusician &m) { return m.id == *record.releaseMusicianID; });
        if (musician == account->musicians->cend())
            continue;

        // The musician's own profile wins. The account's general credits are used only when the
        // account's musician is this very one; otherwise the profile stays unset, so a song never
        // gets another musician's credits, and preflight fills it in from the current settings.
        std::optional<FanqieMusicProfile> profile;
        if (account->musicianProfiles && account->musicianProfiles->contains(musician->id))
            profile = account->musicianProfiles->value(musician->id);
        else if (account->musicianID == musician->id)
            profile = FanqieMusicProfile{account->lyricist, account->composer, account->producer.value_or(QString()),
                                         account->coverPath, std::nullopt};
        const Signing signing = signingOf(*plan, record, *account);

        for (qint64 version = 0; version < record.audioFiles.size(); ++version) {
            const QString audio = record.audioFiles.at(version);
            // Account "a1", record "r7" and version 1 give "a1-r7-1". Changing this form would
            // make the pass miss the jobs already stored and add them again.
            const QString id = *record.releaseAccountID + u'-' + record.id + u'-' + QString::number(version);
            // A release mark, a work ID or a submission time keeps the job from being reset,
            // whatever its state says, since a reset would send the song up a second time.
            const FanqieUploadJob *existing = m_stores.jobs.find(id);
            // A job left as it is needs no look at the disk: this pass runs on every change of the
            // records, and most of their versions have their jobs already.
            if (existing
                && (isWorking() || existing->isReleased() || existing->officialWorkID || existing->submittedAt
                    || !repairableStates.contains(existing->state)
                    || (existing->signingIdentity == signing.identity && existing->signingCompany == signing.company)))
                continue;
            // A version whose file is absent gets no job now; a later pass makes it once the file
            // is there.
            if (!QFileInfo(audio).isFile())
                continue;
            if (existing) {
                // The new settings now equal those of signingOf, so the next pass skips this job
                // instead of resetting it again. The batch id is dropped because the job no longer
                // belongs to the upload it was part of.
                m_stores.jobs.update(id, [&](FanqieUploadJob &job) {
                    job.signingIdentity = signing.identity;
                    job.signingCompany = signing.company;
                    job.state = QStringLiteral("待上传");
                    job.uploadBatchID.reset();
                    job.detail = QStringLiteral("已按所属任务恢复签约设置，将在新页面重新上传");
                });
                persistSoon();
                continue;
            }

            // Version 0 keeps an empty suffix; only later versions need one to tell them apart.
            QString suffix;
            if (version > 0) {
                QStringList pool;
                // A pool set on the record replaces the plan's pool even when it is empty. Entries
                // that yield no suffix are dropped before the draw, so the draw runs over usable
                // entries and never over zero of them.
                for (const QString &entry : record.secondSuffixPool.value_or(plan->secondSuffixPool.value_or(QStringList{})))
                    if (!ReleaseNaming::suffix(entry).isEmpty())
                        pool.append(entry);
                if (!pool.isEmpty()) {
                    suffix = ReleaseNaming::suffix(pool.at(ReleaseNaming::draw(pool.size())));
                } else if (const std::optional<QString> next = suffixForNewVersion(record.id, *record.releaseAccountID, version)) {
                    suffix = *next;
                } else {
                    // Without a suffix this version gets no job, but the other versions and
                    // records go on. As nothing is stored, the next pass tries it again.
                    setMessage(QStringLiteral("后缀重复或无可用后缀，请核对两个版本的命名设置"));
                    continue;
                }
            }

            FanqieUploadJob job;
            job.id = id;
            job.accountID = record.releaseAccountID;
            job.recordID = record.id;
            job.version = version;
            job.title = ReleaseNaming::title(record.title, suffix);
            job.baseTitle = record.title;
            job.namingSuffix = suffix;
            job.audioPath = audio;
            // Lyrics set on the record win even when blank; the disk is searched only when they
            // are unset. If nothing is found the job still enters the list with empty lyrics, and
            // validationError holds it back until refreshMissingLyrics or the user fills them.
            job.lyrics = record.lyrics ? *record.lyrics : findLyrics(record.title, audio, sourceFolder).value_or(QString());
            job.musicianName = musician->name;
            job.musicianID = musician->id;
            job.state = QStringLiteral("待上传");
            job.detail = QStringLiteral("每日任务成品，已绑定发行账号及音乐人");
            job.releaseProfile = profile;
            job.signingIdentity = signing.identity;
            job.signingCompany = signing.company;
            // Unset on both the record and the plan means fast release is on.
            job.fastReleaseMode = record.fastReleaseMode.value_or(plan->fastReleaseMode.value_or(true));
            job.createdAt = clock().now();
            job.additionalSingers = plan->additionalSingers;
            job.batchCoverPath = record.batchCoverPath ? record.batchCoverPath : plan->batchCoverPath;
            ReleaseReceiptStore::restore(job, m_stores.receipts);
            m_stores.jobs.append(job);
            persistSoon();
        }
    }
}

// Goes through the stages in order, generation, saving, the plan's switch, the jobs, and returns
// at the first one that holds the run up. Later tests rely on the earlier ones having passed, so
// their order matters. It changes nothing and gives a sentence in every case, also when all is
// done.
QString FanqieUploadManager::artistRunBlocker(const DailyMusicRun &run, const GenerationRecordList &records,
                                              bool autoUpload) const
{
    const QSet<QString> ids(run.requestIDs.cbegin(), run.requestIDs.cend());
    GenerationRecordList own;
    for (const GenerationRecord &record : records)
        if (ids.contains(record.id))
            own.append(record);

    for (const GenerationRecord &record : std::as_const(own)) {
        if (record.status == RecordStatus::succeeded || record.status == RecordStatus::skipped)
            continue;
        // A song 晨光 with status S and error E reads 当前步骤：《晨光》S · E; without an error text the last
        // part is left out.
        QString sentence = QStringLiteral("当前步骤：《") + record.title + QStringLiteral("》") + record.status;
        if (record.error && !record.error->isEmpty())
            sentence += QStringLiteral(" · ") + *record.error;
        return sentence;
    }
    // The loop above sees only records that were found, so a requested song with no record at all
    // gets as far as this test.
    if (!DailyTaskPolicy::readyToUpload(ids, records))
        return QStringLiteral("等待生成记录或两个版本保存完成");
    if (!autoUpload)
        return QStringLiteral("已保存，本任务未开启自动发行");
    if (!m_jobsLoaded)
        return jobsLoadingText();

    // The run's jobs through the store's record index, in list order.
    const QList<qsizetype> rows = m_stores.jobs.rowsOfRecords(ids);
    FanqieUploadJobList pending;
    // Released jobs count here but not in pending. With 4 saved versions and 3 jobs, 2 of them
    // released, the run still lacks a job although pending holds just 1.
    const qsizetype runJobs = rows.size();
    for (qsizetype row : rows)
        if (const FanqieUploadJob &job = m_stores.jobs.at(row); !job.isReleased())
            pending.append(job);

    // Asked before the pause test below, because a paused job with a retry time goes on by itself
    // and must not be shown as one the user has to continue. Of 10:05 and 09:50 the sentence names
    // 09:50.
    std::optional<QDateTime> earliest;
    for (const FanqieUploadJob &job : std::as_const(pending))
        if (job.automaticRetryAfter && (!earliest || *job.automaticRetryAfter < *earliest))
            earliest = job.automaticRetryAfter;
    if (earliest)
        return QStringLiteral("等待自动恢复 · ") + standardTimeText(*earliest) + QStringLiteral(" · 其他批次继续执行");

    for (const FanqieUploadJob &job : std::as_const(pending))
        if (job.isPaused() || !FanqieUploadJob::uploadableStates().contains(job.state))
            return QStringLiteral("发行停在：") + job.state + QStringLiteral(" · ") + job.detail
                + QStringLiteral("；点击继续执行核对并恢复");

    // Each audio file of a succeeded record should have one job, as reconcileDaily makes them;
    // skipped songs add nothing.
    qsizetype savedVersions = 0;
    for (const GenerationRecord &record : std::as_const(own))
        if (record.status == RecordStatus::succeeded)
            savedVersions += record.audioFiles.size();
    if (runJobs < savedVersions) {
        // Looks for the reason in the order in which reconcileDaily gives up on a record: account,
        // musician, then file. A record without an account id is passed over and ends in the
        // general sentence below.
        for (const GenerationRecord &record : std::as_const(own)) {
            if (record.status != RecordStatus::succeeded || !record.releaseAccountID)
                continue;
            const auto account = std::find_if(accounts().cbegin(), accounts().cend(),
                                              [&](const FanqieAccount &a) { return a.id == *record.releaseAccountID; });
            if (account == accounts().cend())
                return QStringLiteral("成品已保存，但原发行账号不存在；请恢复账号资料");
            const bool musicianKnown = account->musicians
                && std::any_of(account->musicians->cbegin(), account->musicians->cend(), [&](const FanqieMusician &m) {
                       return record.releaseMusicianID && m.id == *record.releaseMusicianID;
                   });
            if (!musicianKnown)
                return QStringLiteral("成品已保存，但缺少任务绑定的艺人资料；请采集该账号艺人后继续");
            for (const QString &file : record.audioFiles)
                if (!QFileInfo::exists(file))
                    return QStringLiteral("本地音频文件缺失，尚未进入发行队列；请恢复文件或重新同步保存");
        }
        return QStringLiteral("成品尚未进入发行队列，请点击继续执行检查账号、艺人或命名设置");
    }
    // What is pending here is neither paused nor waiting for a retry and stands in an uploadable
    // state, so only an expired login or the queue can be holding it.
    if (!pending.isEmpty()) {
        if (chromeLoginRequiredAccounts().contains(pending.first().accountID.value_or(QString())))
            return QStringLiteral("番茄账号登录已过期，请登录后继续执行");
        return QStringLiteral("已进入发行队列，等待当前批次完成");
    }
    // Reached with no unreleased job and no version lacking one. A run whose songs were all
    // skipped and that passed the readiness rule ends here too, with no jobs against 0 versions.
    return QStringLiteral("全部可发行版本已完成");
}

} // namespace hv
