/*
 * Converts release accounts and their per-musician credit profiles to JSON and back, and makes new
 * accounts. Both directions work from the outside in: the list functions call the account's
 * converters, which call the profile's. Reading is strict, and a decoding error at any depth
 * leaves decodeFanqieAccounts() as an exception, so a caller gets the whole list or none of it.
 * The reading and writing sides must use the same keys and agree on which are required.
 */
#include "release/model/FanqieAccount.h"
#include "base/Json.h"
#include "release/model/ReleaseJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace hv {

namespace {
QString key(const char *name) { return QString::fromLatin1(name); }
} // namespace

FanqieMusicProfile FanqieMusicProfile::fromJson(const QJsonObject &o)
{
    // Aggregate initialisation goes by position, so these must follow the order in which the
    // struct declares its members; the first four are all strings and a swap would still compile.
    return {json::requiredString(o, key("lyricist")), json::requiredString(o, key("composer")),
            json::requiredString(o, key("producer")), json::requiredString(o, key("coverPath")),
            json::optInt(o, key("coverSize"))};
}

QJsonObject FanqieMusicProfile::toJson() const
{
    QJsonObject o{{key("lyricist"), lyricist},
                  {key("composer"), composer},
                  {key("producer"), producer},
                  {key("coverPath"), coverPath}};
    json::put(o, key("coverSize"), coverSize);
    return o;
}

FanqieAccount FanqieAccount::make(qint64 n)
{
    FanqieAccount a;
    // A random id, and not the number, tells accounts apart: n goes into the label alone.
    a.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    a.label = QStringLiteral("番茄账号 ") + QString::number(n);
    // Some optional members get a value here, such as an empty musician list and automaticSubmit
    // false; those not named stay absent, which readers can tell from a stored false or empty
    // value.
    a.musicians = QList<FanqieMusician>{};
    a.producer = QString();
    a.automaticSubmit = false;
    a.musicianProfiles = QMap<QString, FanqieMusicProfile>{};
    a.isAIWork = false;
    a.aiDefaultNoApplied = true;
    return a;
}

// Required keys fill the plain string members and optional ones the std::optional members. The
// object is built locally, so a throw part-way hands nothing to the caller.
FanqieAccount FanqieAccount::fromJson(const QJsonObject &o)
{
    FanqieAccount a;
    a.id = json::requiredString(o, key("id"));
    a.label = json::requiredString(o, key("label"));
    a.portalName = json::requiredString(o, key("portalName"));
    a.musicianName = json::requiredString(o, key("musicianName"));
    a.musicianID = json::requiredString(o, key("musicianID"));
    a.musicians = releasejson::optMusicians(o, key("musicians"));
    a.lyricist = json::requiredString(o, key("lyricist"));
    a.composer = json::requiredString(o, key("composer"));
    a.producer = json::optString(o, key("producer"));
    a.coverPath = json::requiredString(o, key("coverPath"));
    a.automaticQueueSince = releasejson::optDate(o, key("automaticQueueSince"));
    a.automaticSubmit = json::optBool(o, key("automaticSubmit"));
    a.useAccountSelf = json::optBool(o, key("useAccountSelf"));
    // An absent object leaves the member absent, while an empty one gives a present but empty map;
    // toJson() keeps that difference by writing the key whenever the map is present.
    if (const auto profiles = releasejson::optObject(o, key("musicianProfiles"))) {
        QMap<QString, FanqieMusicProfile> map;
        for (auto it = profiles->begin(); it != profiles->end(); ++it) {
            // toObject() would turn a non-object into an empty object without complaint, so the
            // type is tested first and the error names musicianProfiles.
            if (!it.value().isObject())
                throw json::DecodeError(QStringLiteral("字段类型不符：musicianProfiles"));
            map.insert(it.key(), FanqieMusicProfile::fromJson(it.value().toObject()));
        }
        a.musicianProfiles = map;
    }
    a.authorizationMode = json::optString(o, key("authorizationMode"));
    a.signingIdentity = json::optString(o, key("signingIdentity"));
    a.signingCompany = json::optString(o, key("signingCompany"));
    a.randomNaming = json::optBool(o, key("randomNaming"));
    a.suffixPool = json::optStringList(o, key("suffixPool"));
    a.firstVersionSuffix = json::optString(o, key("firstVersionSuffix"));
    a.secondVersionSuffix = json::optString(o, key("secondVersionSuffix"));
    a.albumSongLimit = json::optInt(o, key("albumSongLimit"));
    a.isAIWork = json::optBool(o, key("isAIWork"));
    a.aiDefaultNoApplied = json::optBool(o, key("aiDefaultNoApplied"));
    a.fastReleaseMode = json::optBool(o, key("fastReleaseMode"));
    a.keepElectronicSignPage = json::optBool(o, key("keepElectronicSignPage"));
    return a;
}

QJsonObject FanqieAccount::toJson() const
{
    // These eight are written even when empty, because fromJson() demands each of them.
    QJsonObject o{{key("id"), id},
                  {key("label"), label},
                  {key("portalName"), portalName},
                  {key("musicianName"), musicianName},
                  {key("musicianID"), musicianID},
                  {key("lyricist"), lyricist},
                  {key("composer"), composer},
                  {key("coverPath"), coverPath}};
    releasejson::putMusicians(o, key("musicians"), musicians);
    json::put(o, key("producer"), producer);
    releasejson::putDate(o, key("automaticQueueSince"), automaticQueueSince);
    json::put(o, key("automaticSubmit"), automaticSubmit);
    json::put(o, key("useAccountSelf"), useAccountSelf);
    if (musicianProfiles) {
        QJsonObject map;
        for (auto it = musicianProfiles->begin(); it != musicianProfiles->end(); ++it)
            map.insert(it.key(), it.value().toJson());
        o.insert(key("musicianProfiles"), map);
    }
    json::put(o, key("authorizationMode"), authorizationMode);
    json::put(o, key("signingIdentity"), signingIdentity);
    json::put(o, key("signingCompany"), signingCompany);
    json::put(o, key("randomNaming"), randomNaming);
    json::put(o, key("suffixPool"), suffixPool);
    json::put(o, key("firstVersionSuffix"), firstVersionSuffix);
    json::put(o, key("secondVersionSuffix"), secondVersionSuffix);
    json::put(o, key("albumSongLimit"), albumSongLimit);
    json::put(o, key("isAIWork"), isAIWork);
    json::put(o, key("aiDefaultNoApplied"), aiDefaultNoApplied);
    json::put(o, key("fastReleaseMode"), fastReleaseMode);
    json::put(o, key("keepElectronicSignPage"), keepElectronicSignPage);
    return o;
}

QByteArray encodeFanqieAccounts(const FanqieAccountList &accounts)
{
    // Accounts keep their list order in the array, and an empty list becomes "[]", which decodes
    // to an empty list again.
    QJsonArray array;
    for (const FanqieAccount &a : accounts)
        array.append(a.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

FanqieAccountList decodeFanqieAccounts(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    // Empty data is a parse error and throws; so does a valid document whose top level is an
    // object.
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        throw json::DecodeError(QStringLiteral("发行账号不是有效的 JSON 数组"));
    FanqieAccountList accounts;
    for (const QJsonValue &v : doc.array()) {
        // One entry of the wrong type rejects the whole array; it is not skipped.
        if (!v.isObject())
            throw json::DecodeError(QStringLiteral("发行账号不是对象"));
        accounts.append(FanqieAccount::fromJson(v.toObject()));
    }
    return accounts;
}

} // namespace hv
