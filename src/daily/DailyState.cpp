#include "app/AppModel.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace hv {

namespace {
template<typename T>
QList<T> decodeList(const std::optional<QByteArray> &data)
{
    QList<T> out;
    if (!data)
        return out;
    const QJsonDocument doc = QJsonDocument::fromJson(*data);
    if (!doc.isArray())
        return out;
    try {
        for (const QJsonValue &v : doc.array())
            out.append(T::fromJson(v.toObject()));
    } catch (const std::exception &) {
        return {};
    }
    return out;
}

template<typename T>
QByteArray encodeList(const QList<T> &list)
{
    QJsonArray array;
    for (const T &item : list)
        array.append(item.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}
} // namespace

void AppModel::loadDailyState()
{
    m_dailyPlans = decodeList<DailyMusicPlan>(m_settings.data(QStringLiteral("dailyMusicPlans")));
    m_dailyRuns = decodeList<DailyMusicRun>(m_settings.data(QStringLiteral("dailyMusicRuns")));
}

void AppModel::saveDailyState()
{
    m_settings.setData(QStringLiteral("dailyMusicPlans"), encodeList(m_dailyPlans));
    m_settings.setData(QStringLiteral("dailyMusicRuns"), encodeList(m_dailyRuns));
    m_settings.setStringList(QStringLiteral("queuedDailyPlanIDs"), m_queuedDailyPlanIDs);
}

} // namespace hv
