#include "../creative/CreativeFixture.h"
#include "WidgetLookup.h"
#include "PageShot.h"
#include "ui/creation/InspirationGrid.h"
#include "ui/creation/LazyRowView.h"
#include "ui/creation/OriginalPage.h"
#include "ui/models/InspirationListModel.h"
#include "ui/shell/PageState.h"
#include "ui/shell/Theme.h"
#include "ui/shell/WorkflowShell.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {
// Method and path together name a route. The same key scripts an answer for it and picks its
// requests out of the log.
const QString libraryKey = QStringLiteral("GET /v1/workflow/inspirations");
const QString deleteKey = QStringLiteral("POST /v1/workflow/inspirations/delete");
const QString statusKey = QStringLiteral("GET /v1/workflow/inspirations/status");

// Full decoding turns percent-encoded Chinese back into readable text. A parameter that is absent
// gives an empty string, so callers cannot tell it from one sent empty.
QString param(const StandinRequest &r, const char *name)
{
    return r.query.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
}
} // namespace

// The original song page in the workflow window against the maker's stand-in, 20 themes a page.
class TestOriginalPage : public QObject, public NamedChildren
{
    Q_OBJECT
    std::unique_ptr<CreativeFixture> fx;
    std::unique_ptr<WorkflowShell> shell;

    // Pass false to look at the page while its first load is still running. The default wait needs
    // at least one theme in the answer; an empty library would run into the timeout.
    AppModel &open(bool waitForThemes = true)
    {
        AppModel &model = fx->makeModel(false);
        shell = std::make_unique<WorkflowShell>(model);
        shell->resize(1400, 1300);
        shell->show();
        shell->pageState().setPage(QStringLiteral("original"));
        // On failure QTRY_VERIFY executes a bare return, which a function returning a reference
        // cannot contain, so it sits in a lambda. A timeout is recorded as a failure, but open()
        // still returns the model.
        if (waitForThemes)
            [&] { QTRY_VERIFY(!model.inspirations().isEmpty() && !model.inspirationBusy()); }();
        return model;
    }
    // Null while another page is on show. The callers use the result unchecked, so they must be on
    // the original page.
    OriginalPage *page() const { return qobject_cast<OriginalPage *>(shell->currentPageView()); }
    QWidget *lookupRoot() const override { return shell->currentPageView(); }
    // The newest request is last. Calling last() or first() on the result needs at least one load
    // to have been logged.
    QList<StandinRequest> loads() const { return fx->maker.received(libraryKey); }
    // Scrolls first, because visualRect() is relative to the viewport: the centre of a card out of
    // sight would lie outside it and the click would miss.
    void clickCard(int row) const
    {
        InspirationGrid *grid = page()->themeGrid();
        grid->scrollTo(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 0)).center());
    }

