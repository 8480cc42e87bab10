#include "ModelFixture.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "base/Clock.h"

#include <QNetworkAccessManager>
#include <QtTest>

using namespace hv;
using namespace hv::test;
using namespace std::chrono_literals;

namespace {
// Method and path in one string; the same key scripts an answer and looks up the requests
// received.
const QString templatesKey = QStringLiteral("GET /v1/workflow/lyric-templates");
const QString catalogKey = QStringLiteral("lyricTemplateCatalog");

// The split is at the first '=', so "x=a=b" gives the id "x" and the name "a=b". Order and
// duplicates are kept, because the results are compared as lists.
QList<LyricStyleTemplate> catalogue(const QStringList &pairs) // "id=name" each
{
    QList<LyricStyleTemplate> out;
    for (const QString &p : pairs)
        out.append({p.section(u'=', 0, 0), p.section(u'=', 1)});
    return out;
}
} // namespace

// Qt Test runs init() and cleanup() around each row of a data-driven test, so no row sees the
// model or server state of the row before. A slot ending in _data supplies the rows for the slot
// of the same name.
class TestLyricTemplates : public QObject
{
    Q_OBJECT
    std::unique_ptr<ModelFixture> fx;

    void start()
    {
        fx->makeModel();
    }
    // Refreshes and waits until the answer has been applied.
    void refreshAndWait(bool force)
    {
        // The spy is connected before the refresh starts, so the finished signal cannot be missed.
        // An arrived request alone is not enough: at that point the model has no answer yet.
        QSignalSpy answered(&fx->model->network(), &QNetworkAccessManager::finished);
        // Counted relative to earlier requests, so a test can call this helper several times. A
        // refresh that is held back makes the wait below time out and fail.
        const qsizetype before = fx->maker.received(templatesKey).size();
        fx->model->refreshLyricTemplates(force);
        QTRY_COMPARE(fx->maker.received(templatesKey).size(), before + 1);
        QTRY_COMPARE(answered.size(), 1);
    }

private slots:
    void init() { fx = std::make_unique<ModelFixture>(); }
    void cleanup()
    {
        fx.reset();
    }

