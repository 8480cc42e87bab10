#pragma once

#include "base/Errors.h"
#include "base/Property.h"
#include "release/browser/ChromeSession.h"
#include "release/browser/ReleaseSite.h"
#include "daily/DailyTypes.h"
#include "generation/GenerationRecord.h"
#include "release/model/FanqieAccount.h"
#include "release/model/FanqieJobStore.h"
#include "release/model/FanqieUploadJob.h"
#include "release/model/ReleaseNaming.h"
#include "release/model/ReleaseWebView.h"
#include "release/model/UploadBatch.h"
#include "release/upload/PageBridge.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace hv {

class WaitLimit;
namespace queuescripts {
struct WorksRow;
}

// Makes the connection to one release account's dedicated Chromium (the browser layer's session, or
// a scripted fake in tests). It neither launches nor connects.
using ChromeSessionFactory = std::function<std::shared_ptr<ChromeSession>(const QString &accountID)>;
// The open panel of the release cover: a file path, or nothing when the user cancelled.
using CoverChooser = std::function<std::optional<QString>()>;

// The release manager: owns the release accounts, jobs and receipts and drives the uploads. The
// workflow frame makes one per sign-in and hands it to the release pages. Its construction runs the
// start-up (accounts, receipts, profile, jobs and their repairs) and starts no task, timer, network
// or browser activity.
class FanqieUploadManager : public QObject
{
    Q_OBJECT

    Q_PROPERTY(FanqieUploadJobList jobs READ jobs NOTIFY jobsChanged)
    HV_PROPERTY(std::optional<QString>, focusedJobID, setFocusedJobID);
    HV_PROPERTY(FanqieAccountList, accounts, setAccounts);
    HV_PROPERTY(QString, selectedAccountID, setSelectedAccountID);
    // Published settings of the current account; each assignment saves the profile.
    HV_PROPERTY(QString, accountLabel, setAccountLabel);
    HV_PROPERTY(QString, artist, setArtist);
    HV_PROPERTY(QString, selectedMusicianID, setSelectedMusicianID);
    HV_PROPERTY(QString, lyricist, setLyricist);
    HV_PROPERTY(QString, composer, setComposer);
    HV_PROPERTY(QString, producer, setProducer);
    HV_PROPERTY(QString, coverPath, setCoverPath);
    HV_PROPERTY(qint64, releaseCoverSize, setReleaseCoverSize) = 1440;
    HV_PROPERTY(bool, automaticQueue, setAutomaticQueue) = false;
    HV_PROPERTY(bool, randomNaming, setRandomNaming) = true;
    HV_PROPERTY(QString, suffixPoolText, setSuffixPoolText) = ReleaseNaming::scriptSuffixes().join(u'\n');
    HV_PROPERTY(QString, firstVersionSuffix, setFirstVersionSuffix);
    HV_PROPERTY(QString, secondVersionSuffix, setSecondVersionSuffix) = QStringLiteral("回响版");
    HV_PROPERTY(qint64, albumSongLimit, setAlbumSongLimit) = 10;
    HV_PROPERTY(bool, isAIWork, setIsAIWork) = false;
    HV_PROPERTY(bool, fastReleaseMode, setFastReleaseMode) = true;
    HV_PROPERTY(bool, keepElectronicSignPage, setKeepElectronicSignPage) = true;
    HV_PROPERTY(bool, automaticSubmit, setAutomaticSubmit) = false;
    HV_PROPERTY(bool, useAccountSelf, setUseAccountSelf) = false;
    // Read from the creator site, not saved with the profile.
    HV_PROPERTY(QString, portalAccountName, setPortalAccountName);
    HV_PROPERTY(QList<FanqieMusician>, musicianCandidates, setMusicianCandidates);
    HV_PROPERTY(QString, message, setMessage) = QStringLiteral("登录番茄音乐后，在上传页面选择待上传歌曲。");
    HV_PROPERTY(bool, isWorking, setIsWorking) = false;
    HV_PROPERTY(bool, isCollectingMusicians, setIsCollectingMusicians) = false;
    HV_PROPERTY(bool, batchRunning, setBatchRunning) = false;
    HV_PROPERTY(QString, batchProgress, setBatchProgress);
    HV_PROPERTY(bool, portalLoaded, setPortalLoaded) = false;
    HV_PROPERTY(QString, preflightSummary, setPreflightSummary);
    HV_PROPERTY(QString, dailyUploadStatus, setDailyUploadStatus);
    HV_PROPERTY(bool, checkingOfficialStatus, setCheckingOfficialStatus) = false;
    HV_PROPERTY(bool, contractReady, setContractReady) = false;
    HV_PROPERTY(QString, authorizationMode, setAuthorizationMode) = QStringLiteral("exclusive");
    HV_PROPERTY(QString, signingIdentity, setSigningIdentity) = QStringLiteral("personal");
    // Has an observer of its own (see the settings).
    HV_PROPERTY(QString, signingCompany, setSigningCompany);
    HV_PROPERTY(std::optional<QString>, contractAuthorizationMode, setContractAuthorizationMode);
    HV_PROPERTY(QString, resumeWorkID, setResumeWorkID);
    HV_PROPERTY(bool, chromeConnected, setChromeConnected) = false;
    HV_PROPERTY(QString, chromeLoginStatus, setChromeLoginStatus) = QStringLiteral("尚未检查登录状态");

public:
    // The failure of an upload or contract step; its text is shown unchanged.
    class UploadError : public HvError
    {
    public:
        explicit UploadError(QString message) : HvError(std::move(message)) {}
    };

