#pragma once

#include "base/CancelToken.h"
#include "base/Property.h"
#include "base/RecordStore.h"
#include "app/ServiceRequest.h"
#include "base/Settings.h"
#include "creative/CreativeTypes.h"
#include "creative/UsedTopicStore.h"
#include "daily/DailyTypes.h"
#include "generation/FolderChooser.h"
#include "generation/GenerationRecord.h"
#include "generation/PreviewPlayer.h"
#include "generation/SongItem.h"
#include "kugou/KugouTypes.h"

#include <QDateTime>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace hv {

class FanqieUploadManager;
struct CacheCleanupPlan;
struct RecordsRead;
struct StoredUsedTopics;
struct CreativeBatchSnapshot;

using StringSet = QSet<QString>;
using CountMap = QMap<QString, qint64>;
using OptionalString = std::optional<QString>;
using OptionalReferenceSong = std::optional<ReferenceSong>;
using OptionalReferenceRank = std::optional<ReferenceRank>;
using RankCache = QMap<qint64, QList<ReferenceSong>>;

// What the scheduler hands a daily run task when it starts it.
struct DailyRunStart
{
    qsizetype runIndex = -1; // the run's position in dailyRuns when the task was started
    DailyMusicPlan plan;     // the plan as it stood then
    QString runID;
    QString day;
    QDateTime startedAt;
    CancelToken token;       // cancelled only by skipping the batch
};

// The one application model: state of the shell, the generation pipeline, the Kugou client,
// creative writing and daily plans. Each subsystem defines its member functions in its own folder.
class AppModel : public QObject
{
    Q_OBJECT

    // ---- shell: session, account, prices --------------------------------------------------
    HV_PROPERTY(QString, apiKey, setApiKey);
    HV_PROPERTY(bool, isAuthenticated, setIsAuthenticated) = false;
    HV_PROPERTY(bool, checkingSession, setCheckingSession) = true;
    HV_PROPERTY(QString, loginEmail, setLoginEmail);
    HV_PROPERTY(QString, loginPassword, setLoginPassword);
    HV_PROPERTY(QString, balanceText, setBalanceText) = QStringLiteral("尚未验证");
    HV_PROPERTY(bool, creativePricingLoaded, setCreativePricingLoaded) = false;
    HV_PROPERTY(qint64, lyricPrice, setLyricPrice) = 1;
    HV_PROPERTY(qint64, musicPrice, setMusicPrice) = 1;

    // ---- generation settings --------------------------------------------------------------
    HV_PROPERTY(QString, style, setStyle);
    HV_PROPERTY(QString, negativeTags, setNegativeTags);
    HV_PROPERTY(QString, vocalGender, setVocalGender);
    HV_PROPERTY(QString, mv, setMv);
    HV_PROPERTY(QString, model, setModel);
    HV_PROPERTY(qint64, submitInterval, setSubmitInterval) = 0;
    HV_PROPERTY(QString, outputFolder, setOutputFolder);

    // ---- TXT-folder batch -----------------------------------------------------------------
    HV_PROPERTY(QString, sourceFolder, setSourceFolder);
    HV_PROPERTY(QString, countOption, setCountOption) = QStringLiteral("全部");
    HV_PROPERTY(QList<SongItem>, songs, setSongs);
    HV_PROPERTY(QString, summary, setSummary) = QStringLiteral("请选择歌词文件夹");
    HV_PROPERTY(QString, logText, setLogText);
    HV_PROPERTY(bool, isRunning, setIsRunning) = false;

    // ---- generation records, playback, cleanup --------------------------------------------
    // The records live in their store; this property is the whole list, announced on every change.
    Q_PROPERTY(GenerationRecordList generationRecords READ generationRecords WRITE setGenerationRecords
                   NOTIFY generationRecordsChanged)
    HV_PROPERTY(bool, recordsLoading, setRecordsLoading) = false;
    HV_PROPERTY(OptionalString, playingPath, setPlayingPath);
    HV_PROPERTY(QString, cleanupMessage, setCleanupMessage);
    HV_PROPERTY(bool, cleanupBusy, setCleanupBusy) = false;