    void storedCatalogueOrTheBuiltIn_data()
    {
        QTest::addColumn<QByteArray>("stored"); // empty: nothing stored
        QTest::addColumn<bool>("builtIn");
        QTest::newRow("nothing stored") << QByteArray() << true;
        QTest::newRow("not json") << QByteArray("{oops") << true;
        QTest::newRow("an object") << QByteArray(R"({"id":"a","name":"A"})") << true;
        // One unusable item rejects the whole stored list; the complete item "a" is not kept on
        // its own.
        QTest::newRow("item without name") << QByteArray(R"([{"id":"a","name":"A"},{"id":"b"}])") << true;
        QTest::newRow("number for an id") << QByteArray(R"([{"id":1,"name":"A"}])") << true;
        QTest::newRow("readable") << QByteArray(R"([{"id":"system","name":"系统推荐"},{"id":"x","name":"新"}])") << false;
    }
    void storedCatalogueOrTheBuiltIn()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, builtIn);
        // The key stays absent for the first row, which is a different case from a key with an
        // unreadable value.
        if (!stored.isEmpty())
            Settings().setData(catalogKey, stored);
        // The readable row's list has no "gone" either, so the check below shows that loading a
        // catalogue does not correct the selection.
        Settings().setString(QStringLiteral("lyricTemplateID"), QStringLiteral("gone"));
        start();
        QCOMPARE(fx->model->lyricTemplates(),
                 builtIn ? LyricStyleTemplate::builtInCatalogue() : catalogue({"system=系统推荐", "x=新"}));
        QCOMPARE(fx->model->lyricTemplateID(), QStringLiteral("gone")); // not checked at start
        // This holds for the unreadable values too: falling back to the built-in list neither
        // erases nor overwrites them.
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
        // The duplicate "system" entry is kept as sent; a refresh does not merge equal items.
        QTest::newRow("selection still offered")
            << QByteArray(R"([{"id":"mass-market","name":"下沉"},{"id":"system","name":"系统"},{"id":"system","name":"系统"}])")
            << "mass-market" << QStringList{"mass-market=下沉", "system=系统", "system=系统"} << "mass-market"
            << "已同步后台最新模板。";
        // The nameless item is dropped, but its id still makes the answer acceptable. The
        // selection "system" is then missing from the resulting list, so the message about a
        // retired template appears although the id stays the same.
        QTest::newRow("system without a name")
            << QByteArray(R"([{"id":"system"},{"id":"a","name":"甲"}])") << "system" << QStringList{"a=甲"} << "system"
            << "原模板已停用，已切换系统推荐。";
        QTest::newRow("no system id") << QByteArray(R"([{"id":"a","name":"甲"}])") << "mass-market" << QStringList{}
                                      << "mass-market" << "";
        // A name of the wrong type rejects the whole answer, whereas a missing name only drops its
        // item.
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
        fx->model->setLyricTemplateID(selected);
        // For the row whose items are an object, toArray() gives an empty array here. The server's
        // list cannot express that case, so the raw reply scripted below carries it.
        fx->maker.workflow.lyricTemplates = QJsonDocument::fromJson("[" + items + "]").array().first().toArray();
        if (!QJsonDocument::fromJson(items).isArray())
            fx->maker.script(templatesKey, StandinReply::raw(R"({"items":)" + items + "}"));
        refreshAndWait(true);

        const auto catalogueNow = expected.isEmpty() ? LyricStyleTemplate::builtInCatalogue() : catalogue(expected);
        QCOMPARE(fx->model->lyricTemplates(), catalogueNow);
        QCOMPARE(fx->model->lyricTemplateID(), expectedSelection);
        // The selection is stored as well, so a switch to "system" outlasts the running model.
        QCOMPARE(Settings().string(QStringLiteral("lyricTemplateID"), {}), expectedSelection);
        QCOMPARE(fx->model->lyricTemplateMessage(), message);
        // A rejected answer writes nothing. An accepted one is stored as the filtered list: a
        // nameless item left in it would make the next start reject the stored value as a whole.
        if (expected.isEmpty())
            QVERIFY(!Settings().contains(catalogKey));
        else
            QCOMPARE(LyricStyleTemplate::decodeCatalogue(Settings().data(catalogKey).value_or(QByteArray())), catalogueNow);

        // the stored catalogue is what the next start shows
        fx->model.reset();
        // The first model is gone and the test asks for no further refresh, so an accepted list
        // has to come back from Settings.
        fx->makeModel();
        QCOMPARE(fx->model->lyricTemplates(), catalogueNow);
    }

    void failedRefreshKeepsTheChoice()
    {
        start();
        fx->model->setLyricTemplateID(QStringLiteral("mass-market"));
        // The detail text in this 503 does not reach the user; the message expected below is a
        // fixed sentence.
        fx->maker.script(templatesKey, StandinReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("维护中")}}, 503));
        refreshAndWait(true);
        QCOMPARE(fx->model->lyricTemplateMessage(), QStringLiteral("模板同步暂不可用，保留已有选择。"));
        QCOMPARE(fx->model->lyricTemplates(), LyricStyleTemplate::builtInCatalogue());
        QCOMPARE(fx->model->lyricTemplateID(), QStringLiteral("mass-market"));
    }

    // The refresh at 0 s is sent, the two at 59 s are held back, and the one at 61 s is sent: two
    // requests. The forced one, also at 61 s, makes three.
    void unforcedRefreshRunsAtMostOnceAMinute()
    {
        start();
        fx->maker.script(templatesKey, StandinReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("维护中")}}, 503));
        refreshAndWait(false); // the first one fails: it still holds back the next minute
        fx->clock.advance(59s);
        fx->model->refreshLyricTemplates(false);
        // Without an argument the call counts as unforced.
        fx->model->refreshLyricTemplates();
        fx->clock.advance(2s);
        refreshAndWait(false);
        QCOMPARE(fx->maker.received(templatesKey).size(), 2);
        refreshAndWait(true); // forced: no wait
        QCOMPARE(fx->maker.received(templatesKey).size(), 3);
    }

    // Even a forced refresh is refused when signed out, and the refused call must not move the
    // time of the last check.
    void signedOutRefreshDoesNothing()
    {
        start();
        fx->model->setIsAuthenticated(false);
        const QDateTime checked = fx->model->lyricTemplatesCheckedAt();
        fx->model->refreshLyricTemplates(true);
        fx->model->refreshLyricTemplates(false);
        // Network requests leave asynchronously, so the checks wait for settle() instead of
        // running right after the calls.
        QVERIFY(settle());
        QCOMPARE(fx->model->lyricTemplatesCheckedAt(), checked);
        QVERIFY(fx->maker.requests().isEmpty());
    }
};

// Runs with a QCoreApplication, which gives the network code its event loop without needing a
// display. The .moc include is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestLyricTemplates)
#include "tst_lyrictemplates.moc"