    // What the manager needs from the layers around it; empty factories give detached views and
    // no Chrome sessions (a manager without windows).
    struct Factories
    {
        ReleaseWebViewFactory webView;
        // Empty: the dedicated Chromium of each account, at the configured site.
        ChromeSessionFactory chromeSession;
        // One song's materials upload; empty: the manager's own through its Chrome.
        std::function<QCoro::Task<>(FanqieUploadJob job, bool fast)> songMaterials;
        // A modal file-open panel: title and name filters to the chosen path, none when cancelled.
        // Empty: no panel can be shown, every choice counts as cancelled.
        std::function<std::optional<QString>(const QString &title, const QStringList &filters)> openFile;
        // The windows' open panel "选择番茄音乐上传封面" (JPEG and PNG only); empty: no panel.
        CoverChooser coverChooser;
        // Shows a folder in the desktop's file browser and tells `done` whether one took it (at once
        // or later); empty: nothing is opened.
        std::function<void(const QString &folder, std::function<void(bool shown)> done)> openFolder;
        // Opens a web address in the user's default browser; empty: nothing is opened.
        std::function<void(const QUrl &url)> openURL;
        // Where the daily scheduler hands a run to be continued; empty: continueArtistRun.
        std::function<void(const DailyMusicRun &run, const QList<DailyMusicPlan> &plans,
                           const GenerationRecordList &records, const QString &sourceFolder, bool automatic)>
            runContinuation;
    };

    // How the start-up reads the stored jobs: at once (tests, tools), or on a worker while the window
    // is already up (the workflow frame). The start-up steps keep their order either way: those after
    // the read run on this thread when the repaired jobs arrive.
    enum class JobsLoad { Now, Background };

    explicit FanqieUploadManager(QObject *parent = nullptr);
    explicit FanqieUploadManager(Factories factories, QObject *parent = nullptr);
    FanqieUploadManager(Factories factories, JobsLoad load, QObject *parent = nullptr);
    ~FanqieUploadManager() override;

    // False until the stored jobs are read and repaired. Meanwhile the list is empty, nothing writes
    // the jobs file, and the operations on jobs do nothing but show jobsLoadingText() in `message`.
    bool jobsLoaded() const { return m_jobsLoaded; }
    // Once, when the stored jobs are in (at once for JobsLoad::Now, before the constructor returns).
    Q_SIGNAL void jobsLoadedChanged();
    static QString jobsLoadingText();

    // ---- jobs and their file --------------------------------------------------------------
    const FanqieUploadJobList &jobs() const { return m_stores.jobs.jobs(); }
    // The store behind `jobs`: row signals for the views, lookups by id.
    const FanqieJobStore &jobStore() const { return m_stores.jobs; }
    Q_SIGNAL void jobsChanged();

