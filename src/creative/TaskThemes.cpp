/*
 * Gets themes from the service as ReferenceSong values in two ways: by walking the pages of unused
 * library themes, or by ordering a batch and polling until it is ready. Both loops look at the
 * cancel token, the model and the session again before each request, since these can change during
 * a wait. Failures leave as exceptions, so the caller never gets a partly gathered list.
 */
#include "app/AppModel.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "base/Json.h"

#include <QJsonArray>
#include <QPointer>
#include <QUrl>

namespace hv {

using namespace std::chrono_literals;

QCoro::Task<QList<ReferenceSong>> AppModel::fetchDailyInspirations(OptionalString category, CancelToken token)
{
    QPointer self(this);
    QList<ReferenceSong> themes;
    // The loop has no condition because the page count is known only from the answers. With
    // "pages" at 3, pages 1 and 2 go on and page 3 returns. A missing count is taken as 1, which
    // ends after the first page.
    for (qint64 page = 1;; ++page) {
        token.throwIfCancelled();
        if (!self)
            throw CancelledError();
        // Nothing goes to the theme endpoints without a session.
        if (!self->m_isAuthenticated)
            throw PelloAppError(QStringLiteral("请先登录澜禾账号"));
        ServiceRequest request = self->serviceRequest(QStringLiteral("/v1/workflow/inspirations"), 150);
        QUrl url = request.request.url();
        // The page number is filled in before the encoded category is appended, so percent signs
        // in the category are not taken for places to fill. StrictMode then takes the encoded text
        // as it stands.
        url.setQuery(QStringLiteral("page=%1&only_unused=true&category=").arg(page)
                         + QString::fromLatin1(QUrl::toPercentEncoding(category.value_or(QString()))),
                     QUrl::StrictMode);
        request.request.setUrl(url);
        self->addAuth(request);
        const QJsonObject answer = co_await self->sendRequest(request, token);
        for (const QJsonValue &v : answer.value(u"items").toArray()) {
            const QJsonObject item = v.toObject();
            const QJsonValue id = item.value(u"id");
            const QJsonValue title = item.value(u"title");
            // An item without a string id or title is skipped; unlike fetchTaskThemes, this method
            // promises no number of themes.
            if (!id.isString() || !title.isString())
                continue;
            const QJsonValue direction = item.value(u"direction");
            themes.append({id.toString(), title.toString(), direction.isString() ? direction.toString() : QString()});
        }
        if (page >= json::integerOf(answer.value(u"pages")).value_or(1))
            co_return themes;
    }
}

// Returns exactly count themes or throws. The caller supplies the request id, which ties all polls
// to one batch.
QCoro::Task<QList<ReferenceSong>> AppModel::fetchTaskThemes(qint64 count, OptionalString category, QString requestID,
                                                            CancelToken token)
{
    QPointer self(this);
    // The same body in every poll: the service answers a repeated request id with that batch's state.
    const QJsonObject body{{QStringLiteral("count"), count},
                           {QStringLiteral("category"), category.value_or(QString())},
                           {QStringLiteral("request_id"), requestID}};
    for (;;) {
        token.throwIfCancelled();
        if (!self)
            throw CancelledError();
        if (!self->m_isAuthenticated)
            throw PelloAppError(QStringLiteral("请先登录澜禾账号"));
        ServiceRequest request = self->serviceRequest(QStringLiteral("/v1/workflow/inspirations/task-batch"), 30);
        self->addAuth(request);
        request.setJsonBody(body);
        const QJsonObject answer = co_await self->sendRequest(request, token);
        const QString status = answer.value(u"status").toString();
        if (status == u"failed") {
            const QJsonValue error = answer.value(u"error");
            throw PelloAppError(error.isString() ? error.toString() : QStringLiteral("本批主题生成失败"));
        }
        // Any status other than "failed" and "completed", a missing one included, means the batch
        // is still being made and leads to another poll.
        if (status == u"completed") {
            QList<ReferenceSong> themes;
            for (const QJsonValue &v : answer.value(u"items").toArray()) {
                const QJsonObject item = v.toObject();
                const QJsonValue title = item.value(u"title");
                if (!title.isString())
                    continue;
                const QJsonValue id = item.value(u"id");
                // The title stands in for an id that is not a string, so such a theme still counts
                // towards the batch.
                themes.append({id.isString() ? id.toString() : title.toString(), title.toString(), QString()});
            }
            // Counted after the skipping above: for a count of 5, five items of which one has no
            // title leave 4, and the batch is refused.
            if (themes.size() != count)
                throw PelloAppError(QStringLiteral("本批自动主题数量不完整"));
            co_return themes;
        }
        // There is no limit on the number of polls. The loop ends with a final status, a cancelled
        // token, a lost session or a failed request.
        co_await clock().sleep(3s, token);
    }
}

} // namespace hv
