#pragma once

#include "release/model/FanqieMusician.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QStringList>
#include <optional>

// JSON forms shared by the release-side records: dates are seconds (with fraction) since
// 2001-01-01 00:00:00 UTC, nested musician lists and the artist-binding map.
namespace hv::releasejson {

double secondsSinceReference(const QDateTime &date);
QDateTime dateFromReference(double seconds);

std::optional<QDateTime> optDate(const QJsonObject &o, const QString &key);
// The readers of one present, non-null value; key names the field in the error.
QDateTime asDate(const QJsonValue &v, const QString &key);
QList<FanqieMusician> asMusicians(const QJsonValue &v, const QString &key);
QMap<QString, QStringList> asStringListMap(const QJsonValue &v, const QString &key);
QJsonObject asObject(const QJsonValue &v, const QString &key);
void putDate(QJsonObject &o, const QString &key, const std::optional<QDateTime> &v);

std::optional<QList<FanqieMusician>> optMusicians(const QJsonObject &o, const QString &key);
void putMusicians(QJsonObject &o, const QString &key, const std::optional<QList<FanqieMusician>> &v);

std::optional<QMap<QString, QStringList>> optStringListMap(const QJsonObject &o, const QString &key);
void putStringListMap(QJsonObject &o, const QString &key, const std::optional<QMap<QString, QStringList>> &v);

std::optional<QJsonObject> optObject(const QJsonObject &o, const QString &key);

} // namespace hv::releasejson
