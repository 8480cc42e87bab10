/*
 * Gives tests a private environment, real files and audio to work on, and a way to wait until the
 * program has gone quiet. The guard classes change state of the whole process (environment, file
 * size limit), so they must exist before the code they are meant to affect runs. Waiting pumps the
 * Qt event loop on the calling thread and uses the installed clock both to see outstanding work
 * and to hold virtual time still. The file helpers report failure as an empty result, except the
 * plain writer, which fails the running test.
 */
#include "TestSupport.h"
#include "app/AppModel.h"
#include "base/AppIdentity.h"
#include "base/Clock.h"
#include "TestClock.h"
#include "base/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>

#include <csignal>
#include <sys/resource.h>

namespace hv::test {

IsolatedHome::IsolatedHome()
{
    QDir().mkpath(dataHome());
    QDir().mkpath(configHome());
    QDir().mkpath(downloads());
    QDir().mkpath(path() + QStringLiteral("/cache"));
    qputenv("HOME", path().toUtf8());
    qputenv("XDG_DATA_HOME", dataHome().toUtf8());
    qputenv("XDG_CONFIG_HOME", configHome().toUtf8());
    qputenv("XDG_CACHE_HOME", (path() + QStringLiteral("/cache")).toUtf8());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configHome());
    // QSettings and QStandardPaths build their paths from these names, so they belong to the
    // redirection as much as the variables do.
    QCoreApplication::setOrganizationName(identity::organization);
    QCoreApplication::setApplicationName(identity::application);
}

IsolatedHome::~IsolatedHome() = default;

WithoutLocale::WithoutLocale()
{
    for (const char *name : {"LANG", "LC_ALL", "LC_CTYPE"}) {
        // An unset variable is kept as nullopt and a set but empty one as an empty value, so the
        // destructor can tell them apart and sets only the latter again.
        m_saved.append({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
        qunsetenv(name);
    }
}

WithoutLocale::~WithoutLocale()
{
    for (const auto &[name, value] : std::as_const(m_saved))
        if (value)
            qputenv(name.constData(), *value);
}

namespace {
// Counts what a resumed task or a finished answer hands on through the loop.
class Deliveries : public QObject
{
public:
    Deliveries() { QCoreApplication::instance()->installEventFilter(this); }
    ~Deliveries() override { QCoreApplication::instance()->removeEventFilter(this); }
    quint64 count = 0;

    bool eventFilter(QObject *watched, QEvent *e) override
    {
        // Timer and socket events are not counted, so a timer that merely keeps ticking does not
        // stop settle() from finishing.
        if (e->type() == QEvent::MetaCall || e->type() >= QEvent::User)
            ++count;
        return QObject::eventFilter(watched, e);
    }
};
} // namespace

// Success takes two quiet passes in a row with the same delivery count. If a quiet pass ends at 7
// and the next at 8, one more pass ending at 8 is needed; a pass with real work in flight clears
// seen and the comparison starts over.
bool settle(int timeoutMs)
{
    auto *testClock = dynamic_cast<TestClock *>(&Clock::instance());
    const bool idleAdvance = testClock && testClock->idleAdvance();
    if (testClock)
        testClock->setIdleAdvance(false);
    // Runs on every way out; turning idle advance back on also restarts the clock's ticker when
    // sleeps are pending.
    const auto restore = qScopeGuard([&] {
        if (testClock)
            testClock->setIdleAdvance(idleAdvance);
    });
    const Deliveries deliveries;
    const QDeadlineTimer deadline(timeoutMs);
    std::optional<quint64> seen;
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents();
        const bool quiet = Clock::realWorkInFlight() == 0;
        if (quiet && seen == deliveries.count)
            return true;
        seen = quiet ? std::optional<quint64>(deliveries.count) : std::nullopt;
    }
    return false;
}

QString IsolatedHome::dataHome() const { return path() + QStringLiteral("/data"); }
QString IsolatedHome::configHome() const { return path() + QStringLiteral("/config"); }
QString IsolatedHome::downloads() const { return path() + QStringLiteral("/Downloads"); }

void writeFile(const QString &path, const QByteArray &data, const QDateTime &modified)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), data.size());
    f.close();
    // The time is set after the data has been closed, since a later write would replace it.
    // ReadWrite reopens without truncating; WriteOnly would empty the file.
    if (modified.isValid()) {
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString errorOf(const std::exception_ptr &error) { return error ? hv::errorText(error) : QString(); }

QString makeAudio(const QString &folder, const QString &name, const QString &format, double seconds)
{
    QDir().mkpath(folder);
    const QString out = QDir(folder).filePath(name);
    QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                     QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                     QStringLiteral("-i"), QStringLiteral("sine=f=440:d=%1").arg(seconds)};
    // The container is named explicitly, so format decides the content whatever extension name
    // has; an unknown format gives WAV.
    if (format == u"m4a")
        args << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-f") << QStringLiteral("ipod");
    else if (format == u"mp3")
        args << QStringLiteral("-c:a") << QStringLiteral("libmp3lame") << QStringLiteral("-f") << QStringLiteral("mp3");
    else
        args << QStringLiteral("-f") << QStringLiteral("wav");
    args << out;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("/usr/bin/ffmpeg"), args);
    if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0)
        return {};
    return out;
}

QByteArray id3v1Tag(const QString &title)
{
    // "TAG", then title, artist and album (30 bytes each), year (4), comment (30) and genre (1).
    QByteArray id3 = "TAG" + title.toUtf8().leftJustified(30, '\0', true);
    // With the 3 + 30 bytes before and the genre byte after, these 94 zeros make 128.
    id3 += QByteArray(30 + 30 + 4 + 30, '\0');
    id3 += char(255);
    return id3;
}

QString makeTaggedAudio(const QString &folder, const QString &name, const QString &tag)
{
    // Filled on the first success and reused; after a failure it stays empty, so the next call
    // tries again.
    static QByteArray base;
    if (base.isEmpty()) {
        QTemporaryDir scratch;
        base = readFile(makeAudio(scratch.path(), QStringLiteral("base.mp3"), QStringLiteral("mp3")));
        if (base.isEmpty())
            return {};
    }
    const QByteArray id3 = id3v1Tag(tag);
    QDir().mkpath(folder);
    const QString out = QDir(folder).filePath(name);
    QFile file(out);
    if (!file.open(QIODevice::WriteOnly) || file.write(base + id3) != base.size() + id3.size())
        return {};
    return out;
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // An unlimited limit, all bits set, is held here as -1 and converts back to the same value in
    // the destructor.
    m_before = qint64(limit.rlim_cur);
    m_handler = ::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = rlim_t(bytes); // the hard limit stays, so the old one can be set again
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // The limit goes back before the signal handler, so SIGXFSZ stays ignored for as long as the
    // lowered limit holds.
    limit.rlim_cur = rlim_t(m_before);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, m_handler);
}

QMap<QString, QString> storedUsedTopics(AppModel &model)
{
    model.flushUsedTopics();
    return UsedTopicStore::read(AppModel::usedTopicsFileURL()).entries;
}

} // namespace hv::test
