// Downloads of a finished generation: the audio of one version and its generated cover.
#include "generation/ResultDownload.h"
#include "app/AppModel.h"
#include "base/Clock.h"
#include "base/Http.h"
#include "base/ProgramModule.h"
#include "generation/AudioCompatibility.h"
#include "release/model/SongArtifactStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QTextBoundaryFinder>
#include <QUuid>
#include <cmath>

namespace hv {

using namespace std::chrono_literals;

namespace {

// What one transfer into a file gave.
struct Transfer
{
    http::Answer answer;
    bool tooLarge = false;
    QString writeError;
};

// Streams one GET into file, never holding the body in memory. limit bounds the whole transfer and the
// longest wait for data, both in clock time; a body above maxBytes is cut off.
QCoro::Task<Transfer> fetchInto(QNetworkAccessManager &session, http::Request request, QFile &file,
                                std::chrono::milliseconds limit, qint64 maxBytes, CancelToken token)
{
    request.setTimeout(std::max(limit, std::chrono::milliseconds(1)));
    request.limit = limit;
    Transfer result;
    qint64 received = 0;
    request.sink = [&](const QByteArray &chunk) {
        received += chunk.size();
        if (received > maxBytes) {
            result.tooLarge = true;
            return false;
        }
        if (file.write(chunk) != chunk.size()) {
            result.writeError = file.errorString();
            return false;
        }
        return true;
    };
    result.answer = co_await http::send(session, std::move(request), token);
    file.flush();
    co_return result;
}

// The format by content; empty when the content is no audio this program knows.
QString sniff(const QString &path)
{
    try {
        return AudioCompatibility::extensionFor(path);
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace

namespace ResultDownload {

bool isWebAddress(const QString &text)
{
    // The scheme as written: Qt would lower-case it, the rule compares it exactly.
    const QString scheme = text.section(u':', 0, 0);
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() && (scheme == u"https" || scheme == u"http");
}

QString extensionFromAddress(const QString &encodedPath)
{
    const QString last = encodedPath.section(u'/', -1);
    const int dot = last.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    const QString ext = last.mid(dot + 1);
    static const QRegularExpression shortAlnum(QStringLiteral("^[A-Za-z0-9]{1,5}$"));
    return shortAlnum.match(ext).hasMatch() ? ext : QString();
}

namespace {
using SecondsReader = double (*)(const char *name, const char *kind);

// TagLib lives in a module: linked, its relocations cost every start. Missing (a broken install),
// no download can mend it.
SecondsReader secondsReader()
{
    static const auto reader = reinterpret_cast<SecondsReader>(moduleFunction("halvora-tags", "hvAudioSeconds"));
    if (!reader)
        throw PelloAppError(QStringLiteral("无法读取音频时长：音频组件缺失"));
    return reader;
}
} // namespace

std::optional<double> audioSeconds(const QString &path)
{
    const double got = secondsReader()(QFile::encodeName(path).constData(), sniff(path).toLatin1().constData());
    return got < 0 ? std::nullopt : std::optional(got);
}

bool liesInside(const QString &path, const QString &base)
{
    const QString root = QFileInfo(base).canonicalFilePath();
    if (root.isEmpty())
        return false;
    const QFileInfo info(path);
    const QString resolved = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
    return resolved.startsWith(root == u"/" ? root : root + u'/') && resolved != root;
}

} // namespace ResultDownload

QString AppModel::safeFilename(const QString &title)
{
    static const QString separators = QStringLiteral("\\/:*?\"<>|");
    QString joined;
    joined.reserve(title.size());
    const QList<uint> points = title.toUcs4();
    for (uint cp : points) {
        const auto category = QChar::category(char32_t(cp));
        if ((cp < 0x10000 && separators.contains(QChar(char16_t(cp)))) || category == QChar::Other_Control
            || category == QChar::Other_Format)
            joined += u'_';
        else
            joined += QString::fromUcs4(reinterpret_cast<const char32_t *>(&cp), 1);
    }
    // A leading dot would hide the song's folder; a name of dots alone would point at the folder
    // itself or its parent.
    static const QRegularExpression leadingDots(QStringLiteral("^[.\\s]+"));
    QString name = joined.trimmed().remove(leadingDots);

    // At most 120 characters as a reader counts them, and few enough bytes that the name, its
    // version suffix and the converter's temporary names still fit a file system's name limit.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    int count = 0;
    qsizetype cut = 0;
    while (graphemes.toNextBoundary() >= 0 && count < 120) {
        if (name.left(graphemes.position()).toUtf8().size() > 200)
            break;
        cut = graphemes.position();
        ++count;
    }
    name = name.left(cut);
    return name.isEmpty() ? QStringLiteral("song") : name;
}

QCoro::Task<QString> AppModel::downloadAudio(QUrl source, QString folder, QString title, int variant,
                                             CancelToken token)
{
    using namespace ResultDownload;
    secondsReader(); // before any transfer: without it no download would pass its check
    // A session of its own: nothing persists, and no sign-in token is ever attached to a download.
    // Released after its replies, which are themselves released later.
    QNetworkAccessManager *session = http::makeManager().release();
    const auto releaseSession = qScopeGuard([session] { session->deleteLater(); });
    http::Request request;
    request.request.setUrl(source);
    request.setHeader("User-Agent", userAgent);

    const qint64 deadline = clock().monotonicMs() + deadlineSeconds * 1000;
    QString lastError;
    for (int attempt = 1;; ++attempt) {
        try {
            const qint64 left = deadline - clock().monotonicMs();
            if (left <= 0)
                throw DownloadAttemptsExhausted(QStringLiteral("音频下载超过5分钟，已跳过"));
            const std::chrono::milliseconds limit(std::min<qint64>(left, attemptSeconds * 1000));

            const QString partial = QDir(folder).filePath(QStringLiteral(".hv-download-")
                                                          + QUuid::createUuid().toString(QUuid::WithoutBraces)
                                                          + QStringLiteral(".part"));
            const auto removePartial = qScopeGuard([&] { QFile::remove(partial); });
            QFile file(partial);
            if (!file.open(QIODevice::WriteOnly))
                throw PelloAppError(QStringLiteral("无法写入下载文件：") + file.errorString());
            const Transfer got = co_await fetchInto(*session, request, file, limit, largestAudioBytes, token);
            file.close();
            if (got.tooLarge)
                throw PelloAppError(QStringLiteral("音频文件超过 200MB，已停止下载"));
            if (!got.writeError.isEmpty())
                throw PelloAppError(QStringLiteral("无法写入下载文件：") + got.writeError);
            if (got.answer.timedOut)
                throw TransportError(QNetworkReply::TimeoutError, QStringLiteral("音频下载超时"));
            if (got.answer.transportFailed())
                throw TransportError(got.answer.error, got.answer.errorText);

            // Named by its content, so the compatibility step never leaves a copy beside it; the
            // address's own spelling of that extension is kept.
            const QString fromAddress = extensionFromAddress(source.path(QUrl::FullyEncoded));
            QString ext = sniff(partial);
            if (ext.isEmpty())
                ext = !fromAddress.isEmpty() ? fromAddress
                      : got.answer.mediaType() == u"audio/wav" ? QStringLiteral("wav")
                                                               : QStringLiteral("mp3");
            else if (fromAddress.compare(ext, Qt::CaseInsensitive) == 0)
                ext = fromAddress;
            const QString destination =
                QDir(folder).filePath(safeFilename(title) + u'_' + QString::number(variant) + u'.' + ext);
            QFile::remove(destination);
            if (!QFile::rename(partial, destination))
                throw PelloAppError(QStringLiteral("无法保存下载的音频：") + destination);

            const qint64 size = QFileInfo(destination).size();
            const std::optional<double> seconds = audioSeconds(destination);
            if (size < smallestAudioBytes || !seconds || !std::isfinite(*seconds) || *seconds < shortestAudioSeconds) {
                QFile::remove(destination);
                throw PelloAppError(QStringLiteral("下载文件不完整或无法解析音频时长"));
            }
            co_return co_await AudioCompatibility::prepare(destination, token);
        } catch (const CancelledError &) {
            throw;
        } catch (const std::exception &e) {
            lastError = errorText(e);
        }
        if (attempt >= maxAttempts || clock().monotonicMs() >= deadline)
            throw DownloadAttemptsExhausted(QStringLiteral("音频下载重试两次仍失败：") + lastError);
        co_await clock().sleep(std::chrono::seconds(pauseSeconds), token);
        if (token.isCancelled())
            throw CancelledError();
    }
}

QCoro::Task<> AppModel::downloadGeneratedCover(std::optional<QString> source, QString folder)
{
    using namespace ResultDownload;
    const QUrl url = source ? QUrl(*source, QUrl::StrictMode) : QUrl();
    if (!source || !ResultDownload::isWebAddress(*source))
        throw PelloAppError(QStringLiteral("生成结果未返回原始封面链接，封面尚未保存"));
    if (SongArtifactStore::hasGeneratedCover(*source, folder))
        co_return;

    QTemporaryFile file;
    if (!file.open())
        throw PelloAppError(QStringLiteral("无法创建临时文件：") + file.errorString());
    http::Request request;
    request.request.setUrl(url);
    // The shared session carries no sign-in token by itself; only service requests add one.
    // Named, not temporaries: g++ 12 mishandles temporaries with destructors inside co_await.
    const std::chrono::milliseconds limit = std::chrono::seconds(coverTimeoutSeconds);
    const CancelToken noCancel;
    const Transfer got = co_await fetchInto(*m_network, request, file, limit, largestCoverBytes, noCancel);
    if (got.answer.timedOut)
        throw TransportError(QNetworkReply::TimeoutError, QStringLiteral("封面下载超时"));
    if (!got.tooLarge && got.answer.transportFailed())
        throw TransportError(got.answer.error, got.answer.errorText);
    if (got.tooLarge || !got.writeError.isEmpty() || !got.answer.isSuccess() || file.size() > largestCoverBytes)
        throw PelloAppError(QStringLiteral("原始封面下载失败或超过 10MB，请重试"));
    file.seek(0);
    const QByteArray bytes = file.readAll();
    SongArtifactStore::saveGeneratedCover(bytes, *source, folder);
}

} // namespace hv
