#include "app/AppModel.h"
#include "daily/StoredValues.h"

namespace hv {

namespace {
const QString plansKey = QStringLiteral("dailyMusicPlans");
const QString runsKey = QStringLiteral("dailyMusicRuns");
const QString queueKey = QStringLiteral("queuedDailyPlanIDs");
} // namespace

// One bad element must not cost the others: each list is read element by element, and when anything
// was skipped the stored value is copied aside before the next save overwrites it.
void AppModel::loadDailyState()
{
    auto load = [this](const QString &key, const QString &what, auto decode) {
        const auto data = m_settings.data(key);
        if (!data) {
            if (m_settings.contains(key)) // stored, but not as data
                appendLog(what + QStringLiteral("无法读取，原值已另存为 ") + keepStoredValueAside(m_settings, key));
            return decltype(decode(QByteArray()).items){};
        }
        auto decoded = decode(*data);
        if (decoded.unreadable || decoded.skipped > 0) {
            const QString aside = keepStoredValueAside(m_settings, key);
            if (decoded.unreadable)
                appendLog(what + QStringLiteral("无法读取，原值已另存为 ") + aside);
            else
                appendLog(what + QStringLiteral("有 %1 条无法读取，已跳过；原值已另存为 ").arg(decoded.skipped) + aside);
        }
        return decoded.items;
    };
    m_dailyPlans = load(plansKey, QStringLiteral("每日任务计划"), decodeDailyPlans);
    m_dailyRuns = load(runsKey, QStringLiteral("每日任务批次"), decodeDailyRuns);
    m_queuedDailyPlanIDs = m_settings.stringList(queueKey).value_or(QStringList{});
}

void AppModel::saveDailyState()
{
    m_settings.setStringList(queueKey, m_queuedDailyPlanIDs);
    m_settings.setData(plansKey, encodeDailyPlans(m_dailyPlans));
    m_settings.setData(runsKey, encodeDailyRuns(m_dailyRuns));
}

QString AppModel::dailyDay(const QDateTime &date)
{
    const QDate day = date.toLocalTime().date();
    return QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
}

} // namespace hv
