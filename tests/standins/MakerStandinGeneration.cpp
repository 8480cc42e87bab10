// The maker's generation jobs as tests script them, and the audio and cover files the jobs point at.
#include "MakerStandin.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>

namespace hv::test {

// Both routes end in a wildcard, so the handlers work out the job id or the file name from the
// request themselves.
void MakerStandin::installGenerationRoutes()
{
    route(QStringLiteral("GET /v1/generations/*"), [this](const StandinRequest &r) { return generationStatusOf(r); });
    route(QStringLiteral("GET /files/*"), [this](const StandinRequest &r) {
        const QString name = r.path.mid(QStringLiteral("/files/").size());
        // A reply registered under this name wins over the ones made up below, so a test can put
        // an error page or an odd body behind an ordinary-looking name.
        if (files.contains(name))
            return files.value(name);
        // Takes what follows the last dot, lower-cased: "a-1.MP3" gives "mp3". A name without a
        // dot gives the whole name, which matches no type below and ends in the 404.
        const QString ext = name.section(u'.', -1).toLower();
        // Each render its own bytes, as the service's are: an MP3 ends with a tag naming its file,
        // so two versions never share a digest (a release refuses the same audio twice).
        if (ext == u"mp3")
            return StandinReply::raw(audioBytes(ext) + id3v1Tag(name), 200, "audio/mpeg");
        if (ext == u"m4a" || ext == u"wav")
            return StandinReply::raw(audioBytes(ext), 200, ext == u"wav" ? "audio/wav" : "audio/mpeg");
        if (ext == u"jpg")
            return StandinReply::raw(coverBytes(QSize(300, 200)), 200, "image/jpeg");
        return StandinReply::raw("<html><body>Not Found</body></html>", 404, "text/html");
    });
}

StandinReply MakerStandin::generationStatusOf(const StandinRequest &request)
{
    // The token is checked before the job is looked up, so a refused request doesn't count as a
    // poll.
    if (!authorised(request))
        return StandinReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("登录已过期")}}, 401);
    // The id is one percent-encoded segment: decode it from the raw target, not from the decoded path.
    const QByteArray target = request.rawTarget.left(request.rawTarget.indexOf('?') < 0 ? request.rawTarget.size() : request.rawTarget.indexOf('?'));
    // Decoding happens once, after the prefix is cut off, so an id sent as "a%2Fb" comes out as
    // "a/b" instead of looking like two path segments.
    const QString id = QString::fromUtf8(QByteArray::fromPercentEncoding(target.mid(int(strlen("/v1/generations/")))));
    auto it = jobs.find(id);
    if (it == jobs.end())
        return StandinReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("任务不存在")}}, 404);
    // A reference, not a copy: the count raised on the next line has to last until the next
    // request.
    Job &job = *it;
    ++job.polls;
    QJsonObject answer{{QStringLiteral("id"), job.id}};
    // The count was raised first, so with pendingPolls at 2 the first and second polls answer
    // "pending" and the third gives the final status. With 0 the first poll is already final.
    if (job.polls <= job.pendingPolls) {
        answer.insert(QStringLiteral("status"), QStringLiteral("pending"));
    } else {
        answer.insert(QStringLiteral("status"), job.finalStatus);
        if (job.finalStatus == u"completed") {
            answer.insert(QStringLiteral("audio_urls"), QJsonArray::fromStringList(job.audioURLs));
            answer.insert(QStringLiteral("audio_covers"), job.covers);
        }
        // Goes with any final status, not just a failed one; while the job is pending the error
        // stays hidden.
        if (!job.error.isEmpty())
            answer.insert(QStringLiteral("error"), job.error);
    }
    StandinReply reply = StandinReply::json(answer);
    // An id without an entry gives 0, and the server then answers at once.
    reply.delayMs = statusDelayMs.value(id);
    return reply;
}

// Registers the files of every version before the job itself, so each address in the job can be
// fetched. Adding an id again replaces the old job and its poll count. The returned reference is
// to the stored job, so a caller can adjust it afterwards.
MakerStandin::Job &MakerStandin::addJob(const QString &id, int versions, const QString &format, int pendingPolls)
{
    Job job;
    job.id = id;
    job.pendingPolls = pendingPolls;
    for (int v = 1; v <= versions; ++v) {
        const QString audio = serveAudio(QStringLiteral("%1-%2.%3").arg(id).arg(v).arg(format), format);
        job.audioURLs << audio;
        // Covers are keyed by the audio address, which ties each picture to its version: job "a"
        // in wav pairs a-1.wav with a-1.jpg.
        job.covers.insert(audio, serveCover(QStringLiteral("%1-%2.jpg").arg(id).arg(v)));
    }
    jobs.insert(id, job);
    return jobs[id];
}

QString MakerStandin::fileURL(const QString &name) const
{
    // The name is encoded as one segment, slashes included; the file route reads the decoded path
    // and so finds it under the original name.
    return baseUrl().toString() + QStringLiteral("/files/") + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

QString MakerStandin::serveFile(const QString &name, const QByteArray &body, const QByteArray &type, int status)
{
    files.insert(name, StandinReply::raw(body, status, type));
    return fileURL(name);
}

QString MakerStandin::serveAudio(const QString &name, const QString &format, double seconds)
{
    return serveFile(name, audioBytes(format, seconds), format == u"wav" ? "audio/wav" : "audio/mpeg");
}

QString MakerStandin::serveCover(const QString &name, QSize size)
{
    return serveFile(name, coverBytes(size), "image/jpeg");
}

QString MakerStandin::serveErrorPage(const QString &name)
{
    return serveFile(name, "<html><head><title>404</title></head><body>Not Found</body></html>", "text/html", 404);
}

QString MakerStandin::serveOversizedCover(const QString &name)
{
    QByteArray body = coverBytes(QSize(64, 64));
    // Zero bytes after the picture bring the body to exactly 10 MiB plus one byte, 10485761, while
    // its start is still that of a JPEG.
    body.append(QByteArray(10 * 1024 * 1024 + 1 - body.size(), '\0'));
    return serveFile(name, body, "image/jpeg");
}

QByteArray MakerStandin::audioBytes(const QString &format, double seconds)
{
    static QMap<QString, QByteArray> made;
    static QTemporaryDir folder;
    const QString key = format + u'-' + QString::number(seconds);
    if (!made.contains(key)) {
        QFile file(makeAudio(folder.path(), key + u'.' + format, format, seconds));
        file.open(QIODevice::ReadOnly);
        made.insert(key, file.readAll());
    }
    return made.value(key);
}

QByteArray MakerStandin::coverBytes(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    // A new QImage holds undefined pixels; the fill gives the same picture for the same size and
    // colour.
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

} // namespace hv::test
