#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QMap>
#include <QTemporaryDir>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace hv {
class AppModel;
}

namespace hv::test {

// A fresh HOME with its own settings, data, downloads and trash, so no test sees another's files.
class IsolatedHome
{
public:
    IsolatedHome();
    ~IsolatedHome();
    QString path() const { return m_dir.path(); }
    QString dataHome() const;   // Application Support
    QString configHome() const;
    QString downloads() const;

private:
    QTemporaryDir m_dir;
};

// The program as started from a shell without a locale: LANG, LC_ALL and LC_CTYPE unset for its
// lifetime (children started meanwhile inherit that), restored afterwards.
class WithoutLocale
{
public:
    WithoutLocale();
    ~WithoutLocale();
    WithoutLocale(const WithoutLocale &) = delete;
    WithoutLocale &operator=(const WithoutLocale &) = delete;

private:
    QList<QPair<QByteArray, std::optional<QByteArray>>> m_saved;
};

template<typename T>
struct Outcome
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

template<>
struct Outcome<void>
{
    std::exception_ptr error;
    bool done = false;
};

namespace detail {
template<typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await task;
        else
            outcome->value = co_await task;
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}
} // namespace detail

// Runs a task to its end on the event loop, keeping its value or its error; gives up after timeoutMs.
template<typename T>
Outcome<T> await(QCoro::Task<T> task, int timeoutMs = 20000)
{
    auto outcome = std::make_shared<Outcome<T>>();
    detail::capture<T>(std::move(task), outcome);
    QDeadlineTimer deadline(timeoutMs);
    while (!outcome->done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return *outcome;
}

// Runs the loop until no answer of a real peer is awaited (Clock::RealWork) and a pass of the loop
// delivers no queued call or posted event: every request already started has been answered, and
// what each answer started in turn. A test then asserts that something was not asked. Sleeps are
// not waited for: a test clock's idle advance is held meanwhile (a poll would never let the loop
// settle), so a test that looks past a deadline advances the clock first. False when it does not
// settle within timeoutMs.
[[nodiscard]] bool settle(int timeoutMs = 10000);

// Writes a file, making its folders; sets its modification time when one is given.
void writeFile(const QString &path, const QByteArray &data = "x", const QDateTime &modified = {});
// A file's bytes, or empty when it cannot be read.
QByteArray readFile(const QString &path);

// While it lives, no file of this process grows past bytes: a write past it fails as on a full
// disk (EFBIG; SIGXFSZ is ignored meanwhile). Needs no root, unlike a full file system.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    qint64 m_before = -1;
    void (*m_handler)(int) = nullptr;
};

// The used-topic history as its file holds it, once the model's pending save is written.
QMap<QString, QString> storedUsedTopics(AppModel &model);

// The user-facing text of a caught error, or empty.
QString errorOf(const std::exception_ptr &error);

// Makes a small real audio file with ffmpeg ("mp3", "m4a", "wav"); returns its path or empty.
QString makeAudio(const QString &folder, const QString &name, const QString &format, double seconds = 1.0);
// An ID3v1 tag (128 bytes) with this title, cut to 30 bytes; appended to an MP3 it changes the
// file's digest but not its sound.
QByteArray id3v1Tag(const QString &title);
// A real one-second MP3 (made once per process) ending with an ID3v1 tag that carries tag, so files
// made with different tags decode alike but have different digests. Returns its path or empty.
QString makeTaggedAudio(const QString &folder, const QString &name, const QString &tag);

} // namespace hv::test
