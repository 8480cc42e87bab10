// The material check before an upload: binding, title, lyrics, audio and cover of one job, and the
// run over the selected account's jobs.

#include "base/Errors.h"
#include "base/Settings.h"
#include "release/model/FanqieUploadManager.h"
#include "release/model/SongArtifactStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <cmath>

namespace hv {

namespace {

// Audio is hashed in pieces of this size, so memory use does not grow with the file.
constexpr qint64 digestChunk = 1'048'576;
// ffprobe reads a few headers; a hung one must not hold the window for long.
constexpr int probeTimeoutMs = 15'000;

const QSet<QString> &excludedFromRun()
{
    static const QSet<QString> states{QStringLiteral("已提交"), QStringLiteral("审核中"), QStringLiteral("已上架")};
    return states;
}

// A job in one of these states makes another job with the same audio a duplicate, wherever the two
// stand in the list.
const QSet<QString> &duplicateWitnessStates()
{
    static const QSet<QString> states{QStringLiteral("等待授权"), QStringLiteral("审核中"), QStringLiteral("已上架")};
    return states;
}

// Matches at the end of the title only, with either kind of bracket: 晨光（后缀2） is a placeholder,
// 晨光（后缀2）版 is not.
bool placeholderTitle(const QString &title)
{
    static const QRegularExpression pattern(QStringLiteral("[（(]后缀[0-9]+[）)]$"));
    return pattern.match(title).hasMatch();
}

// True for empty text as well, so callers have to test for that themselves, as validationError
// does.
bool allNumeric(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isNumber(); });
}

QString ffprobeProgram()
{
    // An unset or relative setting, such as plain "ffprobe", is not looked up in the search path;
    // the fixed program is used instead.
    const QString value = Settings().string(QStringLiteral("ffprobePath"), {}).trimmed();
    return QDir::isAbsolutePath(value) ? value : QStringLiteral("/usr/bin/ffprobe");
}

// The zeros mean that nothing playable was found; preflight turns them into an issue.
struct AudioFacts
{
    double seconds = 0;
    int channels = 0;
};

// Duration and channel count as ffprobe reports them. Throws when the file cannot be opened; a file
// that opens but does not decode reports no duration and no channels.
AudioFacts probeAudio(const QString &path)
{
    // Opened only to get the system's reason for a missing or unreadable file; ffprobe then opens
    // it by itself.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PelloAppError(file.errorString());
    file.close();
    QProcess probe;
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    // The absolute path keeps a name beginning with "-" from reading as an option.
    probe.start(ffprobeProgram(), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                   QStringLiteral("format=duration:stream=channels,codec_type"),
                                   QStringLiteral("-of"), QStringLiteral("json"),
                                   QFileInfo(path).absoluteFilePath()});
    if (!probe.waitForStarted(probeTimeoutMs))
        throw PelloAppError(QStringLiteral("无法启动音频检查程序 ") + ffprobeProgram());
    // A program that does not start throws, while one that hangs is killed and yields empty facts,
    // so the digest and cover steps still run. The waits add up to at most 15 + 15 + 2 seconds.
    if (!probe.waitForFinished(probeTimeoutMs)) {
        probe.kill();
        probe.waitForFinished(2000);
        return {};
    }
    if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return {};
    const QJsonObject root = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    AudioFacts facts;
    // ffprobe writes the duration as a JSON string, so it is read as text first; a missing or
    // unreadable value becomes 0.
    facts.seconds = root.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
    // Only audio streams count, because an embedded cover picture appears as a video stream. Of
    // several audio streams the highest channel count is kept.
    for (const QJsonValue &stream : root.value(QStringLiteral("streams")).toArray())
        if (stream[QStringLiteral("codec_type")].toString() == u"audio")
            facts.channels = std::max(facts.channels, stream[QStringLiteral("channels")].toInt());
    return facts;
}

bool sameAccount(const FanqieUploadJob &a, const FanqieUploadJob &b) { return a.accountID == b.accountID; }

} // namespace

// Gives the SHA-256 as lower-case hex. A read error throws, so the hash of a partly read file is
// never returned and compared.
QString FanqieUploadManager::audioDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PelloAppError(file.errorString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk(digestChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(chunk.data(), digestChunk);
        if (got < 0)
            throw PelloAppError(file.errorString());
        if (got == 0)
            break;
        hash.addData(QByteArrayView(chunk.constData(), got));
    }
    return QString::fromLatin1(hash.result().toHex());
}

