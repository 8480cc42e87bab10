#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace hv {

// A standing order to write and submit a batch of songs for one release account and musician.
struct DailyMusicPlan
{
    QString id;
    QString name;
    bool autoUpload = false;
    QString halvoraEmail;
    std::optional<QString> negativeTags;
    std::optional<QString> vocalGender;
    std::optional<QString> mv;
    std::optional<QString> model;

    static DailyMusicPlan fromJson(const QJsonObject &o);
    QJsonObject toJson() const;
    bool operator==(const DailyMusicPlan &) const = default;
};

// One day's run of a daily plan.
struct DailyMusicRun
{
    QString id;
    QString planID;
    QString day;

    static DailyMusicRun fromJson(const QJsonObject &o);
    QJsonObject toJson() const;
    bool operator==(const DailyMusicRun &) const = default;
};

} // namespace hv
