#include "generation/LyricFolder.h"
#include "base/Detach.h"
#include "app/AppModel.h"
#include "generation/AudioListing.h"

#include <QDir>
#include <QRegularExpression>
#include <cerrno>
#include <dirent.h>

namespace hv {

namespace LyricFolder {

Listing list(const QString &folder)
{
    // QDir lists an unreadable folder as empty; ask the system so the user learns why.
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return {{}, qt_error_string(errno)};
    ::closedir(dir);

    QStringList files;
    for (const QFileInfo &entry : AudioListing::entries(folder)) {
        const QString name = entry.fileName();
        if (AudioListing::isHiddenName(name) || entry.suffix().toLower() != u"txt")
            continue;
        files << QDir(folder).filePath(name);
    }
    AudioListing::sortByName(files);
    return {files, std::nullopt};
}

qsizetype limitFor(const QString &countOption, qsizetype available)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (!decimal.match(countOption).hasMatch())
        return available;
    bool ok = false;
    const qlonglong count = countOption.toLongLong(&ok);
    if (!ok) // more digits than fit: larger than any list
        return countOption.startsWith(u'-') ? 0 : available;
    return std::clamp<qlonglong>(count, 0, available);
}

} // namespace LyricFolder

void AppModel::chooseSource()
{
    // The running batch and its monitors follow the current list; replacing it would send their
    // updates to the wrong songs.
    if (m_isRunning) {
        presentAlert(QStringLiteral("批量任务进行中，请先停止并等待结束后再选择歌词文件夹"));
        return;
    }
    if (!m_folderChooser)
        return;
    const std::optional<QString> chosen = m_folderChooser({QStringLiteral("选择歌词文件夹"), false});
    if (!chosen || chosen->isEmpty())
        return;
    const QString folder = QDir::cleanPath(*chosen);
    setSourceFolder(folder);
    if (m_outputFolder.isEmpty())
        setOutputFolder(QDir(folder).filePath(QStringLiteral("澜禾成品")));

    const LyricFolder::Listing listing = LyricFolder::list(folder);
    if (listing.error) {
        presentAlert(QStringLiteral("读取歌词目录失败：") + *listing.error);
        return;
    }
    QList<SongItem> items;
    for (const QString &file : listing.files) {
        SongItem item;
        item.url = file;
        items << item;
    }
    setSongs(items);
    const QString count = QString::number(items.size());
    setSummary(QStringLiteral("已找到 ") + count + QStringLiteral(" 个根目录 TXT 文件"));
    appendLog(QStringLiteral("已读取歌词目录：") + count + QStringLiteral(" 首（不会读取子文件夹）"));
}

void AppModel::chooseOutput()
{
    if (!m_folderChooser)
        return;
    const std::optional<QString> chosen = m_folderChooser({QStringLiteral("选择成品文件夹"), true});
    if (chosen && !chosen->isEmpty())
        setOutputFolder(QDir::cleanPath(*chosen));
}

QString AppModel::displayPath(const QString &path)
{
    if (path.contains(QStringLiteral("佩洛")))
        return QStringLiteral("已选择旧版目录（可点“选择…”更换）");
    return path;
}

void AppModel::start()
{
    // A second run over the same list would interleave with the first one's updates.
    if (m_isRunning)
        return;
    if (!m_isAuthenticated || m_apiKey.isEmpty()) {
        presentAlert(QStringLiteral("请先使用澜禾网站账号登录"));
        return;
    }
    if (m_songs.isEmpty()) {
        presentAlert(QStringLiteral("请先选择包含 TXT 歌词的文件夹"));
        return;
    }
    if (m_outputFolder.isEmpty()) {
        presentAlert(QStringLiteral("请选择成品文件夹"));
        return;
    }
    saveSettings();
    m_settings.setString(QStringLiteral("outputFolder"), m_outputFolder);
    m_stopRequested = false;
    setIsRunning(true);
    detach(runBatch(), "runBatch"); // runs on by itself; it only watches m_stopRequested
}

void AppModel::stop()
{
    m_stopRequested = true;
    setSummary(QStringLiteral("正在停止；当前请求结束后停止…"));
}

void AppModel::updateSong(const QString &itemID, const std::function<void(SongItem &)> &change)
{
    for (qsizetype i = 0; i < m_songs.size(); ++i) {
        if (m_songs[i].id == itemID) {
            change(m_songs[i]);
            emit songsChanged();
            return;
        }
    }
}

} // namespace hv
