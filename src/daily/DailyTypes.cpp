#include "daily/DailyTypes.h"
#include "app/Json.h"

namespace hv {

using namespace json;

DailyMusicPlan DailyMusicPlan::fromJson(const QJsonObject &o)
{
    DailyMusicPlan p;
    p.id = requiredString(o, QStringLiteral("id"));
    p.name = requiredString(o, QStringLiteral("name"));
    p.autoUpload = requiredBool(o, QStringLiteral("autoUpload"));
    p.halvoraEmail = requiredString(o, QStringLiteral("halvoraEmail"));
    p.negativeTags = optString(o, QStringLiteral("negativeTags"));
    p.vocalGender = optString(o, QStringLiteral("vocalGender"));
    p.mv = optString(o, QStringLiteral("mv"));
    p.model = optString(o, QStringLiteral("model"));
    return p;
}

QJsonObject DailyMusicPlan::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("autoUpload"), autoUpload);
    o.insert(QStringLiteral("halvoraEmail"), halvoraEmail);
    put(o, QStringLiteral("negativeTags"), negativeTags);
    put(o, QStringLiteral("vocalGender"), vocalGender);
    put(o, QStringLiteral("mv"), mv);
    put(o, QStringLiteral("model"), model);
    return o;
}

DailyMusicRun DailyMusicRun::fromJson(const QJsonObject &o)
{
    DailyMusicRun r;
    r.id = requiredString(o, QStringLiteral("id"));
    r.planID = requiredString(o, QStringLiteral("planID"));
    r.day = requiredString(o, QStringLiteral("day"));
    return r;
}

QJsonObject DailyMusicRun::toJson() const
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("planID"), planID}, {QStringLiteral("day"), day}};
}

} // namespace hv
