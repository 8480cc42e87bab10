/*
 * Brings the lyric templates up to date with the service and checks that the selected one is still
 * offered. refreshLyricTemplates decides whether a request is due, and fetchTemplates then runs
 * detached, holding the model through a QPointer. A failed request or an unsuitable answer leaves
 * the present list and selection alone. An accepted list is shown, compared with the selection and
 * then stored in the settings.
 */
#include "app/AppModel.h"
#include "base/Detach.h"
#include "base/Clock.h"

#include <QJsonArray>
#include <QPointer>

namespace hv {

namespace {

// The answer's "items" when it is a non-empty array of objects whose members are all strings.
std::optional<QJsonArray> templateItems(const QJsonObject &answer)
{
    const QJsonValue items = answer.value(u"items");
    if (!items.isArray() || items.toArray().isEmpty())
        return std::nullopt;
    // A single number or null in any item refuses the whole answer, even in a member that is not
    // used here. Later reads of "id" and "name" therefore need no check of their kind.
    for (const QJsonValue &item : items.toArray()) {
        if (!item.isObject())
            return std::nullopt;
        const QJsonObject o = item.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!it.value().isString())
                return std::nullopt;
    }
    return items.toArray();
}

// The model must be alive at the start, as it is used before the first wait; after the wait the
// pointer is checked again.
QCoro::Task<> fetchTemplates(QPointer<AppModel> self)
{
    ServiceRequest request = self->serviceRequest(QStringLiteral("/v1/workflow/lyric-templates"), 60);
    self->addAuth(request);
    QJsonObject answer;
    try {
        answer = co_await self->sendRequest(request);
    } catch (const std::exception &) {
        if (self)
            self->setLyricTemplateMessage(QStringLiteral("模板同步暂不可用，保留已有选择。"));
        co_return;
    }
    if (!self)
        co_return;
    const auto items = templateItems(answer);
    if (!items)
        co_return;
    // A list without "system" is dropped whole, because that id is the fallback when the selected
    // template disappears.
    const bool offersSystem = std::any_of(items->begin(), items->end(), [](const QJsonValue &item) {
        return item.toObject().value(u"id").toString() == u"system";
    });
    if (!offersSystem)
        co_return;

    QList<LyricStyleTemplate> catalogue;
    for (const QJsonValue &item : *items) {
        const QJsonObject o = item.toObject();
        // An item lacking either member is skipped on its own, without refusing the rest.
        if (o.contains(u"id") && o.contains(u"name"))
            catalogue.append({o.value(u"id").toString(), o.value(u"name").toString()});
    }
    self->setLyricTemplates(catalogue);
    const QString selected = self->lyricTemplateID();
    // Compared with the finished catalogue, not the raw items: a selected template that was
    // skipped for want of a name counts as no longer offered.
    const bool stillOffered = std::any_of(catalogue.begin(), catalogue.end(),
                                          [&](const LyricStyleTemplate &t) { return t.id == selected; });
    if (stillOffered) {
        self->setLyricTemplateMessage(QStringLiteral("已同步后台最新模板。"));
    } else {
        self->setLyricTemplateID(QStringLiteral("system"));
        self->setLyricTemplateMessage(QStringLiteral("原模板已停用，已切换系统推荐。"));
    }
    self->settings().setData(QStringLiteral("lyricTemplateCatalog"), LyricStyleTemplate::encodeCatalogue(catalogue));
}

} // namespace

void AppModel::refreshLyricTemplates(bool force)
{
    if (!m_isAuthenticated)
        return;
    const QDateTime now = clock().now();
    // A check exactly 60,000 ms after the last is still skipped, one at 60,001 ms goes out. Force
    // passes over this interval but not the sign-in check above.
    if (!force && m_lyricTemplatesCheckedAt.msecsTo(now) <= 60 * 1000)
        return;
    // Stamped before sending, so a failed request also holds back the next unforced refresh.
    m_lyricTemplatesCheckedAt = now;
    detach(fetchTemplates(QPointer<AppModel>(this)), "fetchTemplates");
}

} // namespace hv
