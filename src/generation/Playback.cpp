#include "app/AppModel.h"

#include <QAudioOutput>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

namespace hv {

bool AppModel::isPreviewPlaying() const
{
    if (!m_audioPlayer || m_audioPlayer->playbackState() != QMediaPlayer::PlayingState)
        return false;
    // A player still waiting for its data does not count as playing.
    const auto status = m_audioPlayer->mediaStatus();
    return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia;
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
    if (m_audioPlayer) {
        m_audioPlayer->pause();
        m_audioPlayer->deleteLater();
    }
    m_audioPlayer = new QMediaPlayer(this);
    // Without an audio output the GStreamer backend reports no duration and refuses WAV.
    m_audioPlayer->setAudioOutput(new QAudioOutput(m_audioPlayer));
    m_audioPlayer->setSource(source);
    m_audioPlayer->play();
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
