/*
 * Opens the whole workflow window on its pipeline page, works the controls as a user would, and
 * checks the model, the widgets and the requests received by the fixture's maker. init() makes the
 * fixture, and open() builds the model and the window on it, so each test calls open() before any
 * lookup. The helpers search under the window's current page and therefore follow it when a test
 * leaves the pipeline. cleanup() drops the window first, since it uses the model that came from
 * the fixture.
 */
#include "../creative/CreativeFixture.h"
#include "WidgetLookup.h"
#include "PageShot.h"
#include "ui/creation/InspirationGrid.h"
#include "ui/creation/LazyRowView.h"
#include "ui/creation/PipelinePage.h"
#include "ui/shell/HiddenRecords.h"
#include "ui/shell/PageState.h"
#include "ui/shell/Theme.h"
#include "ui/shell/WorkflowShell.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {
// A larger n starts one second later, so rec-7 is newer than rec-6.
GenerationRecord record(int n)
{
    GenerationRecord r;
    r.id = QStringLiteral("rec-%1").arg(n);
    r.title = QStringLiteral("歌 %1").arg(n);
    r.status = QStringLiteral("生成成功");
    r.startedAt = QDateTime::fromSecsSinceEpoch(1700000000 + n, Qt::UTC);
    return r;
}
Inspiration theme(int n)
{
    return Inspiration{QStringLiteral("t%1").arg(n), QStringLiteral("主题 %1").arg(n), QStringLiteral("方向 %1").arg(n),
                       QStringLiteral("题材种子 %1").arg(n), false};
}
} // namespace

// The batch pipeline page in the workflow window, against the maker's stand-in.
class TestPipelinePage : public QObject, public NamedChildren
{
    Q_OBJECT
    std::unique_ptr<CreativeFixture> fx;
    std::unique_ptr<WorkflowShell> shell;

    AppModel &open()
    {
        AppModel &model = fx->makeModel(false);
        shell = std::make_unique<WorkflowShell>(model);
        shell->resize(1400, 1200);
        shell->show();
        shell->pageState().setPage(QStringLiteral("pipeline"));
        return model;
    }
    // Null once the window shows a page of another type, so use it only while the pipeline is
    // open.
    PipelinePage *page() const { return qobject_cast<PipelinePage *>(shell->currentPageView()); }
    QWidget *lookupRoot() const override { return shell->currentPageView(); }
    // Row names carry the record's id after the eight characters of the prefix: taskRow:rec-7
    // gives rec-7. A row whose parent is hidden is left out. The ids keep the order in which the
    // rows are found, which the tests compare too.
    QStringList shownRecords() const
    {
        QStringList ids;
        for (QWidget *w : child("recordScroll")->findChildren<QWidget *>()) {
            if (w->objectName().startsWith(QStringLiteral("taskRow:")) && !w->parentWidget()->isHidden())
                ids << w->objectName().mid(8);
        }
        return ids;
    }
    // Selecting the old text first makes the typed keys replace it; without that, 500 would be
    // added to the number already there.
    void typeCount(const QString &text) const
    {
        auto *field = child<QLineEdit>("batchCount");
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }

private slots:
    void initTestCase() { applyTheme(*qApp); }
    void init() { fx = std::make_unique<CreativeFixture>(); }
    void cleanup()
    {
        shell.reset();
        fx.reset();
    }

    // The field stores 500 and -3 as typed; the range of 1 to 200 is enforced when the start is
    // pressed.
    void countFieldStoresAnyWholeNumber()
    {
        AppModel &model = open();
        typeCount(QStringLiteral("500"));
        QCOMPARE(model.batchCount(), 500);
        button("startPipeline")->click();
        QCOMPARE(child<QLabel>("creativeMessage")->text(), QStringLiteral("请输入 1 至 200 首"));
        // The check for no request comes after settle() and not right after the click, when one
        // could still be on its way.
        QVERIFY(settle());
        QVERIFY(fx->maker.received(lyricsKey).isEmpty());
        typeCount(QStringLiteral("-3"));
        QCOMPARE(model.batchCount(), -3);
        // Only a running creative job disables the start.
        QVERIFY(button("startPipeline")->isEnabled());
        model.setCreativeBusy(true);
        QVERIFY(!button("startPipeline")->isEnabled());
        model.setCreativeBusy(false);
    }

    void modesChooseTheTopicArea()
    {
        AppModel &model = open();
        QVERIFY(shown("originalArea") && !shown("referenceArea"));
        QVERIFY(shown("quotesPart") && !shown("rankPart") && !shown("manualPart"));
        button("modeCopywrite")->click();
        QCOMPARE(model.creativeMode(), QStringLiteral("copywrite"));
        QVERIFY(!shown("originalArea") && shown("referenceArea"));
        // No reference is chosen yet, so the area is shown but its list is not.
        QVERIFY(!shown("referenceRows"));
        button("modeOriginal")->click();
        child<QPushButton>("sourceManual")->click();
        QCOMPARE(model.originalSource(), QStringLiteral("manual"));
        QVERIFY(shown("manualPart") && !shown("quotesPart"));
        child<QPlainTextEdit>("manualTopics")->setPlainText(QStringLiteral("一\n二"));
        QCOMPARE(model.creativeTopic(), QStringLiteral("一\n二"));
        child<QPushButton>("sourceRank")->click();
        model.toggleReferenceSelection(song(u'a', QStringLiteral("晚风")));
        model.toggleReferenceSelection(song(u'b', QStringLiteral("星河")));
        QCOMPARE(child<QLabel>("rankTitleCount")->text(), QStringLiteral("已选 2 首榜单歌名"));
        // This press leaves the pipeline, so lookups by name after it would search the other page.
        button("pickRankTitles")->click();
        QCOMPARE(shell->pageState().page(), QStringLiteral("original"));
        QCOMPARE(model.creativeMode(), QStringLiteral("original"));
    }