    // ---- creative writing -----------------------------------------------------------------
    HV_PROPERTY(QString, creativeMode, setCreativeMode) = QStringLiteral("original");
    HV_PROPERTY(qint64, batchCount, setBatchCount) = 10;
    HV_PROPERTY(QString, creativeTopic, setCreativeTopic);
    HV_PROPERTY(QList<Inspiration>, inspirations, setInspirations);
    HV_PROPERTY(StringSet, selectedInspirationIDs, setSelectedInspirationIDs);
    HV_PROPERTY(QList<Inspiration>, selectedInspirationItems, setSelectedInspirationItems);
    HV_PROPERTY(qint64, inspirationPage, setInspirationPage) = 1;
    HV_PROPERTY(qint64, inspirationPages, setInspirationPages) = 1;
    HV_PROPERTY(CountMap, inspirationCounts, setInspirationCounts);
    HV_PROPERTY(qint64, inspirationTotal, setInspirationTotal) = 0;
    HV_PROPERTY(QString, inspirationSearch, setInspirationSearch);
    HV_PROPERTY(QString, inspirationCategory, setInspirationCategory);
    HV_PROPERTY(QStringList, inspirationCategories, setInspirationCategories);
    HV_PROPERTY(bool, inspirationBusy, setInspirationBusy) = false;
    HV_PROPERTY(QString, originalSource, setOriginalSource) = QStringLiteral("quotes");
    HV_PROPERTY(QString, draftTitle, setDraftTitle);
    HV_PROPERTY(QString, draftLyrics, setDraftLyrics);
    HV_PROPERTY(QList<LyricStyleTemplate>, lyricTemplates, setLyricTemplates);
    HV_PROPERTY(QString, lyricTemplateMessage, setLyricTemplateMessage);
    HV_PROPERTY(QString, draftStyle, setDraftStyle);
    HV_PROPERTY(bool, creativeBusy, setCreativeBusy) = false;
    HV_PROPERTY(QString, creativeMessage, setCreativeMessage) = QStringLiteral("填写题材，或搜索参考歌曲开始创作");
    // The chosen template is written to the user defaults on every assignment.
    Q_PROPERTY(QString lyricTemplateID READ lyricTemplateID WRITE setLyricTemplateID NOTIFY lyricTemplateIDChanged)

    // ---- Kugou reference songs and login --------------------------------------------------
    HV_PROPERTY(QString, referenceQuery, setReferenceQuery);
    HV_PROPERTY(QList<ReferenceSong>, references, setReferences);
    HV_PROPERTY(QList<ReferenceRank>, referenceRanks, setReferenceRanks);
    HV_PROPERTY(bool, rankLoading, setRankLoading) = false;
    HV_PROPERTY(QString, rankLoadMessage, setRankLoadMessage);
    HV_PROPERTY(qint64, selectedRank, setSelectedRank) = 0; // a rank id; 0 = none
    HV_PROPERTY(qint64, rankPage, setRankPage) = 1;
    HV_PROPERTY(qint64, rankTotal, setRankTotal) = 0;
    HV_PROPERTY(QString, referenceSource, setReferenceSource);
    HV_PROPERTY(OptionalReferenceSong, selectedReference, setSelectedReference);
    HV_PROPERTY(StringSet, selectedReferenceIDs, setSelectedReferenceIDs);
    HV_PROPERTY(QList<ReferenceSong>, selectedReferences, setSelectedReferences);
    HV_PROPERTY(QString, referenceLyrics, setReferenceLyrics);
    HV_PROPERTY(bool, kugouLoggedIn, setKugouLoggedIn) = false;
    HV_PROPERTY(QString, kugouNickname, setKugouNickname);
    HV_PROPERTY(QImage, kugouQRCode, setKugouQRCode); // a null image = none
    HV_PROPERTY(QString, kugouLoginStatus, setKugouLoginStatus) = QStringLiteral("请使用酷狗音乐 App 扫码登录");