// Returns the first finding only. The account comes first because the artist and musician ID
// compared after it are those of the selected account.
std::optional<QString> FanqieUploadManager::validationError(const FanqieUploadJob &job) const
{
    if (!job.accountID || *job.accountID != selectedAccountID())
        return QStringLiteral("请切换到这首歌所属的番茄账号");
    if (job.musicianName && !job.musicianName->isEmpty() && *job.musicianName != artist())
        return QStringLiteral("绑定的音乐人是 ") + *job.musicianName + QStringLiteral("，请核对");
    if (job.musicianID && !job.musicianID->isEmpty() && *job.musicianID != selectedMusicianID())
        return QStringLiteral("绑定的音乐人 ID 是 ") + *job.musicianID + QStringLiteral("，请核对");
    if (job.lyrics.trimmed().isEmpty())
        return QStringLiteral("缺少歌词 TXT");
    if (!QFileInfo::exists(job.audioPath))
        return QStringLiteral("本地音频已不存在");
    if (artist().trimmed().isEmpty())
        return QStringLiteral("任务未绑定歌手，请在每日任务中选择音乐人");
    const QString id = selectedMusicianID();
    // Name and ID must match the same collected musician; the name alone could belong to a
    // namesake.
    const bool collected = std::any_of(musicianCandidates().cbegin(), musicianCandidates().cend(),
                                       [&](const FanqieMusician &m) { return m.id == id && m.name == artist(); });
    if (id.isEmpty() || !allNumeric(id) || !collected)
        return QStringLiteral("请先采集并选定完整音乐人 ID，避免同名艺人绑定错误");
    return std::nullopt;
}

