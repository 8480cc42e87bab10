/*
 * Builds the application model's core: it wires the record, settings and topic stores to the log,
 * restores stored state, and starts the session, Kugou and spinner tasks. The constructor has two
 * routes. One reads everything in line; the other hands the work to a detached coroutine and
 * returns with the records still loading. On both, settings are read before the start-up tasks
 * begin. Code that resumes after a wait goes through a QPointer, as the model may be gone by then.
 * Messages for the user pass through publicText().
 */
#include "app/AppModel.h"
#include "base/Detach.h"
#include "base/Http.h"
#include "base/AppIdentity.h"
#include "base/Clock.h"
#include "app/SessionStore.h"
#include "base/UserLocale.h"
#include "daily/StoredValues.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QStandardPaths>
#include <QUuid>
#include <QtConcurrent>
#include <qcoro/qcorofuture.h>

namespace hv {

using namespace std::chrono_literals;

namespace {

// All or nothing: one entry that is not an object, or lacks a string id or name, discards the
// stored list, so two good entries and one nameless one give the built-in catalogue. A stored
// empty array is valid and gives an empty list.
QList<LyricStyleTemplate> decodeTemplateCatalogue(const std::optional<QByteArray> &data)
{
    if (!data)
        return LyricStyleTemplate::builtInCatalogue();
    const QJsonDocument doc = QJsonDocument::fromJson(*data);
    if (!doc.isArray())
        return LyricStyleTemplate::builtInCatalogue();
    QList<LyricStyleTemplate> out;
    for (const QJsonValue &v : doc.array()) {
        const QJsonObject o = v.toObject();
        if (!v.isObject() || !o.value(u"id").isString() || !o.value(u"name").isString())
            return LyricStyleTemplate::builtInCatalogue();
        out.append({o.value(u"id").toString(), o.value(u"name").toString()});
    }
    return out;
}

QString defaultOutputFolder()
{
    // Qt may return an empty path here; Downloads under the home folder then stands in. The folder
    // is only named, not created.
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return QDir(downloads.isEmpty() ? QDir::homePath() + QStringLiteral("/Downloads") : downloads)
        .filePath(QStringLiteral("澜禾音乐成品"));
}

} // namespace

// The store paths and connections are set before either route loads anything, so a change or
// failed save during loading is already heard.
AppModel::AppModel(RecordsLoad load) : m_records(encodeGenerationRecord, generationRecordsFraming()), m_network(http::makeManager())
{
    m_records.setPath(recordsFileURL(false));
    connect(&m_records, &StoreBase::changed, this, &AppModel::generationRecordsChanged);
    connect(&m_records, &StoreBase::saveFailed, this,
            [this](const QString &failure) { appendLog(QStringLiteral("⚠️ 生成记录保存失败：") + failure); });
    connect(&SettingsEvents::instance(), &SettingsEvents::saveFailed, this, [this](const QString &reason, bool repeated) {
        appendLog(QStringLiteral("⚠️ 设置保存失败：") + reason);
        // Said once while the saves keep failing; the log has every one.
        if (!repeated)
            presentAlert(QStringLiteral("设置保存失败：") + reason);
    });
    m_usedTopics.setPath(usedTopicsFileURL());
    connect(&m_usedTopics, &StoreBase::saveFailed, this,
            [this](const QString &failure) { appendLog(QStringLiteral("⚠️ 选题去重历史保存失败：") + failure); });
    if (load == RecordsLoad::Background) {
        // Nothing is written before the stored records are in.
        m_records.holdSaves(true);
        setRecordsLoading(true);
        // On a worker the settings file is read while the keychain answers; until both are in, the
        // window shows the spinner, which needs neither. The used-topic history follows on a worker.
        const auto start = [](QPointer<AppModel> self) -> QCoro::Task<> {
            // The session is taken once the settings are in, as before.
            QCoro::Task<QString> session = SessionStore::load(false);
            // The lookup's answer is dropped; the call is there to get the file read off this
            // thread. It uses a Settings object of its own, so m_settings is not shared with the
            // worker.
            QFuture<void> reading = QtConcurrent::run([] { Settings().contains(QStringLiteral("loginEmail")); });
            co_await reading;
            if (!self)
                co_return;
            self->readSettings();
            self->loadDailyState();
            // The keychain read is already under way; moving the task hands over that same read
            // instead of starting a second one.
            self->startStartupTasks(std::move(session));
            detach(self->loadUsedTopicsInBackground(), "loadUsedTopicsInBackground");
            co_await self->loadGenerationRecordsInBackground();
        };
        // The pointer is passed as an argument because the coroutine frame keeps its own copy. A
        // capture would live in the lambda object, which is gone once the constructor returns.
        detach(start(QPointer(this)), "startInBackground");
        return;
    }
    readSettings();
    ensureUsedTopics();
    loadDailyState();
    // Must come before finishRecordsLoad(), which takes an empty list as a reason to import.
    loadGenerationRecords();
    finishRecordsLoad();
    startStartupTasks(SessionStore::load(false));
}

void AppModel::finishRecordsLoad()
{
    migrateUsedTopics();
    // A missing flag counts as false. Once it is true, an empty list stays empty and no audio is
    // imported.
    if (generationRecords().isEmpty() && !m_settings.boolean(QStringLiteral("cacheCleanupPerformed")).value_or(false))
        importExistingAudioRecords();
}

AppModel::~AppModel()
{
    // Both flushes run in the destructor body, while the stores and the connections that log a
    // failure still exist.
    flushGenerationRecords();
    flushUsedTopics();
}

void AppModel::readSettings()
{
    Settings &s = m_settings;
    m_loginEmail = s.string(QStringLiteral("loginEmail"), {});
    m_style = s.string(QStringLiteral("style"), QStringLiteral("伤感情歌"));
    m_negativeTags = s.string(QStringLiteral("negativeTags"), {});
    m_vocalGender = s.string(QStringLiteral("vocalGender"), QStringLiteral("auto"));
    m_model = s.string(QStringLiteral("model"), QStringLiteral("pello_suno"));
    // A missing value gives 0 and a negative one is raised to 0, so -5 becomes 0; saveSettings()
    // applies the same floor.
    m_submitInterval = std::max<qint64>(0, s.integer(QStringLiteral("submitInterval")).value_or(0));
    m_outputFolder = s.string(QStringLiteral("outputFolder"), defaultOutputFolder());
    const auto report = [this](const QString &message) { appendLog(message); };
    m_pendingLyricIDs = loadStringMap(s, QStringLiteral("pendingLyricDraftRequests"), report);
    m_lyricTemplateID = s.string(QStringLiteral("lyricTemplateID"), QStringLiteral("system"));
    m_lyricTemplates = decodeTemplateCatalogue(s.data(QStringLiteral("lyricTemplateCatalog")));

    m_queuedDailyPlanIDs = s.stringList(QStringLiteral("queuedDailyPlanIDs")).value_or(QStringList{});
    m_rankLoadEpoch = QUuid::createUuid().toString(QUuid::WithoutBraces);

    // Older versions stored retired model names; only a missing key or those names map to the default.
    const auto storedMv = s.string(QStringLiteral("mv"));
    if (!storedMv || *storedMv == u"chirp-v3-0" || *storedMv == u"chirp-v3-5")
        m_mv = QStringLiteral("chirp-hawk");
    else
        m_mv = *storedMv;
}

void AppModel::startStartupTasks(QCoro::Task<QString> session)
{
    detach(restoreSessionAtStart(std::move(session)), "restoreSessionAtStart");
    detach(startKugouAtStart(), "startKugouAtStart");
    detach(spinnerTimeout(), "spinnerTimeout");
}

QCoro::Task<> AppModel::restoreSessionAtStart(QCoro::Task<QString> session)
{
    QPointer self(this);
    const QString token = co_await session;
    if (!self)
        co_return;
    // A sign-in that finished first turned m_shouldRestoreSession off: the late read must not override it.
    if (m_shouldRestoreSession && !m_isAuthenticated && !token.isEmpty()) {
        // The key is set before the signed-in flag, so code reacting to the flag finds the key in
        // place.
        setApiKey(token);
        setIsAuthenticated(true);
    }
    // Also reached with an empty token or after a newer sign-in, so the spinner ends in those
    // cases too.
    setCheckingSession(false);
}

// Limits only the spinner, not the keychain read: if the token takes five seconds, the spinner
// ends at three and the session is still restored at five.
QCoro::Task<> AppModel::spinnerTimeout()
{
    QPointer self(this);
    co_await clock().sleep(3s);
    if (self)
        self->setCheckingSession(false);
}

// Stores the id at once, since saveSettings() does not write it, and emits even when the id is
// unchanged.
void AppModel::setLyricTemplateID(const QString &id)
{
    m_lyricTemplateID = id;
    m_settings.setString(QStringLiteral("lyricTemplateID"), id);
    emit lyricTemplateIDChanged();
}

bool AppModel::saveSettings()
{
    m_settings.setString(QStringLiteral("style"), m_style);
    m_settings.setString(QStringLiteral("negativeTags"), m_negativeTags);
    m_settings.setString(QStringLiteral("vocalGender"), m_vocalGender);
    m_settings.setString(QStringLiteral("mv"), m_mv);
    m_settings.setString(QStringLiteral("model"), m_model);
    m_settings.setInteger(QStringLiteral("submitInterval"), std::max<qint64>(0, m_submitInterval));
    // sync() returns the failure text, so an empty string means success.
    return m_settings.sync().isEmpty();
}

// Matching is case-sensitive, so a lower-case model id passes through unchanged.
QString AppModel::publicText(const QString &text)
{
    QString out = text;
    out.replace(QStringLiteral("佩洛"), QStringLiteral("澜禾"));
    out.replace(QStringLiteral("Pello"), QStringLiteral("Halvora"));
    return out;
}

void AppModel::presentAlert(const QString &message) { emit alertRequested(publicText(message)); }

void AppModel::appendLog(const QString &message)
{
    const QString time = standardTimeText(clock().now());
    setLogText(m_logText + u'[' + time + QStringLiteral("] ") + publicText(message) + u'\n');
}

} // namespace hv