    // ---- daily plans ----------------------------------------------------------------------
    HV_PROPERTY(QList<DailyMusicPlan>, dailyPlans, setDailyPlans);
    HV_PROPERTY(QList<DailyMusicRun>, dailyRuns, setDailyRuns);
    HV_PROPERTY(QString, dailyMessage, setDailyMessage) = QStringLiteral("为每个发行账号和音乐人安排每日仿写任务。");
    HV_PROPERTY(bool, dailyRunning, setDailyRunning) = false;
    HV_PROPERTY(QStringList, queuedDailyPlanIDs, setQueuedDailyPlanIDs);

public:
    // Now: the records file is read before the constructor returns. Background: it is decoded on a
    // worker while the window is already up (the start-up spinner covers it); saves wait for it.
    enum class RecordsLoad { Now, Background };
    explicit AppModel(RecordsLoad load = RecordsLoad::Now);
    ~AppModel() override;

    // ---- plain (not published) state ------------------------------------------------------
    bool shouldRestoreSession() const { return m_shouldRestoreSession; }
    void setShouldRestoreSession(bool restore) { m_shouldRestoreSession = restore; }
    bool stopRequested() const { return m_stopRequested; }
    void setStopRequested(bool requested) { m_stopRequested = requested; }
    // The preview's QMediaPlayer, or null before the first preview.
    QObject *audioPlayer() const;
    const FolderChooser &folderChooser() const { return m_folderChooser; }
    void setFolderChooser(FolderChooser chooser) { m_folderChooser = std::move(chooser); }
    bool recordPollingStarted() const { return m_recordPollingStarted; }
    // The records whose sync step runs now; claiming one keeps every other step off it.
    const StringSet &activeRecordSyncs() const { return m_activeRecordSyncs; }
    bool claimRecordSync(const QString &id);
    void releaseRecordSync(const QString &id) { m_activeRecordSyncs.remove(id); }
    const StringMap &pendingLyricIDs() const { return m_pendingLyricIDs; }
    QDateTime lyricTemplatesCheckedAt() const { return m_lyricTemplatesCheckedAt; }
    // The used-topic history; at start it is read on a worker after the window (see ensureUsedTopics()).
    const StringMap &usedTopicRequests() { return usedTopics(); }
    void setUsedTopicRequests(StringMap requests) { usedTopics() = std::move(requests); }
    const RankCache &rankCache() const { return m_rankCache; }
    // The plan whose daily run task works now.
    const OptionalString &activeDailyPlanID() const { return m_activeDailyPlanID; }
    const QString &rankLoadEpoch() const { return m_rankLoadEpoch; }
    qint64 referenceRequestSerial() const { return m_referenceRequestSerial; }

    Settings &settings() { return m_settings; }
    QNetworkAccessManager &network() { return *m_network; }

    // ---- shell: model core ----------------------------------------------------------------
    const QString &lyricTemplateID() const { return m_lyricTemplateID; }
    void setLyricTemplateID(const QString &id);
    bool saveSettings();
    static QString publicText(const QString &text);
    void appendLog(const QString &message);

    // Modal alert titled "澜禾音乐"; the text passes through publicText. The windows connect
    // alertRequested to a message box; tests listen to it.
    void presentAlert(const QString &message);

    // ---- shell: request helper ------------------------------------------------------------
    // The service base address (setting "serviceBaseURL"); invalid when unset or not acceptable.
    QUrl serviceBaseURL() const;
    // The four-character prefix of session tokens (setting "sessionTokenPrefix").
    QString sessionTokenPrefix() const;
    ServiceRequest serviceRequest(const QString &path, int timeoutSeconds) const;
    void addAuth(ServiceRequest &request) const;
    QCoro::Task<QJsonObject> sendRequest(ServiceRequest request, CancelToken token = {});

    // ---- shell: session and account -------------------------------------------------------
    // Each of these returns at once in effect: the work after the first wait finishes in the task,
    // which callers may drop. Outcomes land in balanceText.
    QCoro::Task<> login();
    // Reads the saved session with the user's consent (the keyring may ask to be unlocked).
    QCoro::Task<> restoreSavedLogin();
    // Checks the session by reading the balance; a 401 signs out.
    QCoro::Task<> verifyLogin();
    // Refreshes the prices, then returns the account's credits.
    QCoro::Task<qint64> fetchBalance(CancelToken token = {});
    // Never throws; keeps the previous prices when the service does not answer.
    QCoro::Task<> refreshCreativePricing(CancelToken token = {});
    void logout();

