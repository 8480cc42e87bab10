#include "app/AppModel.h"
#include "generation/PreviewPlayer.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace hv {

bool AppModel::isPreviewPlaying() const
{
    return m_audioPlayer && m_audioPlayer->isPlaying();
}

QObject *AppModel::audioPlayer() const
{
    return m_audioPlayer ? m_audioPlayer->mediaPlayer() : nullptr;
}

void AppModel::togglePlayback(const QString &location)
{
    // Tolerant parsing: local paths with spaces are common in song titles.
    const QUrl parsed(location);
    if (location.isEmpty() || !parsed.isValid()) {
        presentAlert(QStringLiteral("音频地址无效"));
        return;
    }
    QUrl source;
    if (parsed.scheme() == u"https" || parsed.scheme() == u"http") {
        source = parsed;
    } else if (QFileInfo(location).isFile()) {
        source = QUrl::fromLocalFile(QFileInfo(location).absoluteFilePath());
    } else {
        presentAlert(QStringLiteral("本地音频不存在"));
        return;
    }

    if (m_playingPath == location && isPreviewPlaying()) {
        m_audioPlayer->pause();
        setPlayingPath(std::nullopt);
        return;
    }
    // A new player each time: pressing again starts from the beginning.
    m_audioPlayer = makePreviewPlayer();
    if (!m_audioPlayer) {
        setPlayingPath(std::nullopt);
        presentAlert(QStringLiteral("无法播放：音频组件缺失"));
        return;
    }
    m_audioPlayer->play(source);
    setPlayingPath(location);
}

void AppModel::openRecordFolder(const GenerationRecord &record)
{
    // Only a folder is opened: a file standing at that path would be launched by the desktop.
    if (record.outputFolder && QFileInfo(*record.outputFolder).isDir()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(*record.outputFolder));
        return;
    }
    presentAlert(QStringLiteral("这条记录没有可用的作品目录"));
}

} // namespace hv
