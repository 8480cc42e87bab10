#include "MakerStandin.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "base/Clock.h"

#include <QNetworkAccessManager>
#include <QtTest>

using namespace hv;
using namespace hv::test;
using namespace std::chrono_literals;

namespace {
const QString templatesKey = QStringLiteral("GET /v1/workflow/lyric-templates");
const QString catalogKey = QStringLiteral("lyricTemplateCatalog");

QList<LyricStyleTemplate> catalogue(const QStringList &pairs) // "id=name" each
{
    QList<LyricStyleTemplate> out;
    for (const QString &p : pairs)
        out.append({p.section(u'=', 0, 0), p.section(u'=', 1)});
    return out;
}
} // namespace

class TestLyricTemplates : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;
    std::unique_ptr<MakerStandin> maker;
    std::unique_ptr<AppModel> model;
    Clock fast;

    void start()
    {
        maker = std::make_unique<MakerStandin>();
        Settings().setString(QStringLiteral("serviceBaseURL"), maker->baseUrl().toString());
        model = std::make_unique<AppModel>();
        model->setApiKey(maker->issueToken());
        model->setIsAuthenticated(true);
    }
    // Refreshes and waits until the answer has been applied.
    void refreshAndWait(bool force)
    {
        QSignalSpy answered(&model->network(), &QNetworkAccessManager::finished);
        const qsizetype before = maker->received(templatesKey).size();
        model->refreshLyricTemplates(force);
        QTRY_COMPARE(maker->received(templatesKey).size(), before + 1);
        QTRY_COMPARE(answered.size(), 1);
    }

