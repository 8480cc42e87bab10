#pragma once

#include "release/model/FanqieMusician.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QStringList>
#include <optional>

namespace hv {

// The saved credit profile of one musician of a release account.
struct FanqieMusicProfile
{
    QString lyricist;
    QString composer;
    QString producer;
    QString coverPath;
    std::optional<qint64> coverSize;

    // Throws json::DecodeError when a required key is missing or holds the wrong type.
    static FanqieMusicProfile fromJson(const QJsonObject &o);
    QJsonObject toJson() const;

    bool operator==(const FanqieMusicProfile &) const = default;
};

// A release account on the creator site with its musicians, default credits and release settings.
// Optional settings stay absent until the user sets them; the settings read an absent value as its
// default (see FanqieUploadManager::loadProfile).
struct FanqieAccount
{
    QString id;
    QString label;
    QString portalName;
    QString musicianName;
    QString musicianID;
    std::optional<QList<FanqieMusician>> musicians;
    QString lyricist;
    QString composer;
    std::optional<QString> producer;
    QString coverPath;
    std::optional<QDateTime> automaticQueueSince;
    std::optional<bool> automaticSubmit;
    std::optional<bool> useAccountSelf;
    std::optional<QMap<QString, FanqieMusicProfile>> musicianProfiles;
    std::optional<QString> authorizationMode;
    std::optional<QString> signingIdentity;
    std::optional<QString> signingCompany;
    std::optional<bool> randomNaming;
    std::optional<QStringList> suffixPool;
    std::optional<QString> firstVersionSuffix;
    std::optional<QString> secondVersionSuffix;
    std::optional<qint64> albumSongLimit;
    std::optional<bool> isAIWork;
    std::optional<bool> aiDefaultNoApplied;
    std::optional<bool> fastReleaseMode;
    std::optional<bool> keepElectronicSignPage;

    // A new account numbered n: "番茄账号 n" with a fresh upper-case UUID.
    static FanqieAccount make(qint64 n);

    static FanqieAccount fromJson(const QJsonObject &o);
    QJsonObject toJson() const;
};

using FanqieAccountList = QList<FanqieAccount>;

// The stored form under "fanqieAccounts": a compact JSON array. Decoding throws json::DecodeError
// when the data is not an array of accounts.
QByteArray encodeFanqieAccounts(const FanqieAccountList &accounts);
FanqieAccountList decodeFanqieAccounts(const QByteArray &data);

} // namespace hv
