#include "../creative/CreativeFixture.h"
#include "base/Settings.h"
#include "ui/creation/OriginalPage.h"
#include "ui/creation/ThemeGenerationControls.h"
#include "ui/shell/PageState.h"
#include "ui/shell/Theme.h"
#include "ui/shell/WorkflowShell.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace hv;
using namespace hv::test;
using namespace std::chrono_literals;

namespace {
// Method and path form the key under which replies are scripted and received requests looked up,
// so the text must match StandinRequest::key() exactly.
const QString statusKey = QStringLiteral("GET /v1/workflow/inspirations/status");
const QString generateKey = QStringLiteral("POST /v1/workflow/inspirations/generate");
const QString libraryKey = QStringLiteral("GET /v1/workflow/inspirations");

// One entry of the status answer's "runs" list, in the shape the box reads.
QJsonObject run(const QString &status, int accepted, int target, const QString &error = QString())
{
    return QJsonObject{{QStringLiteral("status"), status},
                       {QStringLiteral("accepted"), accepted},
                       {QStringLiteral("target"), target},
                       {QStringLiteral("error"), error}};
}
// Builds a complete status answer with two categories and a fixed balance of 88. The price is a
// QJsonValue so that an undefined one can leave its key out, which differs from sending null or 0.
QJsonObject statusAnswer(const QJsonArray &runs, const QJsonValue &price = 1)
{
    QJsonObject o{{QStringLiteral("categories"), QJsonArray{QStringLiteral("情感语录"), QStringLiteral("城市夜色")}},
                  {QStringLiteral("runs"), runs},
                  {QStringLiteral("balance"), 88}};
    if (!price.isUndefined())
        o.insert(QStringLiteral("price_per_theme"), price);
    return o;
}
} // namespace

// The theme generation box on the virtual clock, against the maker's stand-in.
class TestThemeGeneration : public QObject
{
    Q_OBJECT
    std::unique_ptr<CreativeFixture> fx;
    // Built on the model that fx made, so it has to go first; being declared after fx, it is also
    // destroyed before it.
    std::unique_ptr<ThemeGenerationControls> box;

