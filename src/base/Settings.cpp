#include "base/Settings.h"
#include "base/AppIdentity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>

namespace hv {

namespace {

std::unique_ptr<QSettings> openUserSettings()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, identity::organization,
                                       identity::application);
}

// The snapshot read while the deferred key is decoded, with every write made since.
struct DeferredRead
{
    QMutex mutex;
    QString key;                          // empty: nothing deferred
    QVariantMap values;                   // every other key of the file
    std::unique_ptr<QSettings> keepAlive; // keeps the file's parsed form in QSettings' cache meanwhile
};

DeferredRead &deferred()
{
    static DeferredRead state;
    return state;
}

// Files QSettings would read absent keys from: with any of them a snapshot of the one file is not enough.
bool fallbackFilesExist(const QString &userFile)
{
    const QString org = identity::organization + QStringLiteral(".ini");
    const QString app = identity::organization + u'/' + identity::application + QStringLiteral(".ini");
    QStringList candidates{QFileInfo(userFile).dir().absoluteFilePath(QStringLiteral("../") + org)};
    QStringList systemDirs = qEnvironmentVariable("XDG_CONFIG_DIRS").split(u':', Qt::SkipEmptyParts);
    systemDirs << QStringLiteral("/etc/xdg");
    for (const QString &dir : systemDirs)
        candidates << dir + u'/' + app << dir + u'/' + org;
    return std::any_of(candidates.cbegin(), candidates.cend(), [](const QString &f) { return QFileInfo::exists(f); });
}

// The file's bytes without the line of key in the main section, when that line is there once and in
// the form QSettings writes a map (one line, "@Variant(" …); nullopt otherwise.
std::optional<QByteArray> withoutLine(const QByteArray &file, const QString &key)
{
    const QByteArray start = key.toLatin1() + '=';
    qsizetype at = file.startsWith(start) ? 0 : -1;
    const QByteArray lineStart = '\n' + start;
    if (at < 0) {
        at = file.indexOf(lineStart);
        if (at < 0)
            return std::nullopt;
        ++at;
    }
    if (file.indexOf(lineStart, at) >= 0)
        return std::nullopt;
    // In the main section: no other section starts before it.
    for (qsizetype header = file.startsWith('[') ? 0 : file.indexOf("\n["); header >= 0 && header < at;
         header = file.indexOf("\n[", header + 1)) {
        const qsizetype name = file.at(header) == '[' ? header : header + 1;
        if (!file.mid(name).startsWith("[General]\n"))
            return std::nullopt;
    }
    if (at > 0 && at >= 2 && file.at(at - 2) == '\\')
        return std::nullopt; // the line before continues into this one
    qsizetype end = file.indexOf('\n', at);
    if (end < 0)
        end = file.size();
    const QByteArrayView value = QByteArrayView(file).sliced(at + start.size(), end - at - start.size());
    const bool quoted = value.startsWith('"') && value.endsWith(")\"");
    if (!(quoted ? value.sliced(1) : value).startsWith("@Variant(") || !(quoted || value.endsWith(')')))
        return std::nullopt;
    return file.left(at) + file.mid(std::min(end + 1, file.size()));
}

} // namespace

Settings::Settings() = default;
Settings::~Settings() = default;

QSettings &Settings::real() const
{
    if (!m_settings)
        m_settings = openUserSettings();
    return *m_settings;
}

bool Settings::beginDeferredRead(const QString &deferredKey)
{
    // Where QSettings keeps the user's file; not opened through it, which would read it all here.
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/'
                         + identity::organization + u'/' + identity::application + QStringLiteral(".ini");
    QFile file(path);
    if (fallbackFilesExist(path) || !file.open(QIODevice::ReadOnly))
        return false;
    const std::optional<QByteArray> rest = withoutLine(file.readAll(), deferredKey);
    if (!rest)
        return false;
    // QSettings' own reader, over the rest of the file in a private copy, gives the values exactly as
    // the file would.
    QVariantMap values;
    {
        // The user's own runtime folder (0700), not the shared temp folder: the settings hold the
        // Kugou signing salts.
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (runtime.isEmpty())
            return false;
        QTemporaryFile copy(QDir(runtime).filePath(QStringLiteral("settings-XXXXXX.ini")));
        if (!copy.open() || copy.write(*rest) != rest->size() || !copy.flush())
            return false;
        QSettings snapshot(copy.fileName(), QSettings::IniFormat);
        for (const QString &key : snapshot.allKeys())
            values.insert(key, snapshot.value(key));
        if (snapshot.status() != QSettings::NoError)
            return false;
    }
    DeferredRead &d = deferred();
    const QMutexLocker lock(&d.mutex);
    d.key = deferredKey;
    d.values = std::move(values);
    return true;
}

