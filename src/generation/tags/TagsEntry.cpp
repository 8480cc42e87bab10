// The tags module's one entry: the program loads this library at the first downloaded song whose
// length it checks (generation/ResultDownload.cpp), so that a start links no TagLib.
#include <QtGlobal>
#include <cstring>
#include <memory>
#include <taglib/flacfile.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/wavfile.h>

// The audio's length in seconds, or a negative number when the file is not audio of this kind.
// `name` is the file's name in the file system's encoding; `kind` is "mp3", "m4a", "wav" or "flac".
extern "C" Q_DECL_EXPORT double hvAudioSeconds(const char *name, const char *kind)
{
    std::unique_ptr<TagLib::File> file;
    if (std::strcmp(kind, "m4a") == 0)
        file = std::make_unique<TagLib::MP4::File>(name, true, TagLib::AudioProperties::Accurate);
    else if (std::strcmp(kind, "wav") == 0)
        file = std::make_unique<TagLib::RIFF::WAV::File>(name, true, TagLib::AudioProperties::Accurate);
    else if (std::strcmp(kind, "flac") == 0)
        file = std::make_unique<TagLib::FLAC::File>(name, true, TagLib::AudioProperties::Accurate);
    else if (std::strcmp(kind, "mp3") == 0)
        file = std::make_unique<TagLib::MPEG::File>(name, true, TagLib::AudioProperties::Accurate);
    if (!file || !file->isValid() || !file->audioProperties())
        return -1;
    return file->audioProperties()->lengthInMilliseconds() / 1000.0;
}
