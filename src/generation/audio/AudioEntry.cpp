// The audio module's one entry: the program loads this library at its first preview
// (generation/PreviewPlayer.h), so that a start links no Qt Multimedia.
#include "generation/PreviewPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <memory>

namespace {

class MediaPreviewPlayer final : public hv::PreviewPlayer
{
public:
    MediaPreviewPlayer() : m_player(std::make_unique<QMediaPlayer>())
    {
        // Without an audio output the GStreamer backend reports no duration and refuses WAV.
        m_player->setAudioOutput(new QAudioOutput(m_player.get()));
    }
    ~MediaPreviewPlayer() override { m_player->pause(); }
    void play(const QUrl &source) override
    {
        m_player->setSource(source);
        m_player->play();
    }
    void pause() override { m_player->pause(); }
    bool isPlaying() const override
    {
        if (m_player->playbackState() != QMediaPlayer::PlayingState)
            return false;
        const auto status = m_player->mediaStatus();
        return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia;
    }
    QObject *mediaPlayer() const override { return m_player.get(); }

private:
    std::unique_ptr<QMediaPlayer> m_player;
};

} // namespace

extern "C" Q_DECL_EXPORT hv::PreviewPlayer *hvMakePreviewPlayer()
{
    return new MediaPreviewPlayer;
}
