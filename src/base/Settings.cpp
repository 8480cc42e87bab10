#include "base/Settings.h"
#include "base/AppIdentity.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace hv {

Settings::Settings()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             identity::organization, identity::application))
{
}

bool Settings::contains(const QString &key) const { return m_settings->contains(key); }
void Settings::remove(const QString &key) { m_settings->remove(key); }
void Settings::sync() { m_settings->sync(); }

std::optional<QString> Settings::string(const QString &key) const
{
    if (!m_settings->contains(key))
        return std::nullopt;
    const QVariant v = m_settings->value(key);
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
    if (!m_settings->contains(key))
        return std::nullopt;
    const QVariant v = m_settings->value(key);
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
    if (!m_settings->contains(key))
        return std::nullopt;
    const QVariant v = m_settings->value(key);
    bool ok = false;
    const double n = v.toString().trimmed().toDouble(&ok);
    return ok ? std::optional<double>(n) : std::nullopt;
}

std::optional<bool> Settings::boolean(const QString &key) const
{
    if (!m_settings->contains(key))
        return std::nullopt;
    const QVariant v = m_settings->value(key);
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
    if (!m_settings->contains(key))
        return std::nullopt;
    const QVariant v = m_settings->value(key);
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
    if (!m_settings->contains(key))
        return std::nullopt;
    const QVariant v = m_settings->value(key);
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
    if (!m_settings->contains(key))
        return std::nullopt;
    const QVariant v = m_settings->value(key);
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    if (v.typeId() == QMetaType::QString)
        return v.toString().toUtf8();
    return std::nullopt;
}

QByteArray Settings::storedForm(const QString &key) const
{
    const QVariant v = m_settings->value(key);
    const QJsonValue json = QJsonValue::fromVariant(v);
    if (json.isArray())
        return QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact);
    if (json.isObject())
        return QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact);
    return v.toString().toUtf8();
}

void Settings::setString(const QString &key, const QString &value) { m_settings->setValue(key, value); }
void Settings::setInteger(const QString &key, qint64 value) { m_settings->setValue(key, value); }
void Settings::setNumber(const QString &key, double value) { m_settings->setValue(key, value); }
void Settings::setBoolean(const QString &key, bool value) { m_settings->setValue(key, value); }
void Settings::setStringList(const QString &key, const QStringList &value) { m_settings->setValue(key, value); }
void Settings::setData(const QString &key, const QByteArray &value) { m_settings->setValue(key, value); }

void Settings::setStringMap(const QString &key, const StringMap &value)
{
    QVariantMap map;
    for (auto it = value.begin(); it != value.end(); ++it)
        map.insert(it.key(), it.value());
    m_settings->setValue(key, map);
}

} // namespace hv
