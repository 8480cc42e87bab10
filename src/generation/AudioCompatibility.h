#pragma once

#include "base/CancelToken.h"

#include <QString>
#include <qcoro/qcorotask.h>

// Gives an audio file a name that matches its content, converting M4A to MP3 with ffmpeg and lame.
namespace hv::AudioCompatibility {

// The real format from the first 16 bytes: "m4a", "wav", "flac" or "mp3". Throws PelloAppError when
// the file cannot be read or its content is none of these.
QString extensionFor(const QString &path);

// The file to use in place of path: path itself, a correctly named copy beside it, or the converted
// "BASE.portal.mp3". The source is never changed; on failure the temporaries are gone and an earlier
// result is still there.
QCoro::Task<QString> prepare(QString path, CancelToken token = {});

// Absolute program paths (settings "ffmpegPath" and "lamePath"); anything else gives the default.
QString converterProgram();
QString encoderProgram();

} // namespace hv::AudioCompatibility
