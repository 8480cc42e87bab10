/*
 * Asks the service for a lyric draft under a request id that outlives failures. For each set of
 * inputs the id is kept in m_pendingLyricIDs and in the settings until an answer arrives, so a new
 * attempt with equal inputs sends the same id again. Rate-limit answers are waited out within a
 * time budget. A successful answer also updates the shown balance and lyric price.
 */
#include "app/AppModel.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "base/Json.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QPointer>
#include <QUuid>

namespace hv {

using namespace std::chrono_literals;

namespace {
const QString pendingKey = QStringLiteral("pendingLyricDraftRequests");
// Ten minutes: 600 * 1000 = 600,000 ms.
constexpr qint64 rateLimitBudgetMs = 600 * 1000;
} // namespace

void AppModel::savePendingLyricIDs() { m_settings.setStringMap(pendingKey, m_pendingLyricIDs); }

// The login email in front keeps accounts apart, so equal inputs under two logins have separate
// ids. Hashing keeps the key short however long the lyrics are.
QString AppModel::lyricDraftKey(const QJsonObject &keyBody) const
{
    // QJsonObject keeps its keys sorted, so the compact text is the same for equal inputs.
    const QByteArray text = QJsonDocument(keyBody).toJson(QJsonDocument::Compact);
    return m_loginEmail + u':'
           + QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

// Empty options take the model's current values. A caller that passes requestID looks after that
// id itself: the pending ids are then neither read nor changed.
QCoro::Task<QJsonObject> AppModel::requestCreativeDraft(QString topic, OptionalReferenceSong reference,
                                                        QString lyrics, OptionalString mode,
                                                        OptionalString arrangement, QString desiredTitle,
                                                        OptionalString requestID, OptionalString templateID,
                                                        CancelToken token)
{
    QPointer self(this);
    const QString resolvedMode = mode.value_or(m_creativeMode);
    // An original draft sends the wished title and leaves artist and lyrics blank. Other modes
    // send the reference's title and artist, blank without a reference, and the lyrics as passed.
    const bool original = resolvedMode == u"original";
    QJsonObject body{
        {QStringLiteral("mode"), resolvedMode},
        {QStringLiteral("topic"), topic},
        {QStringLiteral("style"), arrangement.value_or(m_style)},
        {QStringLiteral("template_id"), templateID.value_or(m_lyricTemplateID)},
        {QStringLiteral("original_title"), original ? desiredTitle : reference ? reference->title : QString()},
        {QStringLiteral("original_artist"), original || !reference ? QString() : reference->artist},
        {QStringLiteral("original_lyrics"), original ? QString() : lyrics},
    };

    QString id;
    QString draftKey;
    if (requestID) {
        id = *requestID;
    } else {
        // Must be taken before request_id joins the body; with the id inside, equal inputs would
        // no longer give equal keys.
        draftKey = lyricDraftKey(body);
        id = m_pendingLyricIDs.value(draftKey);
        if (id.isEmpty())
            id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        // Saved before the first send, so a quit or a failure keeps the id for the next attempt.
        m_pendingLyricIDs.insert(draftKey, id);
        savePendingLyricIDs();
    }
    body.insert(QStringLiteral("request_id"), id);

    ServiceRequest request = serviceRequest(QStringLiteral("/v1/workflow/lyrics"), 150);
    addAuth(request);
    request.setJsonBody(body);
    const QDateTime deadline = clock().now().addMSecs(rateLimitBudgetMs);

    QJsonObject answer;
    for (;;) {
        token.throwIfCancelled();
        if (!self)
            throw CancelledError();
        try {
            answer = co_await self->sendRequest(request, token);
            break;
        } catch (const APIRequestError &error) {
            // Only status 429 is tried again, and only before the deadline. Any other failure
            // leaves at once, with the pending id still stored.
            if (error.status() != 429 || clock().now() >= deadline)
                throw;
        }
        // Placed after the handler because co_await is not allowed inside a catch block.
        co_await clock().sleep(5s, token);
    }
    if (!self)
        throw CancelledError();

    // The comparison makes sure that only this call's id is removed, not another one stored under
    // the same key meanwhile. With the entry gone, asking again with the same inputs starts a new
    // request.
    if (!requestID && self->m_pendingLyricIDs.value(draftKey) == id) {
        self->m_pendingLyricIDs.remove(draftKey);
        self->savePendingLyricIDs();
    }
    if (const auto balance = json::integerOf(answer.value(u"balance")))
        self->setBalanceText(QStringLiteral("可用积分：") + QString::number(*balance));
    if (const auto charge = json::integerOf(answer.value(u"charge")))
        self->setLyricPrice(*charge);
    co_return answer;
}

} // namespace hv