    // ---- generation: records --------------------------------------------------------------
    using GenerationRecordStore = RecordStore<GenerationRecord>;
    const GenerationRecordList &generationRecords() const { return m_records.records(); }
    void setGenerationRecords(const GenerationRecordList &records) { m_records.reset(records); }
    // Row-level signals for views; changes go through the members below.
    const GenerationRecordStore &recordStore() const { return m_records; }
    static QString recordsFileURL(bool legacy);
    void loadGenerationRecords();
    // Asks for a write of the records file after the current burst of changes.
    void saveGenerationRecords();
    // Writes a pending save now: before a submission, before a step that cannot be undone, at quit.
    void flushGenerationRecords();
    void addGenerationRecord(const QString &id, const QString &title, const QString &status);
    qint64 executingTaskCount() const;
    qint64 attentionTaskCount() const;
    // The first record with this id in list order, or null. The pointer is valid until the list changes.
    const GenerationRecord *recordByID(const QString &id) const { return m_records.find(id); }
    // Applies a change to the first record with this id and publishes the list; false when gone.
    bool updateRecord(const QString &id, const std::function<void(GenerationRecord &)> &change);

    // ---- generation: submission, sync, polling --------------------------------------------
    // Posts one song to the service and returns its job id; a plan's set fields take the place of
    // the settings. After an accepted submission the credit line is refreshed, unless the token was
    // cancelled meanwhile (the submission's deadline answered first).
    QCoro::Task<QString> generate(QString title, QString lyrics, QString requestId, OptionalString tags = std::nullopt,
                                  std::optional<DailyMusicPlan> plan = std::nullopt, CancelToken token = {});
    // Starts the 10-second record polling loop once, and only while signed in.
    void startRecordPolling();
    // One step of a record: submit, query, save, or turn a failure into a waiting status. Never throws.
    QCoro::Task<> syncRecord(QString id);
    // The body of one step; only syncRecord calls it.
    QCoro::Task<> syncRecordContents(QString id, GenerationRecord record);
    // Saves the versions of a finished job; throws what the folder work and the downloads throw.
    QCoro::Task<> saveGenerationResults(QString id, GenerationRecord record, QStringList audio, StringMap covers);
    // Runs action against the record's time budget; throws the deadline error when the budget runs
    // out. The loser of the two is cancelled (the action through its token) and awaited before the
    // wrapper answers.
    template<typename T>
    QCoro::Task<T> withinSunoDeadline(GenerationRecord record, std::function<QCoro::Task<T>(CancelToken)> action);
    // Follows one song of the TXT-folder batch until it is saved (true), skipped or stopped (false).
    QCoro::Task<bool> monitorAndDownload(qint64 index, QString recordID, QString jobId, QString output);
    // A file-safe, never empty name for a title.
    static QString safeFilename(const QString &title);
    // The folder a record's versions are saved under: base / file-safe title, or below it the record's
    // own id folder for a daily record and for one whose title folder holds another record's song.
    // Throws when no base folder is set.
    QString songFolderFor(const GenerationRecord &record) const;
    QCoro::Task<QString> downloadAudio(QUrl source, QString folder, QString title, int variant,
                                       CancelToken token = {});
    QCoro::Task<> downloadGeneratedCover(std::optional<QString> source, QString folder);
    // One polling pass: syncs the records that still need the service, at most 100, 5 at a time.
    QCoro::Task<> refreshRecords();
    // Puts a workflow record back to waiting and syncs it once; ignored while its sync runs.
    void retryRecord(const GenerationRecord &record);
    // The loop behind startRecordPolling: a pass, then 10 seconds, while signed in.
    QCoro::Task<> runRecordPolling();

    // ---- generation: TXT-folder batch, playback, import -----------------------------------
    void importExistingAudioRecords();
    void togglePlayback(const QString &location);
    bool isPreviewPlaying() const;
    void openRecordFolder(const GenerationRecord &record);
    void chooseSource();
    void chooseOutput();
    static QString displayPath(const QString &path);
    void start();
    void stop();
    // The body of a batch; only start() launches it. Never throws.
    QCoro::Task<> runBatch();
    // Changes the batch item with this id (never by position: the list may have been replaced).
    void updateSong(const QString &itemID, const std::function<void(SongItem &)> &change);