    // "fanqie-upload-jobs.json" in the program's data folder. Creates nothing.
    static QString jobsURL();
    // "release-receipts.json" beside the jobs file.
    static QString receiptsURL();
    // Writes the jobs now. Never throws: a failure shows "发行记录保存失败：" + the reason in
    // `message` and the log (false), and the next call writes again. Before the stored jobs are in,
    // the three write nothing (persist fails, persistOrThrow throws, both with jobsLoadingText()).
    bool persist();
    // The writer of the steps that must not go on unrecorded: throws UploadError on failure.
    void persistOrThrow();
    // A write after the current burst of changes, for bookkeeping passes.
    void persistSoon();

    // Job id to "pending" or "confirmed".
    const QMap<QString, QString> &submissionReceipts() const { return m_stores.receipts; }
    // Writes receipts (proving the write) and only then takes them over; throws PelloAppError, or
    // UploadError while the receipts file found damaged at start is still damaged.
    void saveReceipts(const QMap<QString, QString> &receipts);
    // Marks the jobs' receipts "confirmed" and writes receipts and jobs, proving both; throws.
    void confirmReceipts(const QStringList &jobIDs);

    // ---- settings of the current account ----------------------------------------------------
    // The cleaned suffix pool parsed from suffixPoolText.
    QStringList suffixPool() const;
    // Writes the settings into the selected account and its musician profile, then the accounts.
    void saveCurrentProfile();
    // Copies the selected account's stored values into the settings; writes nothing.
    void loadProfile();
    // Stores the accounts under "fanqieAccounts".
    void persistAccounts();
    static QString signingIdentityLabel(const std::optional<QString> &identity);
    QString contractAuthorizationLabel() const;
    // Set while a profile is loaded in bulk: the settings' observers then save nothing.
    bool switchingAccount() const { return m_switchingAccount; }

    // ---- naming -----------------------------------------------------------------------------
    // The suffix of a new version of a song in an account, from the stored account settings; none
    // when no name is free.
    std::optional<QString> suffixForNewVersion(const QString &recordID, const QString &accountID, qint64 version) const;
    void restoreFirstVersionNames();
    void applyPendingNaming();

    // The Chrome session of an account, made on first use: the factory's, else the account's own Chromium.
    std::shared_ptr<ChromeSession> chromeSession(const QString &accountID);

    // ---- accounts and musicians -------------------------------------------------------------
    void addAccount();
    void selectAccount(const QString &id);
    bool deleteAccount(const QString &id);
    bool addKnownMusician(const QString &accountID, const QString &name, const QString &id);
    void deleteCollectedMusician(const QString &id);
    void selectMusician(const QString &id);
    void useSelectedMusicianAsCredits();
    bool autoProbeInFlight() const { return m_queue.autoProbeInFlight; }

    // Reads the selected account's musicians and nickname off the creator site's artist page in
    // its Chrome; returns at once. Only a complete result replaces the stored musicians.
    void collectMusicianInfo();
    // The Chrome status (login, nickname) changed: the connection info page is shown anew.
    Q_SIGNAL void chromeConnectionInfoChanged();
    // ---- lyrics -----------------------------------------------------------------------------
    // The first non-blank UTF-8 lyrics file for a song, or none. Reads the file system only.
    static std::optional<QString> findLyrics(const QString &title, const QString &audioPath,
                                             const QString &sourceFolder);
    // Fills the empty lyrics of every job from files beside the songs; returns how many.
    int refreshMissingLyrics();

    // ---- manual corrections of one job (each writes the jobs file) ----------------------------
    // The user's mark "已发行" or "发行失败"; the state stays. Nothing while working.
    void markRelease(const FanqieUploadJob &job, bool released);
    // An official state read from the site or entered by the user, with its source and time.
    void applyOfficialStatus(const QString &jobID, const QString &state, const QString &source);
    // The five states a work can show on the site, as jobs store them.
    static const QStringList &officialStates();
    // A state the user read on the site for a job with a work ID; unknown states are ignored.
    void recordOfficialStatus(const FanqieUploadJob &job, const QString &state);
    // Stores a typed work ID (10 or more digits, unique in the account) and moves the job to
    // "等待授权"; refusals go to `message`.
    void bindOfficialWork(const FanqieUploadJob &job, const QString &workID);

    // The jobs the release pages list for the selected account.
    FanqieUploadJobList visibleJobs() const;
    // Ids of the selected account's jobs waiting for authorization, in job order.
    const QStringList &authorizationJobIDs() const { return m_authorizationJobIDs; }

