// One song by hand: choose a Kugou song, draft, edit, submit.
#include "app/AppModel.h"
#include "base/Detach.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "creative/TopicDedupPolicy.h"
#include "generation/RecordStatus.h"
#include "kugou/KugouClient.h"

#include <QPointer>
#include <QUuid>
#include <filesystem>
#include <system_error>

namespace hv {

namespace {

// What enqueueCreativeSong returns in place of a job number while the service has given none. It
// ends up in the message the user reads, so it is display text and not an error.
const QString waitingForRetry = QStringLiteral("等待自动重试");

QString newRequestID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// A missing key or a value of another kind gives the fallback. An empty string is still a string,
// so it is returned as it is and does not bring in the fallback.
QString stringMember(const QJsonObject &answer, QStringView key, const QString &fallback = QString())
{
    const QJsonValue value = answer.value(key);
    return value.isString() ? value.toString() : fallback;
}

// Creates the folder with its parents; an existing folder is fine.
void makeFolder(const QString &folder)
{
    if (folder.isEmpty())
        throw PelloAppError(QStringLiteral("请先选择成品文件夹"));
    std::error_code error;
    const std::filesystem::path path(folder.toStdString());
    std::filesystem::create_directories(path, error);
    std::error_code unused;
    // The folder's presence decides, not the error code: whatever create_directories reported, a
    // folder that is there is enough.
    if (std::filesystem::is_directory(path, unused))
        return;
    // With no error code and still no folder, the reason given is that a file of that name is in
    // the way.
    const QString reason = error ? QString::fromStdString(error.message()) : QStringLiteral("同名文件已存在");
    throw PelloAppError(QStringLiteral("无法创建成品文件夹“%1”：%2").arg(folder, reason));
}

} // namespace

// A rank title in original mode is applied at once, without a request or the busy flag. Every
// other case needs the song's lyrics, so the flag goes up here and loadReferenceLyrics takes it
// down.
void AppModel::selectReference(const ReferenceSong &song)
{
    if (m_creativeMode == u"original" && m_originalSource == u"rank") {
        // A rank song's title only names a new song; its lyrics are not wanted.
        setSelectedReference(song);
        setReferenceLyrics(QString());
        setDraftTitle(song.title);
        setCreativeTopic(QStringLiteral("以《") + song.title
                         + QStringLiteral("》为歌名创作全新故事和歌词，不参考或复用已有歌曲歌词。"));
        setCreativeMessage(QStringLiteral("已选择原创歌名《") + song.title + QStringLiteral("》"));
        return;
    }
    setCreativeBusy(true);
    detach(loadReferenceLyrics(song), "loadReferenceLyrics");
}

// The song is taken by value because this coroutine goes on after selectReference has returned,
// when the caller's reference may no longer be valid.
QCoro::Task<> AppModel::loadReferenceLyrics(ReferenceSong song)
{
    // Becomes null when the model is destroyed. It has to be checked after the co_await and before
    // any member is touched.
    QPointer self(this);
    QString lyrics;
    std::exception_ptr failure;
    try {
        lyrics = co_await KugouClient::lyrics(song.mid, song.title, song.artist);
    } catch (...) {
        // Kept for later instead of being handled here, so that the check for a living model comes
        // first for success and failure alike.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // The previous reference and its lyrics stay.
        setCreativeMessage(publicText(errorText(failure)));
    } else {
        // Lyrics and song are set together and only after a successful answer, so the shown
        // reference never gets the lyrics of another song.
        setReferenceLyrics(lyrics);
        setSelectedReference(song);
        setCreativeMessage(QStringLiteral("已读取《") + song.title + QStringLiteral("》参考歌词，可开始仿写"));
    }
    setCreativeBusy(false);
}

// Ids and songs are changed as copies and handed over as a pair, because the two must name the
// same picks. Songs keep the order of picking: with A and B picked, toggling A leaves B, and
// toggling A again gives B, A.
void AppModel::toggleReferenceSelection(const ReferenceSong &song)
{
    StringSet ids = m_selectedReferenceIDs;
    QList<ReferenceSong> songs = m_selectedReferences;
    // The result of remove tells the direction: true means the song was picked, so it is taken out
    // of the list as well.
    if (ids.remove(song.mid)) {
        songs.removeIf([&](const ReferenceSong &s) { return s.mid == song.mid; });
    } else {
        ids.insert(song.mid);
        songs.append(song);
    }
    setSelectedReferenceIDs(ids);
    setSelectedReferences(songs);
}

void AppModel::draftCreativeLyrics()
{
    setCreativeBusy(true);
    detach(runCreativeDraft(), "runCreativeDraft");
}

QCoro::Task<> AppModel::runCreativeDraft()
{
    QPointer self(this);
    // Named arguments: g++ 12 destroys some temporaries of a co_await expression twice.
    const QString topic = m_creativeTopic;
    // Topic, reference and lyrics are copied before the wait, so edits made while the service
    // writes do not reach this request.
    const OptionalReferenceSong reference = m_selectedReference;
    const QString referenceLyrics = m_referenceLyrics;
    // A wished title is passed on in original mode only. In other modes requestCreativeDraft sends
    // the reference's title and has no use for this one.
    const QString desiredTitle = m_creativeMode == u"original" ? m_draftTitle : QString();
    const OptionalString current; // mode, arrangement, request id and template: the model's own
    QJsonObject answer;
    std::exception_ptr failure;
    try {
        answer = co_await requestCreativeDraft(topic, reference, referenceLyrics, current, current, desiredTitle,
                                               current, current);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        setCreativeMessage(publicText(errorText(failure)));
    } else {
        // Success overwrites all three draft fields, and a title or lyrics missing from the answer
        // become empty. A failure leaves the draft as it was. Without a style prompt the general
        // style is used, as it stands after the wait.
        setDraftTitle(stringMember(answer, u"title"));
        setDraftLyrics(stringMember(answer, u"lyrics"));
        setDraftStyle(stringMember(answer, u"stylePrompt", m_style));
        setCreativeMessage(QStringLiteral("歌词已生成，请检查后提交"));
    }
    setCreativeBusy(false);
}

void AppModel::submitCreativeSong()
{
    // Text made of spaces counts as missing, but the trimmed copy serves only this check; the
    // draft is submitted as typed. Both early returns come before the busy flag is raised, so they
    // need not lower it.
    if (m_draftTitle.trimmed().isEmpty() || m_draftLyrics.trimmed().isEmpty()) {
        setCreativeMessage(QStringLiteral("请先生成或填写歌名和歌词"));
        return;
    }
    if (m_outputFolder.isEmpty()) {
        setCreativeMessage(QStringLiteral("请先在文件夹生成页选择成品文件夹"));
        return;
    }
    setCreativeBusy(true);
    // The draft's own style wins over the general one. All three texts are passed by value, so
    // editing the page afterwards does not change the song being submitted.
    detach(runCreativeSubmission(m_draftTitle, m_draftLyrics, m_draftStyle.isEmpty() ? m_style : m_draftStyle), "runCreativeSubmission");
}

QCoro::Task<> AppModel::runCreativeSubmission(QString title, QString lyrics, QString tags)
{
    QPointer self(this);
    QString result;
    std::exception_ptr failure;
    try {
        // An empty id makes enqueueCreativeSong create a new one, so every submission by hand is a
        // request of its own.
        const OptionalString newRequest;
        result = co_await enqueueCreativeSong(title, lyrics, tags, newRequest);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        setCreativeMessage(publicText(errorText(failure)));
    else
        setCreativeMessage(QStringLiteral("《") + title + QStringLiteral("》已提交，任务号：") + result);
    setCreativeBusy(false);
}

// The order matters. The folder comes first because makeFolder throws, and a bad folder must leave
// neither a used topic nor a record behind. The topic and the record are then stored before
// syncRecord starts the submission. The result is the job number, or the waiting text when there
// is none yet.
QCoro::Task<QString> AppModel::enqueueCreativeSong(QString title, QString lyrics, QString tags, OptionalString requestID)
{
    makeFolder(m_outputFolder);
    const QString id = requestID.value_or(newRequestID());

    // Marked before the submission: a song whose submission fails still used its topic.
    if (!usedTopics().contains(id)) {
        // Keyed by request id, so calling again with the same id does not mark the topic twice.
        // The stored value is the title's key from TopicDedupPolicy, not the title itself.
        usedTopics().insert(id, TopicDedupPolicy::key(title));
        saveUsedTopicRequests();
    }

    addGenerationRecord(id, title, RecordStatus::generating);
    const QDateTime now = clock().now();
    updateRecord(id, [&](GenerationRecord &r) {
        r.workflow = true;
        r.lyrics = lyrics;
        r.dailyStyle = tags;
        r.processingStartedAt = now;
    });
    // Stored before the first wait, so the song is already on record while the submission is under
    // way.
    saveGenerationRecords();

    QPointer self(this);
    co_await syncRecord(id);
    if (!self)
        co_return waitingForRetry;

    QString result = waitingForRetry;
    // Looked up again by id, since the record may have gone during the wait; the result then stays
    // the waiting text.
    if (const GenerationRecord *record = recordByID(id)) {
        if (record->apiJobId)
            result = *record->apiJobId;
        // The status says what the pass did; the polling takes a failed submission up again.
        updateRecord(id, [](GenerationRecord &r) { r.error.reset(); });
        saveGenerationRecords();
    }
    // Started with or without a job number, so a song that is still waiting gets its next try from
    // the polling.
    startRecordPolling();
    co_return result;
}

} // namespace hv