    // ---- generation: deletion and cleanup -------------------------------------------------
    // Moves the chosen audio versions to the Trash, then a folder's companions once no audio is left in
    // it; marks the versions in their records. Returns the paths that count as deleted.
    StringSet deleteLibraryVersions(const StringSet &paths);
    static QString releaseJobsFileURL();
    CacheCleanupPlan previewCacheCleanup(int days);
    // Carries out a confirmed plan after checking it again; reports only in cleanupMessage.
    void performCacheCleanup(const CacheCleanupPlan &plan, bool removeRecords);

    // ---- Kugou ----------------------------------------------------------------------------
    // Shows a QR code and follows its scan; a confirmed login loads the ranks.
    void startKugouLogin();
    // Clears the stored login (the device identity stays) and the whole Kugou state.
    QCoro::Task<> logoutKugou();
    // Every song of one rank, downloaded afresh (rankCache is neither read nor written).
    QCoro::Task<QList<ReferenceSong>> fetchEntireRank(qint64 rankID, CancelToken token = {});
    // Shows page rankPage of selectedRank: from the cache, or with a live page request.
    void loadRankSongs();
    // Searches Kugou for referenceQuery and shows the matching songs.
    void searchReferences();
    // The ranks of a rank tree in depth-first pre-order; the first occurrence of an id wins.
    static QList<ReferenceRank> rankTree(const QList<QJsonObject> &nodes);
    // "全部榜单 loaded/total 已缓存", with " · failed 个暂时不可用" when a rank failed.
    static QString rankProgressText(qint64 loaded, qint64 total, qint64 failed);

private:
    QCoro::Task<> createKugouQR(qint64 serial);
    QCoro::Task<> pollKugouQR(QString key, CancelToken token);
    QCoro::Task<> confirmKugouLogin(CancelToken token);
    void beginRankLoading();
    QCoro::Task<> runRankLoading(QString epoch, CancelToken token);
    QCoro::Task<> fetchRankPage(qint64 rankID, qint64 page, QString epoch, qint64 serial);
    void showCachedRank(qint64 rankID);
    QString rankName(qint64 rankID) const;
    QCoro::Task<> runSearch(QString text, qint64 serial);

public:
    // Reads the rank tree, then downloads every rank into rankCache, three at a time.
    void loadReferenceRanks();
    // One song item of the service as a reference song; nothing without a 32-character hash.
    // ranked: an item of a rank page (artists in "authors"), else a search result.
    static std::optional<ReferenceSong> referenceSong(const QJsonObject &item, bool ranked);

