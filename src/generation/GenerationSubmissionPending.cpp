// Minimal submission until the full one lands; it is replaced, not extended.
#include "app/AppModel.h"
#include "app/Errors.h"

namespace hv {

QCoro::Task<QString> AppModel::generate(QString title, QString lyrics, QString requestId, std::optional<QString> tags,
                                        std::optional<DailyMusicPlan> plan)
{
    ServiceRequest request = serviceRequest(QStringLiteral("/v1/generations"), 60);
    addAuth(request);
    request.setJsonBody(QJsonObject{
        {QStringLiteral("request_id"), requestId},
        {QStringLiteral("title"), title},
        {QStringLiteral("prompt"), lyrics},
        {QStringLiteral("tags"), tags.value_or(m_style)},
        {QStringLiteral("negative_tags"), plan && plan->negativeTags ? *plan->negativeTags : m_negativeTags},
        {QStringLiteral("vocal_gender"), plan && plan->vocalGender ? *plan->vocalGender : m_vocalGender},
        {QStringLiteral("mv"), plan && plan->mv ? *plan->mv : m_mv},
        {QStringLiteral("model"), plan && plan->model ? *plan->model : m_model},
        {QStringLiteral("make_instrumental"), false},
    });
    const QJsonObject answer = co_await sendRequest(request);
    const QJsonValue id = answer.value(u"id");
    if (!id.isString() || id.toString().isEmpty())
        throw PelloAppError(QStringLiteral("澜禾API未返回任务号"));
    co_return id.toString();
}

} // namespace hv
