#include "MakerStandin.h"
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
    std::unique_ptr<IsolatedHome> home;
    std::unique_ptr<MakerStandin> maker;
    std::unique_ptr<AppModel> model;

    void load(bool refresh = false, std::optional<qint64> page = std::nullopt)
    {
        const qsizetype before = maker->received(listKey).size();
        model->loadInspirations(refresh, page);
        QVERIFY(model->inspirationBusy());
        QTRY_VERIFY(!model->inspirationBusy());
        QCOMPARE(maker->received(listKey).size(), before + 1);
    }
    QString lastQuery() const { return QString::fromUtf8(maker->received(listKey).last().rawTarget).section(u'?', 1); }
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
        home = std::make_unique<IsolatedHome>();
        maker = std::make_unique<MakerStandin>();
        maker->workflow.themePageSize = 2;
        maker->workflow.addThemes(5);
        Settings().setString(QStringLiteral("serviceBaseURL"), maker->baseUrl().toString());
        model = std::make_unique<AppModel>();
        model->setApiKey(maker->issueToken());
        model->setIsAuthenticated(true);
    }
    void cleanup()
    {
        model.reset();
        maker.reset();
        home.reset();
    }

    void pagesFollowNextAndPrevious()
    {
        load();
        QCOMPARE(lastQuery(), QStringLiteral("page=1&q=&category="));
        QCOMPARE(ids(model->inspirations()), (QStringList{"theme-1", "theme-2"}));
        QCOMPARE(model->inspirationPages(), 3);
        QCOMPARE(model->inspirationTotal(), 5);
        QCOMPARE(model->inspirationCounts().value(QStringLiteral("remaining")), 5);
        QCOMPARE(model->inspirationCategories(), maker->workflow.themeCategories);
        QCOMPARE(model->creativeMessage(), QStringLiteral("已加载主题库第 1/3 页，选中主题将保留为歌名"));
        load(true);
        QCOMPARE(model->inspirationPage(), 2);
        load(true);
        QCOMPARE(model->inspirationPage(), 3);
        QCOMPARE(ids(model->inspirations()), QStringList{"theme-5"});
        load(true); // after the last page comes the first
        QCOMPARE(model->inspirationPage(), 1);
        load(false, 2);
        QCOMPARE(model->inspirationPage(), 2);
        QCOMPARE(model->creativeMessage(), QStringLiteral("已加载主题库第 2/3 页，选中主题将保留为歌名"));
    }

    void searchTextTravelsExactly()
    {
        const QString search = QStringLiteral(" 夜 a+b&page=9#x ");
        model->setInspirationSearch(search);
        model->setInspirationCategory(QStringLiteral("城市 夜色"));
        load();
        const StandinRequest sent = maker->received(listKey).last();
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
        maker->script(listKey, StandinReply::raw(answer));
        load();
        const QList<Inspiration> expected{{"a", "甲", "向东", "种子甲", false}, {"b", "乙", "", "种子乙", true}};
        QCOMPARE(model->inspirations(), expected);
        QCOMPARE(model->inspirationPage(), 1);
        QCOMPARE(model->inspirationPages(), 1);
        QCOMPARE(model->inspirationTotal(), 2);
        QVERIFY(model->inspirationCounts().isEmpty());
        QVERIFY(model->inspirationCategories().isEmpty());
    }

    void emptyPageAndFailureSayWhy()
    {
        maker->workflow.themes.clear();
        load();
        QVERIFY(model->inspirations().isEmpty());
        QCOMPARE(model->creativeMessage(), QStringLiteral("暂无匹配的原创主题，可使用自定义题材"));

        maker->workflow.addThemes(1);
        load();
        maker->script(listKey, StandinReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("佩洛主题库维护中")}}, 503));
        load(true);
        QCOMPARE(model->creativeMessage(), QStringLiteral("澜禾主题库维护中"));
        QCOMPARE(model->inspirations().size(), 1); // the loaded page stays
    }

    void signedOutLoadsNothing()
    {
        model->setIsAuthenticated(false);
        model->loadInspirations();
        QVERIFY(!model->inspirationBusy());
        QCOMPARE(model->creativeMessage(), QStringLiteral("请先登录澜禾账号"));
        const auto outcome = await(model->themeRequest(QStringLiteral("/v1/workflow/inspirations/status")));
        QCOMPARE(errorOf(outcome.error), QStringLiteral("请先登录澜禾账号"));
        QVERIFY(maker->requests().isEmpty());
    }

    void answerForAnEndedSessionIsDropped()
    {
        StandinReply slow = StandinReply::json(QJsonObject{
            {QStringLiteral("items"), QJsonArray{QJsonObject{{"id", "x"}, {"title", "旧"}, {"promptSeed", "旧"}}}}});
        slow.delayMs = 300;
        maker->script(listKey, slow);
        const QString message = model->creativeMessage();
        model->loadInspirations();
        QTRY_COMPARE(maker->received(listKey).size(), 1);
        model->setApiKey(maker->issueToken()); // signed in again with another session meanwhile
        QTRY_VERIFY(!model->inspirationBusy());
        QVERIFY(model->inspirations().isEmpty());
        QCOMPARE(model->creativeMessage(), message);
    }

    void selectionSpansPages()
    {
        load();
        const Inspiration first = model->inspirations().first();
        model->toggleInspiration(first);
        load(true);
        const Inspiration second = model->inspirations().last();
        model->toggleInspiration(second);
        QCOMPARE(model->selectedInspirationItems(), (QList<Inspiration>{first, second}));
        QCOMPARE(model->selectedInspirationIDs(), (StringSet{first.id, second.id}));
        QCOMPARE(model->creativeTopic(), second.promptSeed);
        QCOMPARE(model->draftTitle(), second.title);

        model->toggleInspiration(first); // deselecting keeps the topic and title
        QCOMPARE(model->selectedInspirationItems(), QList<Inspiration>{second});
        QCOMPARE(model->selectedInspirationIDs(), StringSet{second.id});
        QCOMPARE(model->creativeTopic(), second.promptSeed);
    }

    void deletionClearsTheSelectionAndReloadsThePage()
    {
        load(false, 2);
        for (const Inspiration &theme : model->inspirations())
            model->toggleInspiration(theme);
        model->deleteSelectedThemes();
        QTRY_COMPARE(maker->received(listKey).size(), 2);
        QTRY_VERIFY(!model->inspirationBusy());
        const QJsonArray sent = maker->received(deleteKey).first().json().value(u"ids").toArray();
        QCOMPARE(sent.size(), 2);
        QVERIFY(sent.contains(QJsonValue(QStringLiteral("theme-3"))) && sent.contains(QJsonValue(QStringLiteral("theme-4"))));
        QVERIFY(model->selectedInspirationIDs().isEmpty());
        QVERIFY(model->selectedInspirationItems().isEmpty());
        QCOMPARE(maker->received(listKey).last().query.queryItemValue(QStringLiteral("page")), QStringLiteral("2"));
        QCOMPARE(ids(model->inspirations()), QStringList{"theme-5"});
    }

    void failedDeletionKeepsTheSelection()
    {
        load();
        model->toggleInspiration(model->inspirations().first());
        maker->script(deleteKey, StandinReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("佩洛拒绝删除")}}, 409));
        model->deleteSelectedThemes();
        QTRY_COMPARE(model->creativeMessage(), QStringLiteral("佩洛拒绝删除")); // shown as the service said it
        QCOMPARE(model->selectedInspirationIDs().size(), 1);
        QCOMPARE(maker->received(listKey).size(), 1);

        model->setSelectedInspirationIDs({});
        model->setSelectedInspirationItems({});
        model->deleteSelectedThemes(); // nothing selected: nothing sent
        QCOMPARE(maker->received(deleteKey).size(), 1);
    }

    void themeRequestSendsGetOrPost()
    {
        const auto status = await(model->themeRequest(QStringLiteral("/v1/workflow/inspirations/status")));
        QVERIFY(!status.error);
        QCOMPARE(status.value->value(u"price_per_theme").toInt(), 1);
        const auto generated = await(model->themeRequest(
            QStringLiteral("/v1/workflow/inspirations/generate"),
            QJsonObject{{"count", 2}, {"categories", QJsonArray{"情感语录"}}, {"request_id", "R1"}, {"expected_unit_price", 1}}));
        QVERIFY(!generated.error);
        const StandinRequest post = maker->received(QStringLiteral("POST /v1/workflow/inspirations/generate")).first();
        QCOMPARE(post.header("content-type"), QByteArray("application/json"));
        QCOMPARE(post.json().value(u"request_id").toString(), QStringLiteral("R1"));
        QVERIFY(maker->received(QStringLiteral("GET /v1/workflow/inspirations/status")).first().body.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestThemeLibrary)
#include "tst_themelibrary.moc"
