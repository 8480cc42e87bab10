/*
 * Keeps one in-memory copy of the user's INI file behind a mutex and answers reads and changes
 * from it. Each lookup or change first compares the file's stat data with what was last seen,
 * reads the file again if they differ, and replays the unwritten changes on top. A change also
 * queues one save on the event loop; that save, sync() or the destructor of a changed Settings
 * encodes the whole map beside the file and then replaces the file. The typed readers go through
 * lookup(), which tries the user's values before the fallback ones. Failures are told after the
 * lock is released.
 */
#include "base/Settings.h"
#include "base/AppIdentity.h"
#include "base/Json.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>

#include <sys/stat.h>

namespace hv {

namespace {

// The file as it stood when last read or written: a change by anyone else shows in one of these.
struct FileIdentity
{
    // A file that cannot be examined keeps these defaults, so two absent states compare equal and
    // an absent file is not read again on every access.
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    static FileIdentity of(const QString &path)
    {
        FileIdentity id;
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return id;
        id = {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
        return id;
    }
    bool operator==(const FileIdentity &o) const
    {
        // Both times count to the nanosecond, because an edit in place can leave the size and
        // inode as they were.
        const auto same = [](const timespec &a, const timespec &b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size
               && same(modified, o.modified) && same(changed, o.changed);
    }
};

// The settings of the process: the user's file as Qt reads it, with the changes made since.
struct SettingsFile
{
    QMutex mutex;
    QString path;          // the file read; empty: none yet
    FileIdentity seen;
    QVariantMap values;    // the user's file
    QVariantMap fallback;  // keys only the other settings files QSettings reads give
    // Changes not written yet, in order (no value: a removal), made again over a file that changed.
    QList<std::pair<QString, std::optional<QVariant>>> pending;
    // True from the posting of a save until it starts; changes made in between join that save.
    bool saveQueued = false;
    // The outcome of the latest save that had something to write, from which the next failure
    // learns whether it is a repeat.
    bool lastSaveFailed = false;
};

SettingsFile &settingsFile()
{
    static SettingsFile file;
    return file;
}

QString userFilePath()
{
    // Worked out on each call, so refresh() notices when the configuration folder changes while
    // the process runs.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + identity::organization
           + u'/' + identity::application + QStringLiteral(".ini");
}

// Files QSettings reads absent keys from.
bool fallbackFilesExist(const QString &userFile)
{
    const QString org = identity::organization + QStringLiteral(".ini");
    const QString app = identity::organization + u'/' + identity::application + QStringLiteral(".ini");
    // With the user's file at config/org/app.ini, the step up leads to config/org.ini, the file
    // shared by the whole organization.
    QStringList candidates{QFileInfo(userFile).dir().absoluteFilePath(QStringLiteral("../") + org)};
    // Empty parts are dropped, as an empty folder name would turn into a path from the root.
    QStringList systemDirs = qEnvironmentVariable("XDG_CONFIG_DIRS").split(u':', Qt::SkipEmptyParts);
    systemDirs << QStringLiteral("/etc/xdg");
    for (const QString &dir : systemDirs)
        candidates << dir + u'/' + app << dir + u'/' + org;
    return std::any_of(candidates.cbegin(), candidates.cend(), [](const QString &f) { return QFileInfo::exists(f); });
}

QVariantMap valuesOf(const QSettings &qt)
{
    QVariantMap out;
    // allKeys() gives whole paths, so groups come out flat: x=1 in the section [window] becomes
    // the key window/x.
    for (const QString &key : qt.allKeys())
        out.insert(key, qt.value(key));
    return out;
}

void removeKey(QVariantMap &values, const QString &key)
{
    // A group goes with its keys; the empty key is every key.
    values.removeIf([&](const auto &entry) {
        // The slash in the prefix spares similar names: removing "net" takes "net" and "net/port"
        // but leaves "network".
        return key.isEmpty() || entry.key() == key || entry.key().startsWith(key + u'/');
    });
}

void apply(QVariantMap &values, const QString &key, const std::optional<QVariant> &value)
{
    // Only std::nullopt means a removal; an invalid QVariant is still a value and is inserted.
    if (value)
        values.insert(key, *value);
    else
        removeKey(values, key);
}

// Reads the file again when it is another file or it changed since (under the lock).
void refresh(SettingsFile &f)
{
    const QString path = userFilePath();
    // Taken before the file is read: a change made during the read then differs from f.seen and
    // causes another read, where an identity taken afterwards would hide it.
    const FileIdentity now = FileIdentity::of(path);
    // On the first call f.path is still empty, so the comparison fails and the file is read.
    if (path == f.path && now == f.seen)
        return;
    if (path != f.path)
        f.pending.clear(); // another home: what was not written belonged to the one before
    f.path = path;
    f.seen = now;
    f.values = valuesOf(QSettings(path, QSettings::IniFormat));
    f.fallback.clear();
    if (fallbackFilesExist(path))
        f.fallback = valuesOf(QSettings(QSettings::IniFormat, QSettings::UserScope, identity::organization,
                                        identity::application));
    // The order matters: setting a/b and then removing a leaves nothing, while the reverse leaves
    // a/b.
    for (const auto &[key, value] : std::as_const(f.pending))
        apply(f.values, key, value);
}

// Qt's own text for values, written beside the file; an error text, or empty with *text set. What Qt
// wrote is read back under another name (Qt keeps what it wrote under the first) and must give every
// key, its last line whole.
QString encode(const QString &path, const QVariantMap &values, QByteArray *text)
{
    const QFileInfo target(path);
    const QDir folder = target.absoluteDir();
    const QString prefix = u'.' + target.fileName() + QStringLiteral(".hv-encode-");
    // What a kill left of an earlier save, with Qt's own temporary and lock files.
    const QFileInfoList stale = folder.entryInfoList({prefix + u'*'}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : stale)
        if (!entry.isSymLink())
            QFile::remove(entry.filePath());

    // A random name for each save keeps QSettings from answering with what it remembers of an
    // earlier one.
    const QString written = folder.filePath(prefix + QString::number(QRandomGenerator::system()->generate64(), 36));
    const QString check = written + QStringLiteral("-read");
    // Run on every way out after this point, since a failure can leave either name behind;
    // removing an absent file does no harm.
    const auto removeBoth = [&] {
        QFile::remove(written);
        QFile::remove(check);
    };
    QStringList keys;
    {
        // The block ends the encoder before the rename below, because its destructor syncs and
        // must not touch the file after that.
        QSettings encoder(written, QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            encoder.setValue(it.key(), it.value());
        // Writes now, so that status() covers the writing and not just the setValue() calls.
        encoder.sync();
        // The encoder's own list rather than the map's, as QSettings normalizes keys (a//b becomes
        // a/b) and the comparison below needs the spelling that was written.
        keys = encoder.allKeys();
        if (encoder.status() != QSettings::NoError) {
            removeBoth();
            return QStringLiteral("无法写入 ") + folder.absolutePath();
        }
    }
    // With no values the encoder has nothing to write, so no file is expected: the rename is
    // skipped and an empty text counts as whole.
    if (!values.isEmpty() && !QFile::rename(written, check)) {
        removeBoth();
        return QStringLiteral("无法写入 ") + folder.absolutePath();
    }
    QFile file(check);
    *text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.close();
    // A text cut inside a line lacks the final newline; one cut exactly between two lines passes
    // here, but the keys after the cut are missing from the comparison below.
    bool whole = values.isEmpty() || text->endsWith('\n');
    if (whole) {
        // Sorted on both sides, so only the set of keys counts, not the order in which each object
        // lists them.
        QStringList readBack = QSettings(check, QSettings::IniFormat).allKeys();
        readBack.sort();
        keys.sort();
        whole = readBack == keys;
    }
    removeBoth();
    return whole ? QString() : QStringLiteral("设置文件未能完整写出（磁盘空间不足或文件过大）");
}

struct SaveResult
{
    // Empty after a successful save and also when there was nothing to write.
    QString failure;
    bool repeated = false; // the save before failed too
};

// Tells a failed save; outside the lock, as whoever hears it may read the settings.
QString told(const SaveResult &result)
{
    // A save made by one who is being told is not told again (it would tell them again, and so on).
    static thread_local bool telling = false;
    // If a slot of saveFailed calls sync() and that fails too, the nested call skips the signal
    // but still returns its failure text to the slot.
    if (!result.failure.isEmpty() && !telling) {
        qWarning("settings not saved: %s", qUtf8Printable(result.failure));
        telling = true;
        Q_EMIT SettingsEvents::instance().saveFailed(result.failure, result.repeated);
        telling = false;
    }
    return result.failure;
}

// Writes the pending changes (under the lock).
SaveResult save(SettingsFile &f)
{
    // Nothing pending counts as success and leaves lastSaveFailed as it was.
    if (f.pending.isEmpty() || f.path.isEmpty())
        return {};
    const QString folder = QFileInfo(f.path).absolutePath();
    QString failure;
    QByteArray text;
    if (!QDir().mkpath(folder))
        failure = QStringLiteral("无法创建文件夹 ") + folder;
    // Each step runs only if those before it succeeded, so the real file is replaced only by a
    // text that encode() has checked.
    if (failure.isEmpty())
        failure = encode(f.path, f.values, &text);
    if (failure.isEmpty())
        failure = json::writeAtomically(f.path, text);
    const bool repeated = f.lastSaveFailed;
    f.lastSaveFailed = !failure.isEmpty();
    // The pending changes stay in the list, so a later save tries them again and refresh() can
    // still replay them.
    if (!failure.isEmpty())
        return {failure, repeated};
    f.pending.clear();
    // Taken after the write, or the next refresh() would take our own save for someone else's
    // change.
    f.seen = FileIdentity::of(f.path);
    return {};
}

// One save on the next turn of the event loop for every change made in this one.
void saveSoon(SettingsFile &f)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object there is no event loop to post to; the change then waits for
    // sync() or the destructor.
    if (f.saveQueued || !app)
        return;
    f.saveQueued = true;
    // Runs in the application's thread whichever thread made the change, and captures no Settings,
    // which may be gone by then.
    QMetaObject::invokeMethod(
        app,
        [] {
            SettingsFile &f = settingsFile();
            QMutexLocker lock(&f.mutex);
            // Cleared whether or not the save succeeds, so the next change can queue another
            // attempt.
            f.saveQueued = false;
            // The save writes the whole map, so an outside edit must be merged in first or it
            // would be overwritten.
            refresh(f);
            const SaveResult result = save(f);
            // QMutex is not recursive: a slot reading a setting in this thread would deadlock if
            // the lock were still held.
            lock.unlock();
            told(result);
        },
        Qt::QueuedConnection);
}

} // namespace

SettingsEvents &SettingsEvents::instance()
{
    // Created once and never deleted, so it can still be used while other static objects are being
    // destroyed.
    static SettingsEvents *events = [] {
        auto *e = new SettingsEvents;
        // The first use may come from a worker thread; the object then moves to the application's
        // thread, which a QObject allows only from the thread it currently belongs to.
        if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread())
            e->moveToThread(QCoreApplication::instance()->thread());
        return e;
    }();
    return *events;
}

Settings::Settings() = default;

Settings::~Settings()
{
    // Covers a queued save that has not run yet. If it has already run, nothing is pending and
    // sync() writes nothing.
    if (m_changed)
        sync();
}

QString Settings::fileName() { return userFilePath(); }

QString Settings::sync()
{
    SettingsFile &f = settingsFile();
    QMutexLocker lock(&f.mutex);
    refresh(f);
    const SaveResult result = save(f);
    lock.unlock();
    return told(result);
}

QStringList Settings::allKeys() const
{
    SettingsFile &f = settingsFile();
    const QMutexLocker lock(&f.mutex);
    refresh(f);
    QStringList keys = f.values.keys();
    // Fallback keys that the user's file also has are skipped, so none is listed twice; the rest
    // follow the user's keys, so the list as a whole is not sorted.
    for (auto it = f.fallback.cbegin(); it != f.fallback.cend(); ++it)
        if (!f.values.contains(it.key()))
            keys << it.key();
    return keys;
}

bool Settings::lookup(const QString &key, QVariant *value) const
{
    SettingsFile &f = settingsFile();
    const QMutexLocker lock(&f.mutex);
    refresh(f);
    auto found = f.values.constFind(key);
    if (found == f.values.cend()) {
        found = f.fallback.constFind(key);
        // On a miss *value stays untouched, which is why value() returns an invalid QVariant for
        // an absent key.
        if (found == f.fallback.cend())
            return false;
    }
    if (value)
        *value = *found;
    return true;
}

QVariant Settings::value(const QString &key) const
{
    QVariant v;
    lookup(key, &v);
    return v;
}

void Settings::setValue(const QString &key, const QVariant &value)
{
    SettingsFile &f = settingsFile();
    const QMutexLocker lock(&f.mutex);
    refresh(f);
    const auto stored = f.values.constFind(key);
    // The type is compared as well, since QVariant calls an int 5 and a double 5.0 equal. A number
    // read from the file as the text "5" therefore differs from the integer 5 and is written
    // again.
    if (stored != f.values.cend() && *stored == value && stored->typeId() == value.typeId())
        return; // nothing to write
    // Entered in the map at once, so readers see it before it is saved; the pending entry lets it
    // survive a new read of the file.
    f.values.insert(key, value);
    f.pending.append({key, value});
    m_changed = true;
    saveSoon(f);
}

bool Settings::contains(const QString &key) const { return lookup(key, nullptr); }

void Settings::remove(const QString &key)
{
    SettingsFile &f = settingsFile();
    const QMutexLocker lock(&f.mutex);
    refresh(f);
    removeKey(f.values, key);
    // Recorded even when no key matched, so a removal always queues a save, unlike setting an
    // equal value.
    f.pending.append({key, std::nullopt});
    m_changed = true;
    saveSoon(f);
}

std::optional<QString> Settings::string(const QString &key) const
{
    QVariant v;
    if (!lookup(key, &v))
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    case QMetaType::QStringList:
        // a list of one element is how INI may hand back a string that contained a comma
        if (v.toStringList().size() == 1)
            return v.toStringList().first();
        // An unquoted a,b typed into the file reads as two elements and so counts as absent.
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<qint64> Settings::integer(const QString &key) const
{
    QVariant v;
    if (!lookup(key, &v))
        return std::nullopt;
    bool ok = false;
    qint64 n = 0;
    // Text must be a whole number once trimmed: " 42 " gives 42, while "4.5" gives nothing.
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray)
        n = v.toString().trimmed().toLongLong(&ok);
    else if (v.canConvert<qint64>() && v.typeId() != QMetaType::QStringList && v.typeId() != QMetaType::QVariantMap)
        n = v.toLongLong(&ok);
    // For lists and maps neither branch ran, so ok is still false.
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

std::optional<double> Settings::number(const QString &key) const
{
    QVariant v;
    if (!lookup(key, &v))
        return std::nullopt;
    bool ok = false;
    // Every kind goes through its text, read in the C locale: "1.50" gives 1.5, but a decimal
    // comma fails.
    const double n = v.toString().trimmed().toDouble(&ok);
    return ok ? std::optional<double>(n) : std::nullopt;
}

std::optional<bool> Settings::boolean(const QString &key) const
{
    QVariant v;
    if (!lookup(key, &v))
        return std::nullopt;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // Going through text lets a stored number 1 and the text " TRUE " both count as true; "yes" or
    // 2 matches nothing and counts as absent.
    const QString s = v.toString().trimmed().toLower();
    if (s == u"true" || s == u"1")
        return true;
    if (s == u"false" || s == u"0")
        return false;
    return std::nullopt;
}

std::optional<QStringList> Settings::stringList(const QString &key) const
{
    QVariant v;
    if (!lookup(key, &v))
        return std::nullopt;
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    if (v.typeId() == QMetaType::QString)
        return QStringList{v.toString()};
    if (v.typeId() == QMetaType::QVariantList) {
        QStringList out;
        for (const QVariant &e : v.toList()) {
            // One element of another kind rejects the whole list, so the caller never gets a
            // shortened one.
            if (e.typeId() != QMetaType::QString)
                return std::nullopt;
            out << e.toString();
        }
        return out;
    }
    return std::nullopt;
}

std::optional<StringMap> Settings::stringMap(const QString &key) const
{
    QVariant v;
    if (!lookup(key, &v))
        return std::nullopt;
    if (v.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    StringMap out;
    const QVariantMap map = v.toMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        // As in stringList(), a single value of another kind makes the whole map count as absent.
        if (it.value().typeId() != QMetaType::QString)
            return std::nullopt;
        out.insert(it.key(), it.value().toString());
    }
    return out;
}

std::optional<QByteArray> Settings::data(const QString &key) const
{
    QVariant v;
    if (!lookup(key, &v))
        return std::nullopt;
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    // Text becomes its UTF-8 bytes, the reverse of string(), which decodes bytes as UTF-8.
    if (v.typeId() == QMetaType::QString)
        return v.toString().toUtf8();
    return std::nullopt;
}

QByteArray Settings::storedForm(const QString &key) const
{
    const QVariant v = value(key);
    // A string list or a map becomes a JSON array or object here; a plain value is neither and
    // falls through to its text.
    const QJsonValue json = QJsonValue::fromVariant(v);
    if (json.isArray())
        return QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact);
    if (json.isObject())
        return QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact);
    return v.toString().toUtf8();
}

// These setters keep the C++ type in the shared map, so until the file is read again a reader
// meets a qint64 or a bool, not text; the readers must handle both.
void Settings::setString(const QString &key, const QString &value) { setValue(key, value); }
void Settings::setInteger(const QString &key, qint64 value) { setValue(key, value); }
void Settings::setNumber(const QString &key, double value) { setValue(key, value); }
void Settings::setBoolean(const QString &key, bool value) { setValue(key, value); }
void Settings::setStringList(const QString &key, const QStringList &value) { setValue(key, value); }
void Settings::setData(const QString &key, const QByteArray &value) { setValue(key, value); }

void Settings::setStringMap(const QString &key, const StringMap &value)
{
    // Built with QString values because stringMap() accepts no others on the way back.
    QVariantMap map;
    for (auto it = value.begin(); it != value.end(); ++it)
        map.insert(it.key(), it.value());
    setValue(key, map);
}

} // namespace hv
