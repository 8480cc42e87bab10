/*
 * Checks the model's theme library: paging, search, reading of irregular answers, selection,
 * deletion and direct theme requests. init() sets up five themes at two per page, and load() runs
 * one list request from start to end. Results are then read from the inspiration properties, while
 * creativeMessage carries both progress and errors to the user. The selection is held apart from
 * the loaded page, so it survives paging, and a successful deletion empties it and loads the page
 * again.
 */
#include "ModelFixture.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "base/Errors.h"

#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {
const QString listKey = QStringLiteral("GET /v1/workflow/inspirations");
const QString deleteKey = QStringLiteral("POST /v1/workflow/inspirations/delete");
} // namespace

class TestThemeLibrary : public QObject
{
    Q_OBJECT
    std::unique_ptr<ModelFixture> fx;

    // With refresh set the model moves on to the next page; a given page number is requested
    // directly.
    void load(bool refresh = false, std::optional<qint64> page = std::nullopt)
    {
        const qsizetype before = fx->maker.received(listKey).size();
        fx->model->loadInspirations(refresh, page);
        // The busy flag has to be set before loadInspirations() returns. Otherwise the wait on the
        // next line could pass at once, before an answer has come.
        QVERIFY(fx->model->inspirationBusy());
        QTRY_VERIFY(!fx->model->inspirationBusy());
        QCOMPARE(fx->maker.received(listKey).size(), before + 1);
    }
    // Taken from the raw target, so that parameter order and encoding stay visible, which a parsed
    // query would hide. At least one list request must have arrived before, since last() needs a
    // non-empty list.
    QString lastQuery() const { return QString::fromUtf8(fx->maker.received(listKey).last().rawTarget).section(u'?', 1); }
    QStringList ids(const QList<Inspiration> &list) const
    {
        QStringList out;
        for (const Inspiration &i : list)
            out << i.id;
        return out;
    }

private slots:
    void init()
    {
        fx = std::make_unique<ModelFixture>();
        fx->maker.workflow.themePageSize = 2;
        fx->maker.workflow.addThemes(5);
        fx->makeModel();
    }
    void cleanup() { fx.reset(); }

    // Five themes at two per page give pages of 2, 2 and 1. Repeated refreshes go from 1 to 2 to 3
    // and back to 1.
    void pagesFollowNextAndPrevious()
    {
        load();
        QCOMPARE(lastQuery(), QStringLiteral("page=1&q=&category="));
        QCOMPARE(ids(fx->model->inspirations()), (QStringList{"theme-1", "theme-2"}));
        QCOMPARE(fx->model->inspirationPages(), 3);
        QCOMPARE(fx->model->inspirationTotal(), 5);
        QCOMPARE(fx->model->inspirationCounts().value(QStringLiteral("remaining")), 5);
        QCOMPARE(fx->model->inspirationCategories(), fx->maker.workflow.themeCategories);
        QCOMPARE(fx->model->creativeMessage(), QStringLiteral("已加载主题库第 1/3 页，选中主题将保留为歌名"));
        load(true);
        QCOMPARE(fx->model->inspirationPage(), 2);
        load(true);
        QCOMPARE(fx->model->inspirationPage(), 3);
        QCOMPARE(ids(fx->model->inspirations()), QStringList{"theme-5"});
        load(true); // after the last page comes the first
        QCOMPARE(fx->model->inspirationPage(), 1);
        load(false, 2);
        QCOMPARE(fx->model->inspirationPage(), 2);
        QCOMPARE(fx->model->creativeMessage(), QStringLiteral("已加载主题库第 2/3 页，选中主题将保留为歌名"));
    }

