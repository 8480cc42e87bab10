/*
 * Runs the theme library: loading a page, picking themes and deleting the picked ones. The methods
 * called from the page check the session or the selection first and then detach a coroutine that
 * holds the model through a QPointer, checked after each wait. loadInspirations raises the busy
 * flag and loadPage lowers it once the answer is dealt with. A successful deletion clears the
 * selection and loads the current page again.
 */
#include "app/AppModel.h"
#include "base/Detach.h"
#include "base/Errors.h"
#include "base/Json.h"

#include <QJsonArray>
#include <QPointer>
#include <QUrl>

namespace hv {

namespace {

const QString signInFirst = QStringLiteral("请先登录澜禾账号");

// The query text with every value fully percent-encoded, so search text can never add or split
// parameters ("&", "=", "#", "+" arrive as typed).
QString queryText(const QList<QPair<QString, QString>> &items)
{
    // The pair "q" and "a&b=c" becomes "q=a%26b%3Dc". An empty value still sends its key, as in
    // "q=".
    QStringList parts;
    for (const auto &[key, value] : items)
        parts << QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value));
    return parts.join(u'&');
}

QCoro::Task<> loadPage(QPointer<AppModel> self, bool refresh, std::optional<qint64> page, QString token)
{
    // A page asked for by number wins. Otherwise a refresh moves one page on and starts over after
    // the last: from page 2 of 3 it asks for 3, from page 3 of 3 for 1. Without refresh it is page
    // 1.
    const qint64 wanted = page                                                         ? *page
                          : refresh && self->inspirationPage() < self->inspirationPages() ? self->inspirationPage() + 1
                                                                                          : 1;
    ServiceRequest request = self->serviceRequest(QStringLiteral("/v1/workflow/inspirations"), 150);
    QUrl url = request.request.url();
    url.setQuery(queryText({{QStringLiteral("page"), QString::number(wanted)},
                            {QStringLiteral("q"), self->inspirationSearch()},
                            {QStringLiteral("category"), self->inspirationCategory()}}),
                 QUrl::StrictMode);
    request.request.setUrl(url);
    self->addAuth(request);

    QJsonObject answer;
    try {
        answer = co_await self->sendRequest(request);
    } catch (const std::exception &error) {
        // The themes loaded before stay on screen; only the message and the busy flag change.
        if (self) {
            self->setCreativeMessage(AppModel::publicText(errorText(error)));
            self->setInspirationBusy(false);
        }
        co_return;
    }
    if (!self)
        co_return;
    // An answer for a session that has ended or changed belongs to nobody on screen.
    if (!self->isAuthenticated() || self->apiKey() != token) {
        // The flag is lowered even though the answer is dropped, as the page would otherwise stay
        // busy. List, counts and message are left alone.
        self->setInspirationBusy(false);
        co_return;
    }

    QList<Inspiration> themes;
    // Unreadable themes are skipped one by one, while the counts and categories below are taken
    // whole or not at all.
    for (const QJsonValue &v : answer.value(u"items").toArray())
        if (v.isObject())
            if (auto theme = Inspiration::fromServiceItem(v.toObject()))
                themes.append(*theme);
    CountMap counts;
    const QJsonValue countsValue = answer.value(u"counts");
    if (countsValue.isObject()) {
        const QJsonObject o = countsValue.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            const auto n = json::integerOf(it.value());
            if (!n) {
                // One bad number discards all counts: {"a": 3, "b": "x"} gives an empty map, not a
                // map with only "a".
                counts.clear();
                break;
            }
            counts.insert(it.key(), *n);
        }
    }
    QStringList categories;
    for (const QJsonValue &v : answer.value(u"categories").toArray()) {
        if (!v.isString()) {
            categories.clear();
            break;
        }
        categories << v.toString();
    }
    if (!answer.value(u"categories").isArray())
        categories.clear();

    self->setInspirations(themes);
    // The service's own page number is shown, not the one asked for. Missing numbers become page 1
    // of 1, and a missing total becomes the number of themes just read.
    self->setInspirationPage(json::integerOf(answer.value(u"page")).value_or(1));
    self->setInspirationPages(json::integerOf(answer.value(u"pages")).value_or(1));
    self->setInspirationTotal(json::integerOf(answer.value(u"total")).value_or(themes.size()));
    self->setInspirationCounts(counts);
    self->setInspirationCategories(categories);
    // Reads the page numbers back from the model, so it has to come after the setters above.
    self->setCreativeMessage(themes.isEmpty()
                                 ? QStringLiteral("暂无匹配的原创主题，可使用自定义题材")
                                 : QStringLiteral("已加载主题库第 %1/%2 页，选中主题将保留为歌名")
                                       .arg(self->inspirationPage())
                                       .arg(self->inspirationPages()));
    self->setInspirationBusy(false);
}