    // The in-app web view of the current account. Made on the first read, not at start-up: its
    // profile costs the window's first paint (the window reads it right after that paint).
    // Every reader goes through here.
    ReleaseWebView *webView();
    Q_SIGNAL void webViewChanged();

    // ---- the Chrome bridge --------------------------------------------------------------------
    // The session of the selected account; made on first use and kept for the manager's life.
    std::shared_ptr<ChromeSession> chrome();
    // Evaluates a page script in the selected account's Chrome; sets chromeConnected on success.
    QCoro::Task<std::optional<QJsonValue>> javaScript(QString script,
        std::chrono::milliseconds timeout = ChromeSession::defaultCommandTimeout);
    // The Chrome status page, in the current web view.
    void renderChromeConnectionInfo();
    void reloadPortal();
    // The in-app view's answers: the page process of a view died; a page asked for a new window.
    void webContentProcessDidTerminate(ReleaseWebView *view);
    void openRequestedWindow(const QUrl &url);
    // The e-signature provider's signing pages: its exact host, with the creator site's scheme and port.
    static bool isElectronicSignURL(const std::optional<QUrl> &url);
    void openArtistProfiles();
    void chooseCover();
    // The creator site's upload page; empty while no site host is configured.
    QUrl fanqiePortal() const;
    // The hint shown when a cover is refused.
    static QString coverHint();
    // Whether a cover file may be uploaded: at most 10 MiB, a square image of at least 1440 pixels.
    static bool acceptableCover(const QString &path);

    // Whether a daily batch is finished: every song given up or saved in all its versions and, with
    // automatic release, every saved version released under some job. No side effects.
    bool artistRunComplete(const DailyMusicRun &run, const GenerationRecordList &records, bool autoUpload) const;
    // The one sentence that says what holds a daily batch up. No side effects.
    QString artistRunBlocker(const DailyMusicRun &run, const GenerationRecordList &records, bool autoUpload) const;
    // Carries a daily batch one step on: keeps the request while busy, explains, restarts it from
    // scratch when nothing of it can be on the site, hands it back to the scheduler, or recovers it.
    void continueArtistRun(const DailyMusicRun &run, const QList<DailyMusicPlan> &plans,
                           const GenerationRecordList &records, const QString &sourceFolder, bool automatic = false);
    // The release side of skipping a daily batch: its running batch stops, its jobs leave every
    // contract and are paused (cancelled unless at authorization or in the contract preview).
    void skipArtistBatch(const DailyMusicRun &run);
    // The selected account's materials that went into the form but were never submitted are
    // prepared again, and the upload page reloaded.
    void restartUnsubmittedDrafts();
    // Parks a failed batch with a retry time from the back-off table. needsReceipt: the site's
    // records must settle the outcome first, so the jobs keep their states.
    void deferScheduledUpload(const QSet<QString> &jobIDs, const QString &detail, bool needsReceipt);
    // Works an interrupted batch to its end from its own page in the account's Chrome: books it,
    // presses Next once more on the same page, continues the contract, or checks the works list.
    // Never uploads. Runs with isWorking set and clears it on every end; throws nothing.
    QCoro::Task<> recoverInterruptedBatch(FanqieUploadJobList batch, QSet<QString> jobIDs, bool scheduled);
    // Reads the finished-works list in a new window and books the batch when every job's own work
    // ID is listed once in an accepted state; false books nothing. The window is closed on every way out.
    QCoro::Task<bool> recoverOfficialReceipts(FanqieUploadJobList batch, CancelToken token = {});
    // The works list read by title for a batch whose work IDs never came back; returns how many of its
    // jobs the list shows, each once, and writes each one's row into its detail.
    QCoro::Task<int> showListedWorks(FanqieUploadJobList batch);
    // Opens the finished-works page in a new window and reads its rows up to ten times, a second apart,
    // until done takes them; closes the window on every way out. False when the attempts ran out or
    // the site asked for a login (the account is then marked).
    QCoro::Task<bool> readWorksPage(std::function<bool(const QList<queuescripts::WorksRow> &)> done, CancelToken token = {});
    // Opens the creator site's finished-works page in the selected account's Chrome.
    void openOfficialWorks();
    // Reads the rows the works page shows now and applies their official states to the selected
    // account's jobs bound to their work IDs. Returns at once; one read at a time.
    void syncVisibleOfficialWorks();
    // Seconds to wait before retry attempt 1 to 5 (later attempts wait as long as the fifth).
    static const QList<int> &retryDelays();
    // The run ids whose continuation was asked for while the manager was busy.
    const QSet<QString> &resumeRequestedRunIDs() const { return m_queue.resumeRequestedRunIDs; }