    // ---- creative writing -----------------------------------------------------------------
    void migrateUsedTopics();
    void saveUsedTopicRequests();
    // Writes a pending save of the history now; false when it failed (the log hears why).
    bool flushUsedTopics();
    // The history's own file.
    static QString usedTopicsFileURL();
    // Template catalogue from the service: at most once a minute unless forced; returns at once.
    void refreshLyricTemplates(bool force = false);
    // One call to the theme endpoints: POST with a JSON body when one is given, else GET; 60 s.
    QCoro::Task<QJsonObject> themeRequest(QString path, std::optional<QJsonObject> body = std::nullopt);
    // Loads one page of the theme library (the next page when refresh is set); returns at once.
    void loadInspirations(bool refresh = false, std::optional<qint64> page = std::nullopt);
    void toggleInspiration(const Inspiration &item);
    // Deletes the selected themes on the service, then reloads the current page; returns at once.
    void deleteSelectedThemes();
    // Every unused theme of the library, over all pages, as topics.
    QCoro::Task<QList<ReferenceSong>> fetchDailyInspirations(OptionalString category = std::nullopt,
                                                             CancelToken token = {});
    // A fresh batch of exactly count themes, polled every 3 s under one request id until complete.
    QCoro::Task<QList<ReferenceSong>> fetchTaskThemes(qint64 count, OptionalString category, QString requestID,
                                                      CancelToken token = {});
    // Lyrics and an arrangement prompt from the service, under an idempotent request id, riding out 429s.
    QCoro::Task<QJsonObject> requestCreativeDraft(QString topic, OptionalReferenceSong reference, QString lyrics,
                                                  OptionalString mode, OptionalString arrangement,
                                                  QString desiredTitle, OptionalString requestID,
                                                  OptionalString templateID, CancelToken token = {});
    // The draft key of a lyric draft body (without its request id) under the signed-in account.
    QString lyricDraftKey(const QJsonObject &keyBody) const;
    void savePendingLyricIDs();
    // One song by hand: a Kugou song as the title or the reference, a draft, edits, submission.
    // These return at once and report only through creativeMessage and the state they change.
    void selectReference(const ReferenceSong &song);
    void toggleReferenceSelection(const ReferenceSong &song);
    void draftCreativeLyrics();
    void submitCreativeSong();
    // Marks the title as used, creates the song's record and submits it with one sync pass. Returns
    // the job id, or "等待自动重试" when the pass produced none; throws only when the folder cannot be made.
    QCoro::Task<QString> enqueueCreativeSong(QString title, QString lyrics, QString tags,
                                             OptionalString requestID = std::nullopt);
    // Checks, snapshots and starts a batch of batchCount songs; returns at once.
    void submitCreativeBatch();

private:
    QCoro::Task<> loadReferenceLyrics(ReferenceSong song);
    QCoro::Task<> runCreativeDraft();
    QCoro::Task<> runCreativeSubmission(QString title, QString lyrics, QString tags);
    QCoro::Task<> runCreativeBatch(CreativeBatchSnapshot batch);
    QCoro::Task<QList<ReferenceSong>> gatherCreativeCandidates(CreativeBatchSnapshot batch);
    // Writes and submits one song of a batch; throws the song's failure.
    QCoro::Task<> writeBatchSong(CreativeBatchSnapshot batch, ReferenceSong topic);
    StringSet usedTopicKeys();

public:

    // ---- daily plans ----------------------------------------------------------------------
    void saveDailyState();
    // The date key of a day in local time: "%04d-%02d-%02d".
    static QString dailyDay(const QDateTime &date);
    // Where a plan's batch of day is saved: outputFolder/每日任务/account/musician/day, each of the three
    // outside values made one clean path component.
    static QString dailyOutputFolder(const DailyMusicPlan &plan, const QString &day);
    // The plan's release account, musician and release choices, as every daily record carries them.
    static void takePlanRelease(GenerationRecord &record, const DailyMusicPlan &plan);
    // One scheduler pass: starts the runs that are due (forceID runs that plan now); returns at once.
    void processDailyPlans(const OptionalString &forceID = std::nullopt);
    // Queues every enabled plan of this account that has not been submitted today, then runs a pass.
    void startAllDailyPlans();
    // Makes the plan's run for day when missing, and a placeholder record for each of its songs.
    void prepareDailyRecords(const DailyMusicPlan &plan, const QString &day, const QDateTime &now);
    // Gives given-up songs of the plans' latest batches a fresh slot; true when one was replaced.
    bool replenishFailedDailySongs();

    // The plan operations of the daily page; each saves before it returns and reports in dailyMessage.
    bool saveDailyPlan(const DailyMusicPlan &plan);
    void addDailyPlan(const QString &accountID, const QString &musicianID, const QString &musicianName, qint64 hour,
                      qint64 minute, qint64 count, bool autoUpload, bool useRank);
    void removeDailyPlan(const QString &planID);
    void toggleDailyPlan(const QString &planID);
    void pausePlansForDeletedAccount(const QString &accountID);
    void startArtistPlan(const QString &planID);
    void arrangeSelectedNewBatches(const FanqieUploadManager &manager);
    void retryDailyPlan(const QString &planID, const OptionalString &runID = std::nullopt);
    void skipArtistBatch(const QString &planID);

