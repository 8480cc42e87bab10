#pragma once

#include "app/CancelToken.h"
#include "app/Property.h"
#include "app/ServiceRequest.h"
#include "app/Settings.h"
#include "creative/CreativeTypes.h"
#include "daily/DailyTypes.h"
#include "generation/GenerationRecord.h"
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
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace hv {

using StringSet = QSet<QString>;
using CountMap = QMap<QString, qint64>;
using OptionalString = std::optional<QString>;
using OptionalReferenceSong = std::optional<ReferenceSong>;
using OptionalReferenceRank = std::optional<ReferenceRank>;
using RankCache = QMap<qint64, QList<ReferenceSong>>;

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
    HV_PROPERTY(GenerationRecordList, generationRecords, setGenerationRecords);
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
    AppModel();
    ~AppModel() override;

    // ---- plain (not published) state ------------------------------------------------------
    bool shouldRestoreSession = true;
    bool stopRequested = false;
    QObject *audioPlayer = nullptr;
    bool recordPollingStarted = false;
    StringSet activeRecordSyncs;
    StringMap pendingLyricIDs;
    QDateTime lyricTemplatesCheckedAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    StringMap usedTopicRequests;
    RankCache rankCache;
    CancelToken rankLoadTask;
    QString rankLoadEpoch;
    qint64 referenceRequestSerial = 0;
    CancelToken kugouPollTask;
    qint64 kugouLoginSerial = 0; // counts login starts and logouts; a superseded QR creation is dropped
    CancelToken dailyExecutionTask;
    OptionalString activeDailyPlanID;

    Settings &settings() { return m_settings; }
    QNetworkAccessManager &network() { return *m_network; }

    // ---- shell: model core ----------------------------------------------------------------
    const QString &lyricTemplateID() const { return m_lyricTemplateID; }
    void setLyricTemplateID(const QString &id);
    bool saveSettings();
    static QString publicText(const QString &text);
    void appendLog(const QString &message);

    // ---- shell: request helper ------------------------------------------------------------
    // The service base address (setting "serviceBaseURL"); invalid when unset or not acceptable.
    QUrl serviceBaseURL() const;
    // The four-character prefix of session tokens (setting "sessionTokenPrefix").
    QString sessionTokenPrefix() const;
    ServiceRequest serviceRequest(const QString &path, int timeoutSeconds) const;
    void addAuth(ServiceRequest &request) const;
    QCoro::Task<QJsonObject> sendRequest(ServiceRequest request, CancelToken token = {});

    // ---- shell: session and account -------------------------------------------------------

    // ---- generation: records --------------------------------------------------------------
    static QString recordsFileURL(bool legacy);
    void loadGenerationRecords();
    void saveGenerationRecords();
    void addGenerationRecord(const QString &id, const QString &title, const QString &status);
    qint64 executingTaskCount() const;
    qint64 attentionTaskCount() const;
    // The first record with this id in list order, or null. The pointer is valid until the list changes.
    GenerationRecord *recordByID(const QString &id);
    // Applies a change to the first record with this id and publishes the list; false when gone.
    bool updateRecord(const QString &id, const std::function<void(GenerationRecord &)> &change);

    // ---- generation: submission, sync, polling --------------------------------------------

    // ---- generation: TXT-folder batch, playback, import -----------------------------------
    void importExistingAudioRecords();

    // ---- generation: deletion and cleanup -------------------------------------------------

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

    // ---- daily plans ----------------------------------------------------------------------
    void saveDailyState();

signals:
    void lyricTemplateIDChanged();

private:
    void readSettings();
    void loadDailyState();
    void startStartupTasks();
    QCoro::Task<> restoreSessionAtStart();
    QCoro::Task<> startKugouAtStart();
    QCoro::Task<> spinnerTimeout();

    Settings m_settings;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QString m_lyricTemplateID;
};

} // namespace hv