    // ---- release queue ----------------------------------------------------------------------
    // Adds one job for one saved version of a record, for the selected account; false when refused
    // (the reason is in `message`).
    bool enqueue(const GenerationRecord &record, qint64 version, const QString &sourceFolder);
    // Cancels the unreleased jobs whose audio file was deleted; nothing at all while busy.
    void cancelDeletedAssets(const QSet<QString> &paths);
    // Visible jobs that are not released and wait for their upload.
    int batchReadyCount() const;

    // ---- corrections of single jobs (the job is looked up again by id) ------------------------
    void assignCurrentMusician(const FanqieUploadJob &job);
    void chooseLyrics(const FanqieUploadJob &job);
    void chooseSongCover(const FanqieUploadJob &job);
    void resetAfterDraftCheck(const FanqieUploadJob &job);
    void cancelUnstartedRelease(const FanqieUploadJob &job);

    // ---- release queue: reconciliation, daily uploads, automatic queue --------------------
    // Each returns at once; the heartbeat and the records observer of the workflow window call them.
    // Queues the versions of finished songs where the selected account queues new songs on its own.
    void reconcile(const GenerationRecordList &records, const QString &sourceFolder);
    // Creates or repairs the release jobs of finished daily-plan songs.
    void reconcileDaily(const GenerationRecordList &records, const QList<DailyMusicPlan> &plans,
                        const QString &sourceFolder);
    // Starts or continues the release batch of a ready plan among planIDs.
    void processDailyUploads(const QSet<QString> &planIDs, const QList<DailyMusicPlan> &plans,
                             const QList<DailyMusicRun> &runs, const GenerationRecordList &records);
    // Starts the upload of the first waiting job whose record is not excluded.
    void processAutomaticQueue(const QSet<QString> &excludingRecordIDs);

    // ---- upload page: page-script bridge, readiness, artist check (release/upload) --------
    // The form data of prepare() for a job, with the current settings where the job has no value.
    UploadFormData uploadFormData(const FanqieUploadJob &job, bool filesOnly) const;
    // Installs the page script and has it prepare the job's song row; answers the row. With
    // filesOnly false, stores the ids the credit fields hold on the job (artistBindingIDs).
    QCoro::Task<int> prepareForm(FanqieUploadJob job, bool filesOnly);
    // Opens this upload's own window on the upload page and waits until the form shows.
    QCoro::Task<> ensureUploadPage(CancelToken token = {});
    // Writes a snapshot of the page's credit bindings beside the jobs file; reports in `message`.
    void inspectArtistBindings();
    // The page-script bridge over the selected account's Chrome.
    PageBridge &pageBridge() { return m_pageBridge; }
    // Accounts whose Chrome must sign in to the site again.
    const QSet<QString> &chromeLoginRequiredAccounts() const { return m_sessions.loginRequired; }
    // Marks or clears the account's need to sign in again; chromeLoginRequiredChanged names the
    // account when that changes (what the daily blockers show depends on it).
    void setChromeLoginRequired(const QString &accountID, bool required);
    Q_SIGNAL void chromeLoginRequiredChanged(const QString &accountID);

