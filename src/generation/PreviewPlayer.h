#pragma once

#include <QUrl>
#include <memory>

class QObject;

namespace hv {

// The one preview player of the songs' audio. It is Qt Multimedia's player in the audio module
// (lib/halvora/halvora-audio), loaded at the first preview: linked into the program, Multimedia and
// the sound libraries under it cost every start about a tenth of its time to the first window.
class PreviewPlayer
{
public:
    virtual ~PreviewPlayer() = default;
    // Plays this source from its start.
    virtual void play(const QUrl &source) = 0;
    virtual void pause() = 0;
    // Playing, with its data in (a player still waiting for its data does not count).
    virtual bool isPlaying() const = 0;
    // The QMediaPlayer underneath.
    virtual QObject *mediaPlayer() const = 0;
};

// A new player, or null when the audio module cannot be loaded (logged).
std::unique_ptr<PreviewPlayer> makePreviewPlayer();

} // namespace hv
