// E-signature pages: a baseline of the targets open before signing, and the pages that appeared or
// changed since. Endpoints only; nothing here connects or uses the WebSocket.
#include "release/browser/ChromeUploadSession.h"

#include <QPointer>

namespace hv {

// Records the address of each target under its id, whatever its type; entries lacking either
// string are left out. The old baseline and its flag are replaced only once the list has arrived,
// so a failed fetch changes neither.
QCoro::Task<> ChromeUploadSession::beginSigningObservation()
{
    const QJsonArray targets = co_await targetList();
    QMap<QString, QString> baseline;
    for (const QJsonValue &entry : targets) {
        const QJsonObject target = entry.toObject();
        if (target.value(u"id").isString() && target.value(u"url").isString())
            baseline.insert(target.value(u"id").toString(), target.value(u"url").toString());
    }
    m_hasSigningBaseline = true;
    m_signingBaseline = baseline;
}

QCoro::Task<bool> ChromeUploadSession::electronicSignPageReady()
{
    const QJsonArray targets = co_await targetList();
    for (const QJsonValue &entry : targets) {
        const QJsonObject target = entry.toObject();
        if (target.value(u"type").toString() != u"page" || !target.value(u"url").isString())
            continue;
        const QString url = target.value(u"url").toString();
        if (!m_site.isSignPage(QUrl(url, QUrl::StrictMode)))
            continue;
        const QString id = target.value(u"id").toString();
        // A sign page counts if its target is new or has moved: T1 recorded on another address and
        // now on a sign page gives true, while T2 still on the sign address it was recorded with
        // does not.
        if (!m_signingBaseline.contains(id) || m_signingBaseline.value(id) != url)
            co_return true;
    }
    co_return false;
}

QCoro::Task<> ChromeUploadSession::closeNewElectronicSignPages()
{
    // Without a baseline every sign page would look new and be closed. newUploadPage() and
    // selectBatchPage() clear the flag, so observation must begin again after them.
    if (!m_hasSigningBaseline)
        co_return;
    QPointer self(this);
    const QJsonArray targets = co_await targetList();
    for (const QJsonValue &entry : targets) {
        if (!self)
            co_return;
        const QJsonObject target = entry.toObject();
        if (target.value(u"type").toString() != u"page" || !target.value(u"id").isString()
            || !target.value(u"url").isString())
            continue;
        const QString id = target.value(u"id").toString();
        const QString url = target.value(u"url").toString();
        if (!m_site.isSignPage(QUrl(url, QUrl::StrictMode)))
            continue;
        if (m_signingBaseline.contains(id) && m_signingBaseline.value(id) == url)
            continue;
        // Encoding keeps the id a single path segment.
        const QString close = QStringLiteral("/json/close/") + encodeAll(id);
        co_await endpointText(close);
    }
}

} // namespace hv