    // ---- batch upload: start, song loop, authorization (release/upload) ------------------
    using IDSet = std::optional<QSet<QString>>;
    // Picks, checks and stamps the preflighted jobs of the selected account and starts the batch
    // task. Refusals show in `message`; while another release operation runs, nothing happens.
    void startBatchUpload(IDSet recordIDs, IDSet jobIDs);
    // The batch stops before its next song.
    void pauseBatchUpload();
    // Stops the running batch now: the current song's step in flight is cancelled, the song is left
    // for checking and nothing further is uploaded.
    void stopCurrentSong();
    bool stopBatchRequested() const { return m_batch && m_batch->stopRequested; }
    const UploadBatch *batch() const { return m_batch.get(); }
    static QString batchKey(QStringList ids);
    // Automatic restarts granted to each job set (by batchKey); in memory only, never cleared.
    const QHash<QString, int> &uploadRetryCounts() const { return m_uploadRetryCounts; }
    // Marks the jobs as possibly submitted and proves it on disk before the page is pressed.
    void recordMaterialSubmission(const QStringList &ids);
    // Presses the form's Next through the page script and moves the jobs to "等待授权".
    QCoro::Task<> advanceBatchToAuthorization(QStringList ids);
    void releaseAuthorizationSlot(const QSet<QString> &ids);
    // Checks the authorization page, prepares the contract and signs it.
    QCoro::Task<> prepareContractPreview();
    // Signs the verified contract once under pending receipts and books the batch on the site's word.
    QCoro::Task<> completeSigning();
    // User actions: prepare (or re-attach to) the current contract, sign it, resume a batch by work ID.
    void prepareCurrentContract();
    void confirmCurrentContract();
    void resumeSubmittedBatch();
    // The receipts become "confirmed" and the jobs file is written and proven.
    void persistConfirmedSubmission(const QStringList &ids);

    // ---- single-song upload (release/upload) ----------------------------------------------
    // Checks the job and puts its materials into a fresh upload page in the stable mode; with
    // automaticSubmit, moves it on to the authorization step. Refusals go to `message`.
    void upload(const FanqieUploadJob &job);
    // Moves every staged job of the selected account on to authorization, from a staged job.
    void submitPrepared(const FanqieUploadJob &job);
    // Connects to (or launches) the selected account's Chrome and brings its page to the front.
    void openUploadPageInChrome();

    // ---- song materials (release/upload) -------------------------------------------------
    // One job's audio, lyrics, credits and cover into its row of the open upload form. Stable: each
    // file is awaited until the site reports it done and the row is checked at the end; fast: only the
    // cover is awaited up to its crop dialog, and the temporary folders are kept until the batch ends.
    QCoro::Task<> uploadMaterials(FanqieUploadJob job, bool fast, CancelToken token = {});
    // One file into one slot of a row, unless the slot is done or busy; then the mode's wait.
    QCoro::Task<> attachFile(QString file, QString kind, int index, std::optional<QString> filenameOverride,
                             bool waitForCompletion, CancelToken token = {});
    // Stable mode: until the slot is done (the cover's crop dialog confirmed on the way).
    QCoro::Task<> waitForScope(int index, QString kind, QString filename, CancelToken token = {});
    // Fast mode: until the cover is done, or uploading after a confirmed crop.
    QCoro::Task<> waitForCoverConfirmation(int index, QString filename, CancelToken token = {});
    // Fast mode, audio and lyric: until the slot shows the file taken (uploading or done).
    QCoro::Task<> waitForSlotTaken(int index, QString kind, QString filename, CancelToken token = {});
    // "window.hvUploader.scopeStatus(<row>, <kind>, <file name>)", texts as JSON string literals.
    static QString scopeStatusCall(int index, const QString &kind, const QString &filename);
    // Temporary folders of fast uploads, in memory only; removed when a fully released batch ends.
    const QStringList &deferredUploadFolders() const;

    // ---- queue services the upload uses (release/queue) ---------------------------------
    // The square release cover "封面.jpg" in the song's folder, made from the job's chosen source;
    // throws UploadError for a chosen file that is gone, or the cover store's error.
    QString coverURL(const FanqieUploadJob &job);
    FanqieUploadJobList stagedJobs() const;
    bool hasUnresolvedDraft() const;
    // The batch of the first chosen job whose materials went to the site without an answer back (the
    // program ended at the site's confirm step): the site may hold its works. Empty when none.
    FanqieUploadJobList cutAfterSubmission(const IDSet &recordIDs, const IDSet &jobIDs) const;
    // Sets a job's state and detail with that state's side fields, and saves.
    void update(const QString &id, const QString &state, const QString &detail);

