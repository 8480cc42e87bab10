#include "app/AppModel.h"
#include "base/Errors.h"

#include <QPointer>

namespace hv {

QCoro::Task<QString> AppModel::generate(QString title, QString lyrics, QString requestId, OptionalString tags,
                                        std::optional<DailyMusicPlan> plan, CancelToken token)
{
    // Only an absent value falls back to the setting: a present empty text is sent as it is.
    const auto pick = [&plan](std::optional<QString> DailyMusicPlan::*field, const QString &setting) {
        return plan && (*plan).*field ? *((*plan).*field) : setting;
    };
    const QJsonObject body{
        {QStringLiteral("request_id"), requestId},
        {QStringLiteral("title"), title},
        {QStringLiteral("prompt"), lyrics},
        {QStringLiteral("tags"), tags.value_or(m_style)},
        {QStringLiteral("negative_tags"), pick(&DailyMusicPlan::negativeTags, m_negativeTags)},
        {QStringLiteral("vocal_gender"), pick(&DailyMusicPlan::vocalGender, m_vocalGender)},
        {QStringLiteral("mv"), pick(&DailyMusicPlan::mv, m_mv)},
        {QStringLiteral("model"), pick(&DailyMusicPlan::model, m_model)},
        {QStringLiteral("make_instrumental"), false},
    };
    ServiceRequest request = serviceRequest(QStringLiteral("/v1/generations"), 60);
    request.setJsonBody(body);
    addAuth(request);

    QPointer self(this);
    // What led to this submission is on disk before the service is asked to spend credits.
    flushGenerationRecords();
    const QJsonObject answer = co_await sendRequest(std::move(request), token);
    const QJsonValue id = answer.value(u"id");
    if (!id.isString() || id.toString().isEmpty())
        throw PelloAppError(QStringLiteral("澜禾API未返回任务号"));
    const QString jobID = id.toString();

    if (!self || token.isCancelled())
        co_return jobID;
    std::optional<qint64> balance;
    try {
        balance = co_await fetchBalance(token);
    } catch (...) {
        // the job was accepted; a failed balance read only leaves the credit line as it was
    }
    if (self && balance && !token.isCancelled())
        setBalanceText(QStringLiteral("可用积分：") + QString::number(*balance));
    co_return jobID;
}

} // namespace hv
