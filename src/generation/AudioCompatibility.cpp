#include "generation/AudioCompatibility.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "base/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QUuid>
#include <QtConcurrent>
#include <filesystem>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorosignal.h>

namespace hv::AudioCompatibility {

using namespace std::chrono_literals;

namespace {

const QString unrecognised = QStringLiteral("音频内容无法识别，请重新同步；已保留原文件");
const QString cancelledOrTimedOut = QStringLiteral("音频转 MP3 已取消或超时，原文件已保留");
const QString programFailed = QStringLiteral("M4A 转换 MP3 失败，原音频已保留");
const QString invalidResult = QStringLiteral("MP3 转换结果无效，原音频已保留");
constexpr qint64 programTimeLimitSeconds = 300;
constexpr qint64 smallestValidMp3 = 1025;

// "song.m4a" -> {"song", "m4a"}; a name without extension (or a dot file) is its own base.
std::pair<QString, QString> splitName(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return {name, QString()};
    return {name.left(dot), name.mid(dot + 1)};
}

QString freshID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

QString programSetting(const QString &key, const QString &fallback)
{
    const QString value = Settings().string(key, {}).trimmed();
    return QDir::isAbsolutePath(value) ? value : fallback;
}

// Copies in a worker so a large file does not hold up the event loop.
QCoro::Task<> copyFile(QString from, QString to)
{
    QFuture<QString> copied = QtConcurrent::run([from, to] {
        QFile file(from);
        return file.copy(to) ? QString() : file.errorString();
    });
    const QString error = co_await copied;
    if (!error.isEmpty())
        throw PelloAppError(error);
}

// Runs one program with its argument list and no shell; stdin, stdout and stderr are the null device.
// The end of a program run: it exited, was cancelled, or ran past its time limit.
class ProgramEnd : public QObject
{
    Q_OBJECT
public:
    bool timedOut = false;
signals:
    void reached();
};

QCoro::Task<> endAfterLimit(std::shared_ptr<ProgramEnd> end, CancelToken stop)
{
    co_await clock().sleep(std::chrono::seconds(programTimeLimitSeconds), stop);
    if (!stop.isCancelled()) {
        end->timedOut = true;
        emit end->reached();
    }
}

QCoro::Task<> runProgram(QString program, QStringList arguments, CancelToken token)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    // Waiting for the start itself takes only the fork and exec; a missing program fails here.
    if (!process.waitForStarted(10000))
        throw PelloAppError(process.errorString());

    const Clock::RealWork running;
    auto end = std::make_shared<ProgramEnd>();
    QObject::connect(&process, &QProcess::finished, end.get(), &ProgramEnd::reached);
    token.onCancel(end.get(), &ProgramEnd::reached);
    const CancelToken stopLimit = CancelToken::create();
    endAfterLimit(end, stopLimit);
    if (process.state() != QProcess::NotRunning && !token.isCancelled())
        co_await qCoro(end.get(), &ProgramEnd::reached);
    stopLimit.cancel();
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        if (!co_await qCoro(process).waitForFinished(5000)) {
            process.kill(); // one that ignores the polite request
            co_await qCoro(process).waitForFinished(5000);
        }
        throw PelloAppError(cancelledOrTimedOut);
    }
    if (token.isCancelled())
        throw PelloAppError(cancelledOrTimedOut);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw PelloAppError(programFailed);
}

} // namespace

QString converterProgram() { return programSetting(QStringLiteral("ffmpegPath"), QStringLiteral("/usr/bin/ffmpeg")); }
QString encoderProgram() { return programSetting(QStringLiteral("lamePath"), QStringLiteral("/usr/bin/lame")); }

QString extensionFor(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PelloAppError(file.errorString());
    const QByteArray head = file.read(16);
    if (head.isNull() && file.error() != QFileDevice::NoError)
        throw PelloAppError(file.errorString());
    file.close();

    if (head.size() >= 12 && head.mid(4, 4) == "ftyp")
        return QStringLiteral("m4a");
    if (head.startsWith("RIFF"))
        return QStringLiteral("wav");
    if (head.startsWith("fLaC"))
        return QStringLiteral("flac");
    if (head.startsWith("ID3"))
        return QStringLiteral("mp3");
    if (head.size() >= 2 && quint8(head[0]) == 0xFF && quint8(head[1]) >= 0xE0)
        return QStringLiteral("mp3");
    throw PelloAppError(unrecognised);
}

QCoro::Task<QString> prepare(QString path, CancelToken token)
{
    const QString kind = extensionFor(path);
    const QFileInfo source(path);
    const QDir folder = source.absoluteDir();
    const auto name = splitName(source.fileName());
    const QString base = name.first;
    const QString extension = name.second;

    if (kind != u"m4a") {
        if (extension.toLower() == kind)
            co_return path;
        const QString target = folder.filePath(base + u'.' + kind);
        if (target != source.absoluteFilePath()) {
            QFile::remove(target);
            co_await copyFile(path, target);
        }
        co_return target;
    }

    // Every name is absolute and every temporary is fresh, so no program reads the file it writes,
    // and a title that starts with "-" or holds ":" is never taken for an option or a protocol.
    const QString result = folder.filePath(base + QStringLiteral(".portal.mp3"));
    const QString encoded = folder.filePath(base + u'.' + freshID() + QStringLiteral(".mp3"));
    const QString working = folder.filePath(base + u'.' + freshID() + QStringLiteral(".m4a"));
    try {
        co_await copyFile(path, working);
    } catch (...) {
        QFile::remove(encoded);
        throw;
    }
    const QString intermediate = folder.filePath(base + u'.' + freshID() + QStringLiteral(".wav"));
    const auto removeTemporaries = qScopeGuard([=] {
        QFile::remove(working);
        QFile::remove(intermediate);
        QFile::remove(encoded);
    });

    const QStringList toWave{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                             QStringLiteral("error"), QStringLiteral("-n"), QStringLiteral("-i"),
                             QStringLiteral("file:") + working, QStringLiteral("-vn"), QStringLiteral("-acodec"),
                             QStringLiteral("pcm_s16le"), QStringLiteral("-f"), QStringLiteral("wav"),
                             QStringLiteral("file:") + intermediate};
    // Named, not temporaries: g++ 12 mishandles temporaries with destructors inside co_await.
    const QString converter = converterProgram();
    co_await runProgram(converter, toWave, token);
    const QStringList toMp3{QStringLiteral("--silent"), QStringLiteral("-b"), QStringLiteral("192"), intermediate, encoded};
    const QString encoder = encoderProgram();
    co_await runProgram(encoder, toMp3, token);

    if (extensionFor(encoded) != u"mp3" || QFileInfo(encoded).size() < smallestValidMp3)
        throw PelloAppError(invalidResult);

    // rename() replaces the earlier result in one step, so it is never gone without a new one.
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(encoded).constData(), QFile::encodeName(result).constData(), error);
    if (error)
        throw PelloAppError(QString::fromStdString(error.message()));
    co_return result;
}

} // namespace hv::AudioCompatibility

#include "AudioCompatibility.moc"