private slots:
    void initTestCase() { Clock::setInstance(&fast); }
    void cleanupTestCase() { Clock::setInstance(nullptr); }
    void init() { home = std::make_unique<IsolatedHome>(); }
    void cleanup()
    {
        model.reset();
        maker.reset();
        home.reset();
    }

    void storedCatalogueOrTheBuiltIn_data()
    {
        QTest::addColumn<QByteArray>("stored"); // empty: nothing stored
        QTest::addColumn<bool>("builtIn");
        QTest::newRow("nothing stored") << QByteArray() << true;
        QTest::newRow("not json") << QByteArray("{oops") << true;
        QTest::newRow("an object") << QByteArray(R"({"id":"a","name":"A"})") << true;
        QTest::newRow("item without name") << QByteArray(R"([{"id":"a","name":"A"},{"id":"b"}])") << true;
        QTest::newRow("number for an id") << QByteArray(R"([{"id":1,"name":"A"}])") << true;
        QTest::newRow("readable") << QByteArray(R"([{"id":"system","name":"系统推荐"},{"id":"x","name":"新"}])") << false;
    }
    void storedCatalogueOrTheBuiltIn()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, builtIn);
        if (!stored.isEmpty())
            Settings().setData(catalogKey, stored);
        Settings().setString(QStringLiteral("lyricTemplateID"), QStringLiteral("gone"));
        start();
        QCOMPARE(model->lyricTemplates(),
                 builtIn ? LyricStyleTemplate::builtInCatalogue() : catalogue({"system=系统推荐", "x=新"}));
        QCOMPARE(model->lyricTemplateID(), QStringLiteral("gone")); // not checked at start
        if (!stored.isEmpty())
            QCOMPARE(Settings().data(catalogKey).value_or(QByteArray()), stored); // left untouched
    }

    void refreshAppliesAValidCatalogue_data()
    {
        QTest::addColumn<QByteArray>("items");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("expected");     // empty: the catalogue stays built-in
        QTest::addColumn<QString>("expectedSelection");
        QTest::addColumn<QString>("message");
        QTest::newRow("selection retired")
            << QByteArray(R"([{"id":"system","name":"系统推荐"},{"id":"new","name":"新模板"}])") << "mass-market"
            << QStringList{"system=系统推荐", "new=新模板"} << "system" << "原模板已停用，已切换系统推荐。";
        QTest::newRow("selection still offered")
            << QByteArray(R"([{"id":"mass-market","name":"下沉"},{"id":"system","name":"系统"},{"id":"system","name":"系统"}])")
            << "mass-market" << QStringList{"mass-market=下沉", "system=系统", "system=系统"} << "mass-market"
            << "已同步后台最新模板。";
        QTest::newRow("system without a name")
            << QByteArray(R"([{"id":"system"},{"id":"a","name":"甲"}])") << "system" << QStringList{"a=甲"} << "system"
            << "原模板已停用，已切换系统推荐。";
        QTest::newRow("no system id") << QByteArray(R"([{"id":"a","name":"甲"}])") << "mass-market" << QStringList{}
                                      << "mass-market" << "";
        QTest::newRow("a number among the items") << QByteArray(R"([{"id":"system","name":"系统"},{"id":"a","name":2}])")
                                                  << "mass-market" << QStringList{} << "mass-market" << "";
        QTest::newRow("empty list") << QByteArray("[]") << "mass-market" << QStringList{} << "mass-market" << "";
        QTest::newRow("not a list") << QByteArray(R"({"id":"system","name":"x"})") << "mass-market" << QStringList{}
                                    << "mass-market" << "";
    }
    void refreshAppliesAValidCatalogue()
    {
        QFETCH(QByteArray, items);
        QFETCH(QString, selected);
        QFETCH(QStringList, expected);
        QFETCH(QString, expectedSelection);
        QFETCH(QString, message);
        start();
        model->setLyricTemplateID(selected);
        maker->workflow.lyricTemplates = QJsonDocument::fromJson("[" + items + "]").array().first().toArray();
        if (!QJsonDocument::fromJson(items).isArray())
            maker->script(templatesKey, StandinReply::raw(R"({"items":)" + items + "}"));
        refreshAndWait(true);

        const auto catalogueNow = expected.isEmpty() ? LyricStyleTemplate::builtInCatalogue() : catalogue(expected);
        QCOMPARE(model->lyricTemplates(), catalogueNow);
        QCOMPARE(model->lyricTemplateID(), expectedSelection);
        QCOMPARE(Settings().string(QStringLiteral("lyricTemplateID"), {}), expectedSelection);
        QCOMPARE(model->lyricTemplateMessage(), message);
        if (expected.isEmpty())
            QVERIFY(!Settings().contains(catalogKey));
        else
            QCOMPARE(LyricStyleTemplate::decodeCatalogue(Settings().data(catalogKey).value_or(QByteArray())), catalogueNow);

        // the stored catalogue is what the next start shows
        model.reset();
        model = std::make_unique<AppModel>();
        QCOMPARE(model->lyricTemplates(), catalogueNow);
    }

    void failedRefreshKeepsTheChoice()
    {
        start();
        model->setLyricTemplateID(QStringLiteral("mass-market"));
        maker->script(templatesKey, StandinReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("维护中")}}, 503));
        refreshAndWait(true);
        QCOMPARE(model->lyricTemplateMessage(), QStringLiteral("模板同步暂不可用，保留已有选择。"));
        QCOMPARE(model->lyricTemplates(), LyricStyleTemplate::builtInCatalogue());
        QCOMPARE(model->lyricTemplateID(), QStringLiteral("mass-market"));
    }

    void unforcedRefreshRunsAtMostOnceAMinute()
    {
        start();
        maker->script(templatesKey, StandinReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("维护中")}}, 503));
        refreshAndWait(false); // the first one fails: it still holds back the next minute
        fast.advance(59s);
        model->refreshLyricTemplates(false);
        model->refreshLyricTemplates();
        fast.advance(2s);
        refreshAndWait(false);
        QCOMPARE(maker->received(templatesKey).size(), 2);
        refreshAndWait(true); // forced: no wait
        QCOMPARE(maker->received(templatesKey).size(), 3);
    }

    void signedOutRefreshDoesNothing()
    {
        start();
        model->setIsAuthenticated(false);
        const QDateTime checked = model->lyricTemplatesCheckedAt();
        model->refreshLyricTemplates(true);
        model->refreshLyricTemplates(false);
        QCOMPARE(model->lyricTemplatesCheckedAt(), checked);
        QVERIFY(maker->requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLyricTemplates)
#include "tst_lyrictemplates.moc"