    // Makes the model and the box, and by default shows the box and waits until its first status
    // answer has been applied. With show false no request is awaited, and the test has to start
    // one itself.
    AppModel &makeBox(bool show = true)
    {
        AppModel &model = fx->makeModel(false);
        // With idle advance off, the tests move the clock themselves through advance(), so a poll
        // does not slip in between two checks.
        fx->clock.setIdleAdvance(false);
        box = std::make_unique<ThemeGenerationControls>(model);
        if (show) {
            box->show();
            // QTRY_VERIFY leaves its function with a bare return, which does not compile in one
            // that returns a reference; the lambda gives it a void function to leave. After a
            // failure the test is marked failed, but makeBox() still returns the model.
            [&] {
                QTRY_VERIFY(!fx->maker.received(statusKey).isEmpty());
                QTRY_VERIFY(fx->clock.pendingSleeps() > 0); // the first answer is applied
            }();
        }
        return model;
    }
    // Finds a part of the box by type and object name, and gives null if no such child exists.
    template<typename W>
    W *part(const char *name) const { return box->findChild<W *>(QString::fromLatin1(name)); }
    QPushButton *generateButton() const { return part<QPushButton>("generateThemes"); }
    // Selecting first makes the typed keys replace the old count, and real key events take the
    // same way through the field as a user's input.
    void typeCount(const QString &text) const
    {
        QLineEdit *field = part<QLineEdit>("themeCount");
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    // The IDs in the order the orders arrived, one for each request, so a resend shows up as a
    // repeated ID.
    QStringList requestIDs() const
    {
        QStringList ids;
        for (const StandinRequest &r : fx->maker.received(generateKey))
            ids << r.json().value(u"request_id").toString();
        return ids;
    }
    // Reads the stored order through a new, synced Settings object, so it reflects what the box
    // has written. No value means that no order is waiting.
    std::optional<StringMap> pendingEntry() const
    {
        Settings s;
        s.sync();
        return s.stringMap(ThemeGenerationControls::pendingKey(QStringLiteral("demo@halvora.test")));
    }
    // Advances one polling interval and waits for its status answer to be applied.
    void nextPoll()
    {
        const qsizetype before = fx->maker.received(statusKey).size();
        fx->clock.advance(5s);
        QTRY_COMPARE(fx->maker.received(statusKey).size(), before + 1);
        QTRY_VERIFY(fx->clock.pendingSleeps() > 0);
    }

private slots:
    void initTestCase() { applyTheme(*qApp); }
    void init() { fx = std::make_unique<CreativeFixture>(); }
    // The box goes before the fixture whose model it was given.
    void cleanup()
    {
        box.reset();
        fx.reset();
    }

    // The two scripted answers are used up in order, so the box sees a run at 0 of 10 and then the
    // same run finished. Busy and the disabled button belong to the first answer, the reload to
    // the change between the two.
    void aRunEndingReloadsTheLibraryOnce()
    {
        fx->maker.script(statusKey, StandinReply::json(statusAnswer({run(QStringLiteral("running"), 0, 10)})));
        fx->maker.script(statusKey, StandinReply::json(statusAnswer({run(QStringLiteral("completed"), 10, 10)})));
        makeBox();
        QCOMPARE(part<QLabel>("themeMessage")->text(), QStringLiteral("生成中 · 0/10 条"));
        QVERIFY(box->busy());
        QVERIFY(!generateButton()->isEnabled());
        // Counted after the first answer, so loads made while the box started up do not matter.
        const qsizetype loads = fx->maker.received(libraryKey).size();
        nextPoll();
        QCOMPARE(part<QLabel>("themeMessage")->text(), QStringLiteral("已完成 · 10/10 条"));
        QTRY_COMPARE(fx->maker.received(libraryKey).size(), loads + 1);
        nextPoll();
        // An unwanted reload might still be on its way, so the work under way is allowed to finish
        // before the count is compared again.
        QVERIFY(settle());
        QCOMPARE(fx->maker.received(libraryKey).size(), loads + 1);
    }

    // Follows one order through two refusals and then a changed order through success. The stored
    // entry is what links the attempts: same count and category, same ID.
    void aFailedOrderIsResentUnderTheSameID()
    {
        AppModel &model = makeBox();
        QVERIFY(generateButton()->isEnabled());
        typeCount(QStringLiteral("10"));
        StandinReply refused = StandinReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("服务繁忙")}}, 500);
        refused.times = 2;
        fx->maker.script(generateKey, refused);

        generateButton()->click();
        QTRY_COMPARE(part<QLabel>("themeMessage")->text(), QStringLiteral("服务繁忙"));
        QTRY_VERIFY(generateButton()->isEnabled());
        const std::optional<StringMap> kept = pendingEntry();
        QVERIFY(kept);
        // The fingerprint is the count and the category joined by a colon; the category is the
        // first in the list, as none was chosen here.
        QCOMPARE(kept->value(QStringLiteral("fingerprint")), QStringLiteral("10:情感语录"));
        // Upper-case UUID text without braces: 32 hex digits and 4 hyphens make 36 characters.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F-]{36}$")).match(kept->value(QStringLiteral("id"))).hasMatch());
        QCOMPARE(requestIDs(), QStringList{kept->value(QStringLiteral("id"))});

        generateButton()->click();
        QTRY_COMPARE(fx->maker.received(generateKey).size(), 2);
        QTRY_VERIFY(generateButton()->isEnabled());
        QCOMPARE(requestIDs().last(), kept->value(QStringLiteral("id")));

        // Another count is another order; this one is accepted and its entry removed.
        typeCount(QStringLiteral("11"));
        generateButton()->click();
        QTRY_COMPARE(fx->maker.received(generateKey).size(), 3);
        QVERIFY(requestIDs().last() != kept->value(QStringLiteral("id")));
        QTRY_VERIFY(!pendingEntry());
        QTRY_VERIFY(box->busy()); // the new run is queued
        // No address or token reaches the message line.
        QVERIFY(!part<QLabel>("themeMessage")->text().contains(fx->maker.baseUrl().toString()));
        QVERIFY(!part<QLabel>("themeMessage")->text().contains(model.apiKey()));
    }

    // The stored fingerprint fits the order about to be sent, yet the entry lacks its ID. Taking
    // it over as it stands would send an empty request_id.
    void anEntryWithoutAnIDGetsANewOne()
    {
        makeBox();
        typeCount(QStringLiteral("10"));
        Settings().setStringMap(ThemeGenerationControls::pendingKey(QStringLiteral("demo@halvora.test")),
                                StringMap{{QStringLiteral("fingerprint"), QStringLiteral("10:情感语录")}});
        generateButton()->click();
        QTRY_COMPARE(fx->maker.received(generateKey).size(), 1);
        QVERIFY(!requestIDs().first().isEmpty());
    }

    void countOutsideTheRangeDisablesTheButton_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("priceLine");
        QTest::newRow("0") << "0" << false << "每条 3 积分 · 本次共需 0 积分";
        // Above the limit the price line stays at the price of 10000 themes, 10000 x 3 = 30000,
        // while count() still gives the typed 10001 and the button is off.
        QTest::newRow("10001") << "10001" << false << "每条 3 积分 · 本次共需 30000 积分";
        QTest::newRow("10000") << "10000" << true << "每条 3 积分 · 本次共需 30000 积分";
        QTest::newRow("7") << "7" << true << "每条 3 积分 · 本次共需 21 积分";
    }
    void countOutsideTheRangeDisablesTheButton()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        QFETCH(QString, priceLine);
        // Set before the box is made, because the price arrives with the first status answer.
        fx->maker.workflow.pricePerTheme = 3;
        makeBox();
        typeCount(typed);
        QCOMPARE(box->count(), typed.toLongLong());
        QCOMPARE(generateButton()->isEnabled(), enabled);
        QCOMPARE(part<QLabel>("themePrice")->text(), priceLine);
    }

    void statusAnswersFallBack_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<bool>("priceShown");
        QTest::newRow("other categories") << QJsonObject{{"categories", QJsonArray{"A", "B"}}, {"price_per_theme", 1}}
                                          << "A" << "可用积分：0" << true;
        // A missing price hides the price line and disables the button; an empty category list
        // falls back to the built-in category.
        QTest::newRow("no categories") << QJsonObject{{"categories", QJsonArray{}}, {"balance", 5}} << "情感语录"
                                       << "可用积分：5" << false;
        // Entries of the wrong type count as absent: numbers are no categories, and a price sent
        // as the text "2" is no price.
        QTest::newRow("categories not texts") << QJsonObject{{"categories", QJsonArray{1, 2}}, {"price_per_theme", "2"}}
                                              << "情感语录" << "可用积分：0" << false;
    }
    void statusAnswersFallBack()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, category);
        QFETCH(QString, balance);
        QFETCH(bool, priceShown);
        AppModel &model = makeBox();
        // The first, complete answer has already shown a price, so the second one must take it
        // away where it carries none; a value left over from before would fail.
        QVERIFY(part<QLabel>("themePrice")->isVisible());
        fx->maker.script(statusKey, StandinReply::json(answer));
        nextPoll();
        QCOMPARE(box->category(), category);
        QCOMPARE(model.balanceText(), balance);
        QCOMPARE(part<QLabel>("themePrice")->isVisible(), priceShown);
        QCOMPARE(generateButton()->isEnabled(), priceShown);
    }

    // An active run is shown ahead of finished ones wherever it stands in the list; without one
    // the first run is shown. An unknown status appears as it was sent, with missing counts as
    // 0/0, and does not make the box busy.
    void theShownRunAndItsError_data()
    {
        QTest::addColumn<QJsonArray>("runs");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("busy");
        QTest::newRow("failed first") << QJsonArray{run("failed", 3, 10, "额度不足"), run("completed", 5, 5)}
                                      << "失败，积分已退回 · 3/10 条 · 额度不足" << false;
        QTest::newRow("the active one") << QJsonArray{run("completed", 5, 5), run("running", 1, 4), run("queued", 0, 2)}
                                        << "生成中 · 1/4 条" << true;
        QTest::newRow("markup in the error") << QJsonArray{run("failed", 0, 2, "<i>x</i>")}
                                             << "失败，积分已退回 · 0/2 条 · <i>x</i>" << false;
        QTest::newRow("unknown status") << QJsonArray{QJsonObject{{"status", "paused"}}} << "paused · 0/0 条" << false;
    }
    void theShownRunAndItsError()
    {
        QFETCH(QJsonArray, runs);
        QFETCH(QString, message);
        QFETCH(bool, busy);
        fx->maker.script(statusKey, StandinReply::json(statusAnswer(runs)));
        makeBox();
        QLabel *line = part<QLabel>("themeMessage");
        QCOMPARE(line->text(), message);
        // With automatic format detection the <i> in an error would be taken as markup instead of
        // being shown.
        QCOMPARE(line->textFormat(), Qt::PlainText);
        QCOMPARE(box->busy(), busy);
    }

    // The box stays hidden so that the single request comes from refresh(). While that request is
    // under way the handler gives the model another key, so the answer belongs to a session that
    // is no longer current.
    void anAnswerForAnotherSessionChangesNothing()
    {
        AppModel &model = makeBox(false);
        const QString before = model.balanceText();
        connect(&fx->maker, &StandinServer::requestReceived, this, [&](const StandinRequest &r) {
            if (r.key() == statusKey)
                model.setApiKey(fx->maker.issueToken());
        });
        // Dropping the outdated answer is not an error, and the count below shows that it does not
        // trigger a second request either.
        QVERIFY(!await(box->refresh()).error);
        QCOMPARE(fx->maker.received(statusKey).size(), 1);
        QCOMPARE(model.balanceText(), before);
        QVERIFY(!part<QLabel>("themePrice")->isVisible() && !generateButton()->isEnabled());
    }

    void pollingStopsOffScreenAndAfterSignOut_data()
    {
        QTest::addColumn<bool>("signOut");
        QTest::newRow("page left") << false;
        QTest::newRow("signed out") << true;
    }
    // Uses the complete shell instead of the bare box, because leaving the page is the shell's
    // doing.
    void pollingStopsOffScreenAndAfterSignOut()
    {
        QFETCH(bool, signOut);
        AppModel &model = fx->makeModel(false);
        WorkflowShell shell(model);
        shell.resize(1400, 1000);
        shell.show();
        fx->clock.setIdleAdvance(false);
        shell.pageState().setPage(QStringLiteral("original"));
        QTRY_COMPARE(fx->maker.received(statusKey).size(), 1);
        // The shell's own timers sleep too, so a pending sleep does not say the box's first answer is in:
        // step the clock until the box asks again.
        QTRY_VERIFY((fx->clock.advance(1s), fx->maker.received(statusKey).size() == 2));
        QTRY_VERIFY(fx->clock.pendingSleeps() > 0);

        if (signOut)
            model.setIsAuthenticated(false);
        else
            shell.pageState().setPage(QStringLiteral("files"));
        // Twelve steps of 5 s make a minute of virtual time, enough for twelve polls if polling
        // went on. Settling after each step gives a stray request time to arrive.
        for (int i = 0; i < 12; ++i) {
            fx->clock.advance(5s);
            QVERIFY(settle());
        }
        QCOMPARE(fx->maker.received(statusKey).size(), 2);
    }
};

// The macro supplies main() with a QApplication. The moc file is included after it because the
// Q_OBJECT class lives in this source file.
QTEST_MAIN(TestThemeGeneration)
#include "tst_themegeneration.moc"
