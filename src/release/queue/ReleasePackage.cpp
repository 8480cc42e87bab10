// The offline release package of one job: audio, lyrics, square cover and the release data text in
// a folder of its own under "发行资料包", for a release by hand in Chrome.

#include "base/Errors.h"
#include "base/Json.h"
#include "release/model/FanqieUploadManager.h"
#include "release/model/SongArtifactStore.h"

#include <QDir>
#include <QPointer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace hv {

namespace {

const QString packagesFolderName = QStringLiteral("发行资料包");

// A job id as one folder name: a library song's id holds the "/" of an absolute path.
QString packageFolderName(const QString &id)
{
    QString name = id;
    for (QChar &c : name)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20)
            c = u'_';
    // Neither "." nor ".." nor a hidden folder the user would not see.
    if (name.isEmpty() || name.startsWith(u'.'))
        name.prepend(u'_');
    return name;
}

// The audio copy keeps a plain extension only; anything else is copied without one.
QString audioExtension(const QString &path)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,5}$"));
    const QString suffix = QFileInfo(path).suffix();
    return plain.match(suffix).hasMatch() ? suffix : QString();
}

// Removes what stands at path (a file or a link, never what a link points to).
void removeEntry(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return;
    if (!QFile::remove(path))
        throw PelloAppError(QStringLiteral("无法移除旧文件：") + path);
}

void copyInto(const QString &from, const QString &to)
{
    removeEntry(to);
    QFile source(from);
    if (!source.copy(to))
        throw PelloAppError(source.errorString());
}

void writeText(const QString &path, const QString &text)
{
    removeEntry(path); // a link would make the atomic write land wherever it points
    const QString failure = json::writeAtomically(path, text.toUtf8());
    if (!failure.isEmpty())
        throw PelloAppError(failure);
}

} // namespace

QString FanqieUploadManager::releasePackageFolder(const FanqieUploadJob &job)
{
    return QDir(QFileInfo(jobsURL()).absolutePath()).filePath(packagesFolderName + u'/' + packageFolderName(job.id));
}

QString FanqieUploadManager::releaseDataText(const FanqieUploadJob &job) const
{
    const FanqieMusicProfile profile = job.releaseProfile.value_or(FanqieMusicProfile{lyricist(), composer(), producer(), {}, {}});
    const auto orElse = [](const std::optional<QString> &value, const QString &fallback) {
        return value && !value->isEmpty() ? *value : fallback;
    };
    const QStringList lines{
        QStringLiteral("作品：") + job.title,
        QStringLiteral("版本：") + QString::number(job.version + 1),
        QStringLiteral("发行账号：") + accountLabel(),
        // The manager's stand in only for a job that has none: an empty value is the job's own.
        QStringLiteral("艺人：") + job.musicianName.value_or(artist()),
        QStringLiteral("音乐人ID：") + job.musicianID.value_or(selectedMusicianID()),
        QStringLiteral("作词：") + profile.lyricist,
        QStringLiteral("作曲：") + profile.composer,
        QStringLiteral("制作人：") + profile.producer,
        QStringLiteral("AI作品：") + (job.isAIWork.value_or(isAIWork()) ? QStringLiteral("是") : QStringLiteral("否")),
        QStringLiteral("番茄作品ID：") + orElse(job.officialWorkID, QStringLiteral("待录入")),
        QStringLiteral("本机状态：") + job.state,
        QStringLiteral("音频SHA256：") + orElse(job.audioSHA256, QStringLiteral("未计算")),
        QStringLiteral("请先核对官网是否已有该作品，再上传；授权方式和署名请本人核对。"),
    };
    return lines.join(u'\n') + u'\n';
}

void FanqieUploadManager::exportReleasePackage(const FanqieUploadJob &argument)
{
    if (jobsPending())
        return;
    if (isWorking())
        return;
    FanqieUploadJob job = argument;
    if (const FanqieUploadJob *stored = m_stores.jobs.find(argument.id))
        job = *stored;
    if (FanqieUploadJob::uploadableStates().contains(job.state)) {
        const std::optional<FanqieUploadJob> checked = preflight(job);
        if (!checked) {
            setMessage(QStringLiteral("请先处理素材预检问题"));
            return;
        }
        job = *checked;
    }

    const QString base = QDir(QFileInfo(jobsURL()).absolutePath()).filePath(packagesFolderName);
    const QString folder = releasePackageFolder(job);
    try {
        if (!QDir().mkpath(folder))
            throw PelloAppError(QStringLiteral("无法创建文件夹：") + folder);
        // Nothing is removed or copied unless the folder really is one level below the packages
        // folder (no link leads elsewhere).
        const QString canonicalBase = QFileInfo(base).canonicalFilePath();
        const QFileInfo canonical(QFileInfo(folder).canonicalFilePath());
        if (canonicalBase.isEmpty() || QFileInfo(folder).isSymLink() || canonical.absolutePath() != canonicalBase)
            throw PelloAppError(QStringLiteral("资料包文件夹不在发行资料包内：") + folder);
        const QDir dir(folder);
        copyInto(job.audioPath, dir.filePath(QStringLiteral("音频.") + audioExtension(job.audioPath)));
        writeText(dir.filePath(QStringLiteral("歌词.txt")), job.lyrics);
        copyInto(coverURL(job), dir.filePath(SongArtifactStore::coverFileName));
        writeText(dir.filePath(QStringLiteral("发行资料.txt")), releaseDataText(job));
    } catch (const std::exception &e) {
        setMessage(QStringLiteral("发行资料包准备失败：") + errorText(e));
        return;
    }
    const QString done = QStringLiteral("发行资料包已准备，可在 Chrome 使用；上传后请绑定官网作品 ID");
    setMessage(done);
    if (m_factories.openFolder) {
        // No file manager took the folder: the line says where it is, unless another has replaced it.
        QPointer self(this);
        m_factories.openFolder(folder, [self, done, folder](bool shown) {
            if (!shown && self && self->message() == done)
                self->setMessage(done + QStringLiteral("（文件夹：") + folder + QStringLiteral("）"));
        });
    }
}

} // namespace hv