    // ---- material preflight (release/queue) -------------------------------------------------
    // Checks the stored job with this id and stamps it for release: the job when it passed, none
    // when it failed or is gone. Always writes the job back; never throws.
    std::optional<FanqieUploadJob> preflight(const FanqieUploadJob &job);
    // Preflights the selected account's uploadable jobs (filtered as the batch start asks) and
    // reports "预检通过 N 首 · 需补资料 M 首". Nothing while working.
    void runPreflight(const IDSet &recordIDs, const IDSet &jobIDs);
    // The first binding or material problem of a job, none when there is none.
    std::optional<QString> validationError(const FanqieUploadJob &job) const;
    // SHA-256 of a file as lower-case hex, read in 1 MiB chunks; throws when it cannot be read.
    static QString audioDigest(const QString &path);

    // ---- release package (release/queue) ---------------------------------------------------
    // Preflights an uploadable job, then writes its audio, lyrics, cover and release data into its
    // folder under "发行资料包" and opens it; reports in `message`. Nothing while working.
    void exportReleasePackage(const FanqieUploadJob &job);
    // The job's package folder: one component under "发行资料包" beside the jobs file.
    static QString releasePackageFolder(const FanqieUploadJob &job);
    // The thirteen lines of "发行资料.txt", each ending with a line feed.
    QString releaseDataText(const FanqieUploadJob &job) const;

Q_SIGNALS:
    // One line for the application log (the frame forwards it to the model's log).
    void logLine(const QString &text);

private:
    void log(const QString &text);
    // The start-up steps, in order; run once by the constructor.
    void startUp(JobsLoad load);
    FanqieAccountList readAccounts();
    // What the repairs of the stored jobs depend on, taken on this thread before the read.
    struct JobsRepairInput
    {
        QString path;
        QString selected;
        bool randomNaming = true;
        QMap<QString, QString> receipts;
        QDateTime now;
    };
    // The stored jobs as read and repaired; runs on any thread (files only, no manager state).
    struct StoredJobs
    {
        std::optional<FanqieUploadJobList> jobs;
        // The file exists but could not be read or decoded.
        bool damaged = false;
        // A line for the log, empty when there is none.
        QString failure;
        // The list goes to the file: it came from the legacy settings value, or a repair changed a job.
        bool needsWrite = false;
        // The repaired jobs are in the file already (written where they were repaired).
        bool written = false;
    };
    static StoredJobs readStoredJobs(const JobsRepairInput &input);
    static FanqieUploadJobList repairedJobs(const FanqieUploadJobList &stored, const JobsRepairInput &input);
    QCoro::Task<> loadJobsInBackground(JobsRepairInput input, QString messageBefore);
    // The start-up steps after the read, with its result.
    void finishJobsLoad(StoredJobs stored);
    // True (and the loading text in `message`) while the stored jobs are not in yet.
    bool jobsPending();
    void observeSettings();
    // authorizationJobIDs and contractAuthorizationMode from the selected account's jobs.
    void refreshAuthorizationState();
    // The one distinct authorization mode of these jobs, none when there are none or several.
    std::optional<QString> authorizationModeOf(const QStringList &jobIDs) const;
    // Keeps a damaged jobs file aside before the first write replaces it.
    void keepDamagedJobsFileAside();
    // A receipts file found damaged at start that still exists and does not decode: without it
    // nothing tells which songs may already be on the site. Once it is mended or removed, its
    // receipts (none, when removed) are taken and this is false from then on.
    bool receiptsStillDamaged();
    // The text that says so, with the copy kept at start and the file to mend.
    QString damagedReceiptsText() const;
    // True (and that text in `message`) while the receipts file is damaged: every path that can
    // submit asks this first.
    bool receiptsRefuse();
    QCoro::Task<> runCollection(QString accountID, ReleaseWebView *view);

    // Long-lived data: the jobs of every account and the release receipts.
    struct Stores
    {
        FanqieJobStore jobs;
        QMap<QString, QString> receipts;
    };

    // The contract state parked for an account that is not current.
    struct ContractState
    {
        QStringList authorizationJobIDs;
        bool ready = false;
        std::optional<QString> mode;
    };

    // Per account: its Chrome session, the web views of accounts that are not current, their
    // parked contracts, and the accounts whose Chrome must be signed in again.
    struct AccountSessions
    {
        QHash<QString, std::shared_ptr<ChromeSession>> chrome;
        QHash<QString, std::shared_ptr<ReleaseWebView>> webViews;
        QHash<QString, ContractState> contracts;
        QSet<QString> loginRequired;
    };