    // Five references are chosen, and the rows are the count held between 0 and 5: 3 gives 3, 10
    // gives 5 and -2 gives 0.
    void referenceRowsFollowTheCount_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<int>("rows");
        QTest::newRow("3 of 5") << qint64(3) << 3;
        QTest::newRow("0") << qint64(0) << 0;
        QTest::newRow("negative") << qint64(-2) << 0;
        QTest::newRow("10") << qint64(10) << 5;
    }
    void referenceRowsFollowTheCount()
    {
        QFETCH(qint64, count);
        QFETCH(int, rows);
        AppModel &model = open();
        model.setCreativeMode(QStringLiteral("parody"));
        for (QChar c : {u'a', u'b', u'c', u'd', u'e'})
            model.toggleReferenceSelection(song(c, QStringLiteral("歌") + c));
        // Set after the choice, so the list has to follow the count as well as the references. The
        // first one chosen comes first.
        model.setBatchCount(count);
        QAbstractItemModel *list = page()->referenceRows()->model();
        QCOMPARE(list->rowCount(), rows);
        if (rows > 0)
            QCOMPARE(list->index(0, 0).data().toString(), QStringLiteral("歌a"));
        QCOMPARE(shown("referenceRows"), rows > 0);
    }

    void theGridShowsTheFirstTwentyThemes()
    {
        AppModel &model = open();
        // Waits for a load that may be running, whose answer could replace the themes set below.
        QTRY_VERIFY(!model.inspirationBusy());
        QList<Inspiration> themes;
        for (int i = 0; i < 25; ++i)
            themes << theme(i);
        model.setInspirations(themes);
        QCOMPARE(page()->themeGrid()->model()->rowCount(), 20);
        QVERIFY(shown("themeGrid"));
        // Without themes the grid goes, but the buttons for getting and picking some must stay, or
        // the user could not fill it again.
        model.setInspirations({});
        QVERIFY(!shown("themeGrid"));
        QVERIFY(shown("nextThemes") && shown("pickThemes"));
        model.setInspirationBusy(true);
        QVERIFY(!button("nextThemes")->isEnabled());
        model.setInspirationBusy(false);
    }

    void theFiveNewestRecordsShowHiddenOnesToo()
    {
        AppModel &model = open();
        QVERIFY(shown("noRecords"));
        GenerationRecordList records;
        for (int n = 7; n >= 1; --n)
            records << record(n);
        // rec-6 is hidden before the records arrive, yet it has to appear among the five: hiding
        // must not pull rec-2 up into its place.
        shell->hiddenRecords().hide({QStringLiteral("rec-6")}, false);
        model.setGenerationRecords(records);
        QVERIFY(!shown("noRecords"));
        QTRY_COMPARE(shownRecords(), (QStringList{"rec-7", "rec-6", "rec-5", "rec-4", "rec-3"}));
        button("openTasks")->click();
        QCOMPARE(shell->pageState().page(), QStringLiteral("tasks"));
    }

    void aBatchOfTwoThemesIsWrittenSubmittedAndShown()
    {
        fx->maker.workflow.addThemes(4);
        AppModel &model = open();
        button("nextThemes")->click(); // the first page, as there is one
        QTRY_VERIFY(!model.inspirations().isEmpty() && !model.inspirationBusy());
        // The first and third themes are taken, leaving a gap, so the choice is not just the first
        // two.
        model.toggleInspiration(model.inspirations().at(0));
        model.toggleInspiration(model.inspirations().at(2));
        typeCount(QStringLiteral("2"));
        button("startPipeline")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!model.creativeBusy(), 60000);
        // Two songs mean two lyrics requests, two generation requests and two records; a repeated
        // or lost request changes a number.
        QCOMPARE(fx->maker.received(lyricsKey).size(), 2);
        QCOMPARE(fx->maker.received(generationsKey).size(), 2);
        QCOMPARE(model.generationRecords().size(), 2);
        // The ids are made during the run, so the expected rows are read from the model.
        QStringList expected;
        for (const GenerationRecord &r : model.generationRecords())
            expected << r.id;
        QTRY_COMPARE(shownRecords(), expected);
        saveShot(shell.get(), QStringLiteral("pipeline-page.png"));
    }

    void outsideTextsShowLiterally()
    {
        AppModel &model = open();
        // Checks the format as well as the text, since text() returns the tags unchanged even from
        // a label that renders them.
        model.setCreativeMessage(QStringLiteral("<i>x</i>"));
        QCOMPARE(child<QLabel>("creativeMessage")->textFormat(), Qt::PlainText);
        QCOMPARE(child<QLabel>("creativeMessage")->text(), QStringLiteral("<i>x</i>"));
    }
};

QTEST_MAIN(TestPipelinePage)
#include "tst_pipelinepage.moc"