// Only the argument's id is used. The checks work on a copy of the stored job, gather their
// findings in issues, and the copy is written back whether it passed or not. The caller gets a job
// only when there was no issue.
std::optional<FanqieUploadJob> FanqieUploadManager::preflight(const FanqieUploadJob &argument)
{
    if (jobsPending())
        return std::nullopt;
    const qsizetype index = m_stores.jobs.indexOf(argument.id);
    if (index < 0)
        return std::nullopt;
    FanqieUploadJob job = m_stores.jobs.at(index);

    QStringList issues;
    if (const std::optional<QString> invalid = validationError(job))
        issues.append(*invalid);
    // validationError stops at its first finding, so this brings up a different musician also when
    // the account or the name was reported first.
    if (job.musicianID && !job.musicianID->isEmpty() && *job.musicianID != selectedMusicianID())
        issues.append(QStringLiteral("这首歌已绑定其他音乐人，请切换到对应音乐人后预检"));
    if (job.title.trimmed().isEmpty())
        issues.append(QStringLiteral("缺少作品名称"));
    if (placeholderTitle(job.title))
        issues.append(QStringLiteral("作品名称仍是占位后缀，请设置正式发行名称"));
    // Only the later version is faulted: if versions 0 and 1 are both called 晨光, version 0 can
    // pass and version 1 needs a suffix.
    if (job.version >= 1) {
        const bool sameName = std::any_of(jobs().cbegin(), jobs().cend(), [&](const FanqieUploadJob &other) {
            return other.id != job.id && sameAccount(other, job) && other.recordID == job.recordID
                && other.version < job.version && other.title == job.title;
        });
        if (sameName)
            issues.append(QStringLiteral("两个版本发行名称相同，请为后一个版本设置正式后缀"));
    }

    // The material steps: a failed fatal step ends them with its reason.
    try {
        const AudioFacts audio = probeAudio(job.audioPath);
        // The finite test is needed beside the comparison, because NaN <= 0 is false. An
        // undecodable file is only noted, so the cover is still checked in the same run.
        if (!std::isfinite(audio.seconds) || audio.seconds <= 0 || audio.channels < 1)
            issues.append(QStringLiteral("音频无法正常解码或时长为零"));

        const QString digest = audioDigest(job.audioPath);
        // Kept on the job even when it fails, so that later checks of other jobs can compare with
        // it.
        job.audioSHA256 = digest;
        bool duplicate = false;
        for (qsizetype i = 0; i < jobs().size() && !duplicate; ++i) {
            const FanqieUploadJob &other = jobs().at(i);
            if (other.id == job.id || !sameAccount(other, job) || other.audioSHA256 != digest)
                continue;
            // Of two new jobs with the same audio in rows 3 and 8, row 3 can pass and row 8 is the
            // duplicate. An earlier row with open issues does not count, and a later one counts
            // only with a work ID or a witness state.
            duplicate = (i < index && (!other.preflightIssues || other.preflightIssues->isEmpty()))
                || other.officialWorkID.has_value() || duplicateWitnessStates().contains(other.state);
        }
        if (duplicate)
            issues.append(QStringLiteral("该账号已有相同音频的发行记录，请核对后移除重复项"));

        const QString cover = coverURL(job);
        QFile file(cover);
        if (!file.open(QIODevice::ReadOnly))
            throw PelloAppError(file.errorString());
        // Decoded from the bytes, so the picture's content and not its file ending decides the
        // format.
        const QImage image = QImage::fromData(file.readAll());
        if (file.error() != QFileDevice::NoError)
            throw PelloAppError(file.errorString());
        if (image.isNull() || image.width() < 1 || image.width() != image.height())
            throw PelloAppError(QStringLiteral("封面无法读取或不是正方形，请重新选择"));
        // Set only after the picture passed; when a step throws, the job keeps its former cover
        // paths.
        job.preparedCoverPath = cover;
        job.originalCoverPath = cover;
    } catch (const std::exception &e) {
        issues.append(QStringLiteral("素材检查失败：") + errorText(e));
    }

    job.preflightIssues = issues;
    if (!issues.isEmpty()) {
        job.state = QStringLiteral("资料不全");
        job.detail = issues.join(u'；');
    } else {
        // The current settings enter the job only on a pass. A profile it already has is kept,
        // except that a portal account name replaces lyricist and composer; the producer stays.
        job.isAIWork = isAIWork();
        if (!job.releaseProfile)
            job.releaseProfile = FanqieMusicProfile{lyricist(), composer(), producer(),
                                                    job.preparedCoverPath.value_or(QString()), releaseCoverSize()};
        if (!portalAccountName().isEmpty()) {
            job.releaseProfile->lyricist = portalAccountName();
            job.releaseProfile->composer = portalAccountName();
        }
        job.musicianName = artist();
        job.useAccountSelf = useAccountSelf();
        job.musicianID = selectedMusicianID();
        job.state = QStringLiteral("预检通过");
        job.detail = QStringLiteral("音频可解码、歌词齐全、封面可读取；音乐人与署名已保存");
    }
    // Replaces the whole stored job by the copy. A step added above must write to the copy, as a
    // change made to the stored job meanwhile would be lost here.
    m_stores.jobs.update(job.id, [&](FanqieUploadJob &stored) { stored = job; });
    persist();
    if (!issues.isEmpty())
        return std::nullopt;
    return job;
}

void FanqieUploadManager::runPreflight(const IDSet &recordIDs, const IDSet &jobIDs)
{
    if (jobsPending())
        return;
    if (isWorking())
        return;
    // Runs first, so that lyrics lying beside the audio are not reported as missing.
    refreshMissingLyrics();
    // The ids are gathered before the checks start, because preflight rewrites jobs in the list
    // this loop reads.
    QStringList selected;
    for (const FanqieUploadJob &job : visibleJobs()) {
        if (job.releaseMark == FanqieUploadJob::releasedMark || excludedFromRun().contains(job.state)
            || !FanqieUploadJob::uploadableStates().contains(job.state))
            continue;
        // Paused jobs are left out only when the run is limited to records; otherwise they are
        // checked like the rest.
        if (recordIDs && job.isPaused())
            continue;
        if (jobIDs && !jobIDs->contains(job.id))
            continue;
        // A run for given records takes only jobs bound to the selected musician; a job with no
        // musician is passed over.
        if (recordIDs && (!recordIDs->contains(job.recordID) || !job.musicianID || *job.musicianID != selectedMusicianID()))
            continue;
        selected.append(job.id);
    }
    int passed = 0;
    for (const QString &id : selected) {
        FanqieUploadJob key;
        key.id = id;
        if (preflight(key))
            ++passed;
    }
    // With 5 jobs selected and 3 passed it reads 3 and 2. The message replaces the one
    // refreshMissingLyrics may have set.
    const QString summary = QStringLiteral("预检通过 %1 首 · 需补资料 %2 首").arg(passed).arg(selected.size() - passed);
    setPreflightSummary(summary);
    setMessage(summary);
}

} // namespace hv