    // The release queue's own bookkeeping between heartbeats.
    struct QueueState
    {
        bool autoProbeInFlight = false;
        QSet<QString> resumeRequestedRunIDs;
    };

    // The web view's file chooser, answered by the automation.
    struct FileChooserState
    {
        std::optional<QString> automatedFilePath;
        bool automatedPanelHandled = false;
    };

    Factories m_factories;
    Stores m_stores;
    AccountSessions m_sessions;
    QueueState m_queue;
    FileChooserState m_fileChooser;
    QStringList m_authorizationJobIDs;
    // Only webView() makes it; a switch of accounts parks it (none when it was never read).
    std::shared_ptr<ReleaseWebView> m_webView;
    // An account's view from the factory, answered by this manager.
    std::shared_ptr<ReleaseWebView> makeWebView(const QString &accountID);
    bool m_switchingAccount = false;
    // The contract settings as last assigned, to tell a changed value from a repeated one.
    std::pair<QString, QString> m_contractSettings;
    // The stored files exist but could not be read: they are kept aside before being replaced.
    bool m_jobsFileDamaged = false;
    bool m_jobsLoaded = false;
    // Calls that must not be lost, made while the stored jobs were read; run once they are in.
    QList<std::function<void()>> m_afterJobsLoad;
    bool m_receiptsFileDamaged = false;
    QString m_receiptsAside; // the copy of the damaged receipts file made at start
    // The batch upload in progress, if any; its task holds it too while it runs.
    std::shared_ptr<UploadBatch> m_batch;
    QStringList m_deferredUploadFolders;
    // A thrown step of a batch: the error, whether the batch had moved to authorization, and the song
    // being uploaded, if any.
    struct BatchFailure
    {
        std::exception_ptr error;
        bool afterAuthorization = false;
        std::optional<FanqieUploadJob> current;
    };
    QCoro::Task<> runBatch(std::shared_ptr<UploadBatch> batch);
    QCoro::Task<std::optional<BatchFailure>> songLoop(std::shared_ptr<UploadBatch> batch);
    QCoro::Task<> handleBatchFailure(std::shared_ptr<UploadBatch> batch, BatchFailure failure);
    QCoro::Task<> finishBatch(std::shared_ptr<UploadBatch> batch);
    QCoro::Task<> runSingleUpload(FanqieUploadJob job);
    QCoro::Task<> submitStaged(QStringList ids);
    // The single song's step to authorization: every staged job flagged, only this one to the slot.
    QCoro::Task<> advanceToAuthorization(QString jobID);
    // Automatic restarts granted per batchKey, for the life of the manager.
    QHash<QString, int> m_uploadRetryCounts;
    QCoro::Task<> bindAuthorizationWorkIDs();
    void recordSubmissionReceipt(const QStringList &jobIDs, const QString &value);
    // The jobs of the authorization slot, in job-list order.
    FanqieUploadJobList authorizationJobs() const;
    // True when the attached page is on the configured site (scheme, host with or without "www.", port).
    QCoro::Task<bool> attachedPageOnSite();
    // One song's materials into the next row of the form (fast: only handed to the page).
    QCoro::Task<> uploadSong(FanqieUploadJob job, bool fast, CancelToken token);
    // The automatic queue's check that the upload form is open, then the job's upload.
    QCoro::Task<> probeAndUpload(FanqieUploadJob job);
    QCoro::Task<> readVisibleOfficialWorks();

    // Evaluates in the selected account's Chrome within timeout (of the clock, whatever the session
    // does) and until token, or else the running batch's, is cancelled; sets chromeConnected on success.
    QCoro::Task<std::optional<QJsonValue>> evaluateInChrome(QString script, std::chrono::milliseconds timeout,
                                                            CancelToken token = {});
    // One evaluation inside a whole wait: cut at the wait's end, which then fails the step (StepLimitError).
    QCoro::Task<std::optional<QJsonValue>> evaluateWithin(QString script, const WaitLimit &limit, CancelToken token);
    // A page operation of the session inside a whole wait, likewise.
    QCoro::Task<> sessionStepWithin(QCoro::Task<> step, const WaitLimit &limit, CancelToken token);
    PageBridge m_pageBridge{[this](QString script, std::chrono::milliseconds timeout) {
        return evaluateInChrome(std::move(script), timeout);
    }};
};

} // namespace hv