void Settings::decodeDeferred()
{
    DeferredRead &d = deferred();
    QString key;
    {
        const QMutexLocker lock(&d.mutex);
        key = d.key;
    }
    if (key.isEmpty())
        return;
    auto keepAlive = openUserSettings();
    keepAlive->contains(key);
    if (QThread::currentThread() != qApp->thread())
        keepAlive->moveToThread(qApp->thread());
    const QMutexLocker lock(&d.mutex);
    if (!d.key.isEmpty())
        d.keepAlive = std::move(keepAlive);
}

void Settings::endDeferredRead(Settings &keeper)
{
    keeper.real();
    DeferredRead &d = deferred();
    std::unique_ptr<QSettings> keepAlive;
    {
        const QMutexLocker lock(&d.mutex);
        d.key.clear();
        d.values.clear();
        keepAlive = std::move(d.keepAlive);
    }
}

bool Settings::readIsDeferred()
{
    DeferredRead &d = deferred();
    const QMutexLocker lock(&d.mutex);
    return !d.key.isEmpty();
}

bool Settings::lookup(const QString &key, QVariant *value) const
{
    {
        DeferredRead &d = deferred();
        const QMutexLocker lock(&d.mutex);
        if (!d.key.isEmpty() && key != d.key) {
            const auto found = d.values.constFind(key);
            if (found == d.values.cend())
                return false;
            if (value)
                *value = *found;
            return true;
        }
    }
    if (!real().contains(key))
        return false;
    if (value)
        *value = real().value(key);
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
    real().setValue(key, value);
    DeferredRead &d = deferred();
    const QMutexLocker lock(&d.mutex);
    if (!d.key.isEmpty() && key != d.key)
        d.values.insert(key, value);
}

bool Settings::contains(const QString &key) const { return lookup(key, nullptr); }

void Settings::remove(const QString &key)
{
    real().remove(key);
    DeferredRead &d = deferred();
    const QMutexLocker lock(&d.mutex);
    if (d.key.isEmpty())
        return;
    // A group goes with its keys; the empty key is every key.
    d.values.removeIf([&](const auto &entry) {
        return key.isEmpty() || entry.key() == key || entry.key().startsWith(key + u'/');
    });
}

void Settings::sync() { real().sync(); }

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
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray)
        n = v.toString().trimmed().toLongLong(&ok);
    else if (v.canConvert<qint64>() && v.typeId() != QMetaType::QStringList && v.typeId() != QMetaType::QVariantMap)
        n = v.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

std::optional<double> Settings::number(const QString &key) const
{
    QVariant v;
    if (!lookup(key, &v))
        return std::nullopt;
    bool ok = false;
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
    if (v.typeId() == QMetaType::QString)
        return v.toString().toUtf8();
    return std::nullopt;
}

QByteArray Settings::storedForm(const QString &key) const
{
    const QVariant v = value(key);
    const QJsonValue json = QJsonValue::fromVariant(v);
    if (json.isArray())
        return QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact);
    if (json.isObject())
        return QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact);
    return v.toString().toUtf8();
}

void Settings::setString(const QString &key, const QString &value) { setValue(key, value); }
void Settings::setInteger(const QString &key, qint64 value) { setValue(key, value); }
void Settings::setNumber(const QString &key, double value) { setValue(key, value); }
void Settings::setBoolean(const QString &key, bool value) { setValue(key, value); }
void Settings::setStringList(const QString &key, const QStringList &value) { setValue(key, value); }
void Settings::setData(const QString &key, const QByteArray &value) { setValue(key, value); }

void Settings::setStringMap(const QString &key, const StringMap &value)
{
    QVariantMap map;
    for (auto it = value.begin(); it != value.end(); ++it)
        map.insert(it.key(), it.value());
    setValue(key, map);
}

} // namespace hv