QCoro::Task<> deleteThemes(QPointer<AppModel> self, QStringList ids)
{
    // Arguments are built outside the co_await expression (g++ 12 mishandles string literals inside it).
    const QString path = QStringLiteral("/v1/workflow/inspirations/delete");
    const QJsonObject body{{QStringLiteral("ids"), QJsonArray::fromStringList(ids)}};
    try {
        co_await self->themeRequest(path, body);
    } catch (const std::exception &error) {
        // The selection is kept on failure, so the same themes can be deleted with another try.
        if (self)
            self->setCreativeMessage(errorText(error));
        co_return;
    }
    if (!self)
        co_return;
    self->setSelectedInspirationIDs({});
    self->setSelectedInspirationItems({});
    // Names the current page explicitly; without a number the list would jump back to page 1.
    self->loadInspirations(false, self->inspirationPage());
}

} // namespace

// Uses the model directly and not through a QPointer, which works because no member is touched
// here once sendRequest has been awaited. Callers have to check for themselves that the model
// still exists.
QCoro::Task<QJsonObject> AppModel::themeRequest(QString path, std::optional<QJsonObject> body)
{
    // Nothing goes to the theme endpoints without a session.
    if (!m_isAuthenticated)
        throw PelloAppError(signInFirst);
    ServiceRequest request = serviceRequest(path, 60);
    addAuth(request);
    if (body)
        request.setJsonBody(*body);
    co_return co_await sendRequest(request);
}

void AppModel::loadInspirations(bool refresh, std::optional<qint64> page)
{
    if (!m_isAuthenticated) {
        setCreativeMessage(signInFirst);
        return;
    }
    // The key in use at the time of the click. loadPage compares it with the key at arrival to
    // notice a change of session.
    const QString token = m_apiKey;
    setInspirationBusy(true);
    detach(loadPage(QPointer<AppModel>(this), refresh, page, token), "loadPage");
}

// Picking a theme also replaces the topic and the draft title, so with several picks the latest
// one fills the draft. Unpicking leaves both texts alone.
void AppModel::toggleInspiration(const Inspiration &item)
{
    if (!m_selectedInspirationIDs.contains(item.id)) {
        StringSet ids = m_selectedInspirationIDs;
        ids.insert(item.id);
        QList<Inspiration> items = m_selectedInspirationItems;
        items.append(item);
        setSelectedInspirationIDs(ids);
        setSelectedInspirationItems(items);
        setCreativeTopic(item.promptSeed);
        setDraftTitle(item.title);
        return;
    }
    StringSet ids = m_selectedInspirationIDs;
    ids.remove(item.id);
    QList<Inspiration> items = m_selectedInspirationItems;
    // Matched by id alone, so a theme whose other members changed after a reload can still be
    // unpicked.
    items.removeIf([&](const Inspiration &i) { return i.id == item.id; });
    setSelectedInspirationIDs(ids);
    setSelectedInspirationItems(items);
}

void AppModel::deleteSelectedThemes()
{
    // An empty selection returns without a request. The ids are copied now, so later toggles do
    // not change what is sent for deletion.
    const QStringList ids(m_selectedInspirationIDs.begin(), m_selectedInspirationIDs.end());
    if (ids.isEmpty())
        return;
    detach(deleteThemes(QPointer<AppModel>(this), ids), "deleteThemes");
}

} // namespace hv