    void searchTextTravelsExactly()
    {
        // Sent unencoded, "&page=9" would become a parameter of its own and "#x" would be cut off
        // as a fragment. The outer spaces must arrive too, so the text may not be trimmed.
        const QString search = QStringLiteral(" 夜 a+b&page=9#x ");
        fx->model->setInspirationSearch(search);
        fx->model->setInspirationCategory(QStringLiteral("城市 夜色"));
        load();
        const StandinRequest sent = fx->maker.received(listKey).last();
        // Exactly three parameters prove that no part of the search text was split off into a
        // fourth.
        QCOMPARE(sent.query.queryItems(QUrl::FullyDecoded).size(), 3);
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), search);
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("category"), QUrl::FullyDecoded), QStringLiteral("城市 夜色"));
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("page")), QStringLiteral("1"));
        QVERIFY(lastQuery().startsWith(u"page=1&q="));
    }

    void answerIsReadLeniently()
    {
        const QByteArray answer = R"({"items":[
            {"id":"a","title":"甲","promptSeed":"种子甲","direction":"向东","used_at":null},
            {"id":"b","title":"乙","promptSeed":"种子乙","used_at":"2025-03-01T08:00:00Z","direction":7},
            {"id":"c","title":"丙"},
            {"id":4,"title":"丁","promptSeed":"x"},
            "not an object"],
            "page":"2","counts":{"total":3,"used":"1"},"categories":["情感语录",5]})";
        fx->maker.script(listKey, StandinReply::raw(answer));
        load();
        // Only items with id, title and promptSeed as strings remain, so "c", the numeric id and
        // the bare string are dropped. A direction of the wrong type becomes empty instead of
        // removing "b". used_at counts as used when it holds a time, not when it is null.
        const QList<Inspiration> expected{{"a", "甲", "向东", "种子甲", false}, {"b", "乙", "", "种子乙", true}};
        QCOMPARE(fx->model->inspirations(), expected);
        // The page arrived as the string "2", which is not taken for a number, so the page stays
        // 1.
        QCOMPARE(fx->model->inspirationPage(), 1);
        QCOMPARE(fx->model->inspirationPages(), 1);
        // With no total in the answer, the kept items are counted: 2, not the 5 that were sent.
        QCOMPARE(fx->model->inspirationTotal(), 2);
        // One entry of the wrong type discards the whole map, so the valid "total" is lost with
        // it. The categories behave alike: the 5 in the list also discards "情感语录".
        QVERIFY(fx->model->inspirationCounts().isEmpty());
        QVERIFY(fx->model->inspirationCategories().isEmpty());
    }

    void emptyPageAndFailureSayWhy()
    {
        fx->maker.workflow.themes.clear();
        load();
        QVERIFY(fx->model->inspirations().isEmpty());
        QCOMPARE(fx->model->creativeMessage(), QStringLiteral("暂无匹配的原创主题，可使用自定义题材"));

        fx->maker.workflow.addThemes(1);
        load();
        // When loading fails, the detail is shown with the name at its start exchanged for
        // another. A refused deletion shows the detail unchanged, as
        // failedDeletionKeepsTheSelection() expects.
        fx->maker.script(listKey, StandinReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("佩洛主题库维护中")}}, 503));
        load(true);
        QCOMPARE(fx->model->creativeMessage(), QStringLiteral("澜禾主题库维护中"));
        QCOMPARE(fx->model->inspirations().size(), 1); // the loaded page stays
    }

    void signedOutLoadsNothing()
    {
        fx->model->setIsAuthenticated(false);
        // Called directly and not through load(), which would insist on a busy model and a
        // request.
        fx->model->loadInspirations();
        QVERIFY(!fx->model->inspirationBusy());
        QCOMPARE(fx->model->creativeMessage(), QStringLiteral("请先登录澜禾账号"));
        // themeRequest() reports the missing sign-in through its outcome, whereas
        // loadInspirations() has only the message for it.
        const auto outcome = await(fx->model->themeRequest(QStringLiteral("/v1/workflow/inspirations/status")));
        QCOMPARE(errorOf(outcome.error), QStringLiteral("请先登录澜禾账号"));
        QVERIFY(fx->maker.requests().isEmpty());
    }

    void answerForAnEndedSessionIsDropped()
    {
        // The item has id, title and promptSeed and would be listed in a running session, so an
        // empty list below can only mean that the answer was dropped.
        StandinReply slow = StandinReply::json(QJsonObject{
            {QStringLiteral("items"), QJsonArray{QJsonObject{{"id", "x"}, {"title", "旧"}, {"promptSeed", "旧"}}}}});
        slow.delayMs = 300;
        fx->maker.script(listKey, slow);
        fx->clock.setIdleAdvance(false); // the answer waits until the session has changed
        const QString message = fx->model->creativeMessage();
        fx->model->loadInspirations();
        // The request must have arrived before the key changes; only then does its answer belong
        // to the old session.
        QTRY_COMPARE(fx->maker.received(listKey).size(), 1);
        fx->model->setApiKey(fx->maker.issueToken()); // signed in again with another session meanwhile
        fx->clock.advance(std::chrono::milliseconds(300));
        // A dropped answer still has to end the busy state, although it changes neither the list
        // nor the message.
        QTRY_VERIFY(!fx->model->inspirationBusy());
        QVERIFY(fx->model->inspirations().isEmpty());
        QCOMPARE(fx->model->creativeMessage(), message);
    }

    void selectionSpansPages()
    {
        load();
        const Inspiration first = fx->model->inspirations().first();
        fx->model->toggleInspiration(first);
        load(true);
        const Inspiration second = fx->model->inspirations().last();
        fx->model->toggleInspiration(second);
        // The items are kept in the order they were toggled, and "theme-1" remains selected
        // although page 2 has replaced the page it came from.
        QCOMPARE(fx->model->selectedInspirationItems(), (QList<Inspiration>{first, second}));
        QCOMPARE(fx->model->selectedInspirationIDs(), (StringSet{first.id, second.id}));
        // The theme selected last supplies the topic, from its promptSeed, and the draft title.
        QCOMPARE(fx->model->creativeTopic(), second.promptSeed);
        QCOMPARE(fx->model->draftTitle(), second.title);

        fx->model->toggleInspiration(first); // deselecting keeps the topic and title
        QCOMPARE(fx->model->selectedInspirationItems(), QList<Inspiration>{second});
        QCOMPARE(fx->model->selectedInspirationIDs(), StringSet{second.id});
        QCOMPARE(fx->model->creativeTopic(), second.promptSeed);
    }

    // Page 2 holds "theme-3" and "theme-4". Once they are deleted, 1, 2 and 5 remain, so the same
    // page 2 now shows "theme-5".
    void deletionClearsTheSelectionAndReloadsThePage()
    {
        load(false, 2);
        for (const Inspiration &theme : fx->model->inspirations())
            fx->model->toggleInspiration(theme);
        fx->model->deleteSelectedThemes();
        // The second list request is the reload that the model starts by itself after the
        // deletion. Waiting for it first matters, as the model might not be busy yet right after
        // the call.
        QTRY_COMPARE(fx->maker.received(listKey).size(), 2);
        QTRY_VERIFY(!fx->model->inspirationBusy());
        const QJsonArray sent = fx->maker.received(deleteKey).first().json().value(u"ids").toArray();
        QCOMPARE(sent.size(), 2);
        // The ids may be sent in either order, so they are looked up and not compared as a list.
        QVERIFY(sent.contains(QJsonValue(QStringLiteral("theme-3"))) && sent.contains(QJsonValue(QStringLiteral("theme-4"))));
        QVERIFY(fx->model->selectedInspirationIDs().isEmpty());
        QVERIFY(fx->model->selectedInspirationItems().isEmpty());
        QCOMPARE(fx->maker.received(listKey).last().query.queryItemValue(QStringLiteral("page")), QStringLiteral("2"));
        QCOMPARE(ids(fx->model->inspirations()), QStringList{"theme-5"});
    }

    void failedDeletionKeepsTheSelection()
    {
        load();
        fx->model->toggleInspiration(fx->model->inspirations().first());
        fx->maker.script(deleteKey, StandinReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("佩洛拒绝删除")}}, 409));
        fx->model->deleteSelectedThemes();
        QTRY_COMPARE(fx->model->creativeMessage(), QStringLiteral("佩洛拒绝删除")); // shown as the service said it
        QCOMPARE(fx->model->selectedInspirationIDs().size(), 1);
        // Still the one request from load(): a refused deletion does not reload the page.
        QCOMPARE(fx->maker.received(listKey).size(), 1);

        // Ids and items are two separate properties, so both are emptied to leave no half
        // selection behind.
        fx->model->setSelectedInspirationIDs({});
        fx->model->setSelectedInspirationItems({});
        fx->model->deleteSelectedThemes(); // nothing selected: nothing sent
        QCOMPARE(fx->maker.received(deleteKey).size(), 1);
    }

    // The body decides the method: without one themeRequest() sends a GET, with a JSON object it
    // sends a POST marked as application/json.
    void themeRequestSendsGetOrPost()
    {
        const auto status = await(fx->model->themeRequest(QStringLiteral("/v1/workflow/inspirations/status")));
        QVERIFY(!status.error);
        QCOMPARE(status.value->value(u"price_per_theme").toInt(), 1);
        const auto generated = await(fx->model->themeRequest(
            QStringLiteral("/v1/workflow/inspirations/generate"),
            QJsonObject{{"count", 2}, {"categories", QJsonArray{"情感语录"}}, {"request_id", "R1"}, {"expected_unit_price", 1}}));
        QVERIFY(!generated.error);
        const StandinRequest post = fx->maker.received(QStringLiteral("POST /v1/workflow/inspirations/generate")).first();
        QCOMPARE(post.header("content-type"), QByteArray("application/json"));
        QCOMPARE(post.json().value(u"request_id").toString(), QStringLiteral("R1"));
        QVERIFY(fx->maker.received(QStringLiteral("GET /v1/workflow/inspirations/status")).first().body.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestThemeLibrary)
#include "tst_themelibrary.moc"