private slots:
    void initTestCase() { applyTheme(*qApp); }
    void init()
    {
        fx = std::make_unique<CreativeFixture>();
        fx->maker.workflow.addThemes(25, QStringLiteral("情感语录"));
        fx->maker.workflow.addThemes(20, QStringLiteral("城市夜色"));
    }
    void cleanup()
    {
        // The window goes first, as it still works on the fixture's model.
        shell.reset();
        fx.reset();
    }

    void firstAppearanceLoadsTheFirstPageOnce()
    {
        AppModel &model = open(false);
        QVERIFY(model.inspirationBusy());
        QCOMPARE(text("themesEmpty"), QStringLiteral("正在读取澜禾原创主题库…"));
        QTRY_VERIFY(!model.inspirationBusy());
        QCOMPARE(loads().size(), 1);
        QCOMPARE(param(loads().first(), "page"), QStringLiteral("1"));
        // 45 themes at 20 a page round up to 3 pages, and with none used all 45 remain.
        QCOMPARE(text("themeCounter"), QStringLiteral("生成 45 · 已用 0 · 剩余 45 · 第 1/3 页"));
        QCOMPARE(page()->themeGrid()->model()->rowCount(), 20);
        QVERIFY(child("selectedThemes")->isVisible());

        // Leaving the page and coming back must not load again, so the count below stays at 1 once
        // pending events have run.
        shell->pageState().setPage(QStringLiteral("files"));
        shell->pageState().setPage(QStringLiteral("original"));
        QVERIFY(settle());
        QCOMPARE(loads().size(), 1);
    }

    void counterFallsBackWithoutCounts()
    {
        // Scripted before open(), since showing the page starts the load. The answer has a total
        // but no counts: 7 then serves as the generated number, used is 0, 7 remain, and 7 themes
        // fit on one page.
        fx->maker.script(libraryKey, StandinReply::json(QJsonObject{
                                         {QStringLiteral("items"),
                                          QJsonArray{QJsonObject{{"id", "a"}, {"title", "甲"}, {"promptSeed", "种子"}}}},
                                         {QStringLiteral("total"), 7}}));
        open();
        QCOMPARE(text("themeCounter"), QStringLiteral("生成 7 · 已用 0 · 剩余 7 · 第 1/1 页"));
    }

    void pagingWrapsAndStopsAtTheFirstPage()
    {
        AppModel &model = open();
        QVERIFY(!button("previousThemes")->isEnabled());
        button("nextThemes")->click();
        QTRY_COMPARE(model.inspirationPage(), 2);
        // click() does nothing on a disabled button, so each step waits until the load has
        // released the button, not just until the page number has changed.
        QTRY_VERIFY(button("nextThemes")->isEnabled());
        button("nextThemes")->click();
        QTRY_COMPARE(model.inspirationPage(), 3);
        QTRY_VERIFY(button("previousThemes")->isEnabled());
        button("previousThemes")->click();
        QTRY_COMPARE(model.inspirationPage(), 2);
        // Going back asks the maker for page 2 again instead of showing a remembered page.
        QCOMPARE(param(loads().last(), "page"), QStringLiteral("2"));
        QTRY_VERIFY(button("nextThemes")->isEnabled());
        button("nextThemes")->click();
        QTRY_COMPARE(model.inspirationPage(), 3);
        QTRY_VERIFY(button("nextThemes")->isEnabled());
        // On the last page "下一页" goes round to page 1.
        button("nextThemes")->click();
        QTRY_COMPARE(param(loads().last(), "page"), QStringLiteral("1"));
        QTRY_COMPARE(model.inspirationPage(), 1);
    }

    void categoryAndSearchLoadTheFirstPage()
    {
        AppModel &model = open();
        auto *categories = child<QComboBox>("themeCategories");
        QCOMPARE(categories->itemText(0), QStringLiteral("全部品类"));
        // The entry for all categories comes first, followed by the two that init() created.
        QCOMPARE(categories->count(), 3);
        categories->setCurrentIndex(categories->findText(QStringLiteral("城市夜色")));
        // The first load came from open(), so the second is the one caused by the new category. It
        // starts at page 1.
        QTRY_COMPARE(loads().size(), 2);
        QCOMPARE(param(loads().last(), "category"), QStringLiteral("城市夜色"));
        QCOMPARE(param(loads().last(), "page"), QStringLiteral("1"));
        QTRY_VERIFY(!model.inspirationBusy());
        // Refilled entries and the same choice again are no change.
        QCOMPARE(categories->currentText(), QStringLiteral("城市夜色"));
        categories->setCurrentIndex(categories->findText(QStringLiteral("城市夜色")));
        QVERIFY(settle());
        QCOMPARE(loads().size(), 2);
        categories->setCurrentIndex(0);
        QTRY_COMPARE(loads().size(), 3);
        // Choosing all categories sends an empty category or none at all; param() gives an empty
        // string for both.
        QCOMPARE(param(loads().last(), "category"), QString());

        // Return loads even while "搜索" is disabled by a running load.
        QTRY_VERIFY(!model.inspirationBusy());
        auto *search = child<QLineEdit>("themeSearch");
        QTest::keyClicks(search, QStringLiteral("12"));
        // The flag is set by hand with no load behind it, so it stays set until Return is pressed.
        model.setInspirationBusy(true);
        QVERIFY(!button("searchThemes")->isEnabled());
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_COMPARE(loads().size(), 4);
        QCOMPARE(param(loads().last(), "q"), QStringLiteral("12"));
    }

    void selectingThePageAddsOnlyWhatIsMissing()
    {
        fx->maker.workflow.themes.clear();
        // Ten themes fit on one page, so the numbers below cover the whole library.
        fx->maker.workflow.addThemes(10);
        AppModel &model = open();
        for (int row : {0, 1, 9})
            clickCard(row);
        QCOMPARE(model.selectedInspirationIDs().size(), 3);
        // Row 9 was clicked last, and the latest selected theme provides the title.
        QCOMPARE(model.draftTitle(), model.inspirations().at(9).title);

        // Rows 0, 1 and 9 are already selected, so the press adds rows 2 to 8. Row 8 is the last
        // one added and takes over title and topic from row 9.
        button("selectPage")->click();
        QCOMPARE(model.selectedInspirationIDs().size(), 10);
        // The seventh newly selected theme is the ninth of the page.
        QCOMPARE(model.creativeTopic(), model.inspirations().at(8).promptSeed);
        QCOMPARE(model.draftTitle(), model.inspirations().at(8).title);
        // Kept to show that a second press, with nothing left to add, neither deselects the themes
        // nor changes their order.
        const QList<Inspiration> order = model.selectedInspirationItems();
        button("selectPage")->click();
        QCOMPARE(model.selectedInspirationItems(), order);
        QCOMPARE(text("selectedThemes"), QStringLiteral("已选 10 条 · 选中的金句可用于批量流水线"));

        // A click on a selected card deselects it and keeps the topic.
        clickCard(2);
        QCOMPARE(model.selectedInspirationIDs().size(), 9);
        QCOMPARE(model.creativeTopic(), model.inspirations().at(8).promptSeed);
        QVERIFY(child("customTopic"));
        saveShot(shell.get(), QStringLiteral("original-page.png"));

        button("clearSelection")->click();
        QVERIFY(model.selectedInspirationIDs().isEmpty() && model.selectedInspirationItems().isEmpty());
        QVERIFY(!button("deleteSelected")->isEnabled());
    }

    void deletingAsksFirst()
    {
        AppModel &model = open();
        clickCard(0);
        clickCard(1);
        const QStringList ids{model.inspirations().at(0).id, model.inspirations().at(1).id};
        // Opens the alert and presses the button with the given label. The click has to return
        // while the box is open, so the alert must not block in exec(). A failed check inside
        // leaves only this lambda, not the test.
        const auto answer = [this](const QString &label) {
            button("deleteSelected")->click();
            QMessageBox *box = nullptr;
            QTRY_VERIFY((box = shell->currentPageView()->findChild<QMessageBox *>(QStringLiteral("deleteThemesConfirmation"))));
            QCOMPARE(box->text(), QStringLiteral("删除选中的主题？"));
            QCOMPARE(box->informativeText(), QStringLiteral("已生成歌曲和去重历史保留。"));
            for (QAbstractButton *b : box->buttons())
                if (b->text() == label)
                    b->click();
        };
        answer(QStringLiteral("取消"));
        QVERIFY(settle());
        QVERIFY(fx->maker.received(deleteKey).isEmpty());
        QCOMPARE(model.selectedInspirationIDs().size(), 2);

        // Counted after the cancelled attempt and before the confirmed one, so the extra load
        // below is the refresh that follows the deletion.
        const qsizetype before = loads().size();
        answer(QStringLiteral("删除"));
        QTRY_COMPARE(fx->maker.received(deleteKey).size(), 1);
        QStringList sent;
        for (const QJsonValue &v : fx->maker.received(deleteKey).first().json().value(u"ids").toArray())
            sent << v.toString();
        // Removes any dependence on the order in which the ids were sent. The ids taken from the
        // page are not sorted here, so the comparison relies on the first two already being in
        // string order.
        sent.sort();
        QCOMPARE(sent, ids);
        QTRY_COMPARE(loads().size(), before + 1);
        QCOMPARE(param(loads().last(), "page"), QStringLiteral("1"));
        QVERIFY(model.selectedInspirationIDs().isEmpty());
    }

    // Return, Enter and Esc in the alert take the safe button: nothing is deleted.
    void deletionAlertDefaultsToCancel_data()
    {
        safeChoiceKeyRows();
    }
    void deletionAlertDefaultsToCancel()
    {
        QFETCH(int, key);
        AppModel &model = open();
        clickCard(0);
        button("deleteSelected")->click();
        // Becomes null when the box is deleted, which is how the test later sees that the key
        // closed it.
        QPointer<QMessageBox> box;
        QTRY_VERIFY((box = shell->currentPageView()->findChild<QMessageBox *>(QStringLiteral("deleteThemesConfirmation"))));
        // Key presses go to the focus widget, and there is one only once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(box));
        QCOMPARE(box->defaultButton()->text(), QStringLiteral("取消"));
        // QCOMPARE wants both sides of the same type, hence the cast to the base class.
        QCOMPARE(box->escapeButton(), static_cast<QAbstractButton *>(box->defaultButton()));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(box->defaultButton()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QTRY_VERIFY(!box);
        QVERIFY(settle());
        QVERIFY(fx->maker.received(deleteKey).isEmpty());
        QCOMPARE(model.selectedInspirationIDs().size(), 1);
    }

    void rankSourceListsTheMarkedSongs()
    {
        AppModel &model = open();
        model.setOriginalSource(QStringLiteral("rank"));
        QVERIFY(!child("themeLibrary")->isVisible());
        QVERIFY(child("rankBlock")->isVisible());
        QCOMPARE(text("rankTitleCount"), QStringLiteral("已选 0 首榜单歌名"));
        QCOMPARE(page()->rankList()->model()->rowCount(), 0);
        // Songs marked through the model, as other pages can do, appear in this list and its count
        // at once.
        model.toggleReferenceSelection(song(u'a', QStringLiteral("晚风")));
        model.toggleReferenceSelection(song(u'b', QStringLiteral("星河")));
        QCOMPARE(text("rankTitleCount"), QStringLiteral("已选 2 首榜单歌名"));
        QCOMPARE(page()->rankList()->model()->rowCount(), 2);
        // The list makes its row widgets as needed, so the second may not exist yet even though
        // the model already has two rows.
        QTRY_VERIFY(page()->rankList()->rowWidget(1));
        QCOMPARE(page()->rankList()->rowWidget(1)->findChild<QPushButton *>(QStringLiteral("readLyrics"))->text(),
                 QStringLiteral("用作原创歌名"));
        button("openKugou")->click();
        QCOMPARE(shell->pageState().page(), QStringLiteral("kugou"));
        // Going to the song charts leaves the source on rank.
        QCOMPARE(model.originalSource(), QStringLiteral("rank"));
    }

    void outsideTextsShowLiterally()
    {
        // Set before open(), because the category box is filled from the first load.
        fx->maker.workflow.themeCategories = {QStringLiteral("<i>x</i>")};
        AppModel &model = open();
        QCOMPARE(child<QComboBox>("themeCategories")->itemText(1), QStringLiteral("<i>x</i>"));
        model.setCreativeMessage(QStringLiteral("<i>x</i>"));
        auto *message = child<QLabel>("creativeMessage");
        QCOMPARE(message->textFormat(), Qt::PlainText);
        QCOMPARE(message->text(), QStringLiteral("<i>x</i>"));
        for (const char *name : {"themeCounter", "selectedThemes", "themeMessage"})
            QCOMPARE(child<QLabel>(name)->textFormat(), Qt::PlainText);
        QCOMPARE(InspirationCardDelegate::titleLine(QStringLiteral("<i>x</i>"), true), QStringLiteral("<i>x</i> · 已使用"));
    }

    void tenThousandThemesScroll()
    {
        AppModel &model = open();
        QList<Inspiration> many;
        many.reserve(10000);
        for (int i = 0; i < 10000; ++i)
            many.append(Inspiration{QStringLiteral("t%1").arg(i), QStringLiteral("主题 %1").arg(i), QStringLiteral("方向"),
                                    QStringLiteral("种子"), i % 3 == 0});
        model.setInspirations(many);
        InspirationGrid *grid = page()->themeGrid();
        QCOMPARE(grid->model()->rowCount(), 10000);
        // Scrolls to the end again on every try, as the maximum can still grow while the view lays
        // out its cards. The point lies 8 pixels inside the bottom left corner; where no card is
        // hit, the row is -1 and the try fails.
        const auto lastInView = [grid] {
            grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
            return grid->indexAt(grid->viewport()->rect().bottomLeft() + QPoint(8, -8)).row();
        };
        QTRY_VERIFY(lastInView() >= 9990);
        // Two columns: the last two cards sit side by side.
        QCOMPARE(grid->visualRect(grid->model()->index(9998, 0)).top(), grid->visualRect(grid->model()->index(9999, 0)).top());
        // Cards are painted, never made as widgets.
        QVERIFY(grid->viewport()->findChildren<QWidget *>().size() < 5);
    }
};

QTEST_MAIN(TestOriginalPage)
#include "tst_originalpage.moc"