    // The body of a daily run; the scheduler performs the end-of-run steps after it. Tests put a
    // scripted body in its place; empty means runDailyTask.
    using DailyRunBody = std::function<QCoro::Task<>(DailyRunStart)>;
    DailyRunBody dailyRunBody;
    QCoro::Task<> runDailyTask(DailyRunStart start);

private:
    bool dailyPlanOfAccount(const DailyMusicPlan &plan) const;
    // Signed in, and no daily run, creative submission or TXT-folder batch at work.
    bool dailyWorkAllowed() const;
    // The plan's executionDay, else today.
    QString workingDay(const QString &planID, const QString &today) const;
    DailyMusicPlan *accountPlan(const QString &planID);
    void queueDailyPlan(const QString &planID);
    void startDailyPlan(const DailyMusicPlan &plan, const std::optional<DailyMusicRun> &resumed, bool isCandidate,
                        const QDateTime &now);
    QCoro::Task<> launchDailyRun(DailyRunStart start);
    // The run with this id, or null.
    DailyMusicRun *dailyRunByID(const QString &runID);
    // The run with this id; throws a cancellation when it is gone, so the task ends without an outcome.
    DailyMusicRun &liveDailyRun(const QString &runID);
    bool dailyAccountMatches(const DailyMusicPlan &plan) const;
    // The records file written at once; throws on failure (the point before a submission).
    void writeRecordsDurably();
    QCoro::Task<QList<ReferenceSong>> dailyCandidates(DailyRunStart start);
    QCoro::Task<QList<ReferenceSong>> dailyTopics(DailyRunStart start);
    QCoro::Task<> runDailySongs(DailyRunStart start, QList<ReferenceSong> topics);
    // Drafts (unless drafted before) and submits one song; throws the song's failure.
    QCoro::Task<> produceDailySong(DailyRunStart start, QString id, ReferenceSong topic);

public:

signals:
    void generationRecordsChanged();
    void lyricTemplateIDChanged();
    void alertRequested(const QString &message);

private:
    void readSettings();
    QCoro::Task<> loadGenerationRecordsInBackground();
    void applyRecordsRead(const std::shared_ptr<RecordsRead> &read);
    // What the records feed at start: the used-topic history, the import of existing songs.
    void finishRecordsLoad();
    // The used-topic history, read first if its start-up read is still on its way: every reader and
    // writer goes through here, so nothing decides or saves on a history that is not all in.
    StringMap &usedTopics();
    void ensureUsedTopics();
    QCoro::Task<> loadUsedTopicsInBackground();
    // Any thread.
    static StoredUsedTopics readStoredUsedTopics();
    // The stored history as read; entries made meanwhile go on top of it.
    void takeStoredUsedTopics(StoredUsedTopics stored);
    void loadDailyState();
    // session: the keychain read of the stored session, started by the caller.
    void startStartupTasks(QCoro::Task<QString> session);
    QCoro::Task<> restoreSessionAtStart(QCoro::Task<QString> session);
    QCoro::Task<> startKugouAtStart();
    QCoro::Task<> spinnerTimeout();

    Settings m_settings;
    GenerationRecordStore m_records;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QString m_lyricTemplateID;

    bool m_shouldRestoreSession = true;
    bool m_stopRequested = false;
    std::unique_ptr<PreviewPlayer> m_audioPlayer; // the one preview player, made at the first preview
    FolderChooser m_folderChooser;          // the open panel for folders; without one, choosing does nothing
    bool m_recordPollingStarted = false;
    StringSet m_activeRecordSyncs;
    QHash<QString, QString> m_savingSongFolders; // song folder -> id of the record saving into it now
    StringMap m_pendingLyricIDs;
    QDateTime m_lyricTemplatesCheckedAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    UsedTopicStore m_usedTopics;
    bool m_usedTopicsPending = true; // the stored history is not read yet
    RankCache m_rankCache;
    CancelToken m_rankLoadTask;
    QString m_rankLoadEpoch;
    qint64 m_referenceRequestSerial = 0;
    CancelToken m_kugouPollTask;
    qint64 m_kugouLoginSerial = 0; // counts login starts and logouts; a superseded QR creation is dropped
    CancelToken m_dailyExecutionTask;
    OptionalString m_activeDailyPlanID;
};

} // namespace hv
