// The row view as a whole page: a header above the rows that scrolls away with them, at the height
// it asks for, inside the page frame, while rows are still made only for what is on screen.
#include "ui/creation/LazyRowView.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QStringListModel>
#include <QVBoxLayout>
#include <QtTest>

using namespace hv;
using namespace Qt::StringLiterals;

class TestLazyRowView : public QObject
{
    Q_OBJECT

    // 1,000 rows of 100 points each, below a header of one fixed block and one wrapped text.
    struct Page
    {
        QStringListModel model;
        // Each row: a widget with a layout holding a label of 100 points, so a row can grow.
        LazyRowView view{[](const QModelIndex &index) {
                             auto *row = new QWidget;
                             auto *l = new QVBoxLayout(row);
                             l->setContentsMargins(0, 0, 0, 0);
                             l->setSpacing(0);
                             auto *label = new QLabel(index.data().toString());
                             label->setFixedHeight(100);
                             l->addWidget(label);
                             return row;
                         },
                         [this](const QModelIndex &i) { return estimator(i); }};
        QWidget *header = new QWidget;
        QWidget *block = new QWidget;
        QLabel *text = new QLabel;

        int estimate = 100;
        int estimates = 0; // rows sized by the estimate, over every layout so far
        LazyRowView::Estimate estimator = [this](const QModelIndex &) {
            ++estimates;
            return estimate;
        };
        explicit Page(int width, int count = 1000, Qt::ScrollBarPolicy policy = Qt::ScrollBarAlwaysOff, int guess = 100)
            : estimate(guess)
        {
            QStringList rows;
            for (int i = 0; i < count; ++i)
                rows << u"行 %1"_s.arg(i);
            model.setStringList(rows);
            auto *l = new QVBoxLayout(header);
            l->setContentsMargins(0, 0, 0, 0);
            l->setSpacing(0);
            block->setFixedHeight(200);
            text->setWordWrap(true);
            text->setText(QString(u"页面说明文字会随宽度换行。"_s).repeated(30));
            l->addWidget(block);
            l->addWidget(text);
            view.setVerticalScrollBarPolicy(policy);
            view.setModel(&model);
            view.setHeaderWidget(header);
            view.resize(width, 600);
            view.show();
        }
        QRect rowRect(int row) const { return view.visualRect(model.index(row)); }
    };

    // Rows estimated shorter or taller than they are, or just right.
    static void estimateRows()
    {
        QTest::addColumn<int>("guess");
        QTest::newRow("estimate shorter") << 60;
        QTest::newRow("estimate exact") << 100;
        QTest::newRow("estimate taller") << 250;
    }

private slots:
    void headerScrollsAwayWithTheRows()
    {
        Page page(800);
        QVERIFY(QTest::qWaitForWindowExposed(&page.view));
        QTRY_VERIFY(page.view.rowWidget(0));
        QScrollBar *bar = page.view.verticalScrollBar();

        // At the top: the inset, the header, then the first row right below it.
        QCOMPARE(page.header->geometry().top(), 24);
        QVERIFY(page.header->height() >= 200 + page.text->heightForWidth(page.header->width()));
        QVERIFY(page.rowRect(0).top() >= page.header->geometry().bottom());
        QVERIFY(page.rowRect(0).top() < page.header->geometry().bottom() + 20);
        // The range covers the insets, the header and every row.
        QVERIFY(bar->maximum() >= 24 + page.header->height() + 1000 * 100 + 24 - 600);

        // Scrolled past the header: it is gone above the viewport and the rows come up to the top.
        bar->setValue(24 + page.header->height());
        QVERIFY(page.header->geometry().bottom() < 0);
        QVERIFY(qAbs(page.rowRect(0).top()) <= 10);
        QTRY_VERIFY(page.view.rowWidget(5));
        QCOMPARE(page.view.rowWidget(5)->geometry(), page.rowRect(5));
        // Still lazy: only the rows on screen have widgets.
        QVERIFY(page.view.liveRowCount() <= 8);

        // At the bottom: the last row ends one inset above the viewport's bottom.
        bar->setValue(bar->maximum());
        QTRY_VERIFY(page.view.rowWidget(999));
        QVERIFY(page.rowRect(999).bottom() <= 600 - 24);
        QVERIFY(page.rowRect(999).bottom() >= 600 - 24 - 20);
    }

    void headerKeepsItsOwnHeight()
    {
        Page page(800);
        QVERIFY(QTest::qWaitForWindowExposed(&page.view));
        QTRY_VERIFY(page.view.rowWidget(0));
        const int top = page.rowRect(0).top();

        // The header grows: the rows move down by as much, and the range grows with them.
        const int maximum = page.view.verticalScrollBar()->maximum();
        page.block->setFixedHeight(300);
        QTRY_COMPARE(page.rowRect(0).top(), top + 100);
        QCOMPARE(page.view.verticalScrollBar()->maximum(), maximum + 100);
        QTRY_VERIFY(page.view.rowWidget(0));
        QTRY_COMPARE(page.view.rowWidget(0)->geometry().top(), top + 100);

        // A narrower view wraps the text onto more lines: the header is as tall as its text needs,
        // so nothing of it is cut, and the rows start below it.
        page.view.resize(500, 600);
        QTRY_COMPARE(page.header->width(), 452);
        QTRY_VERIFY(page.header->height() >= 300 + page.text->heightForWidth(452));
        QTRY_VERIFY(page.rowRect(0).top() >= page.header->geometry().bottom());
    }

    // The page, not the rows alone, decides whether an as-needed bar shows: with rows that fit below
    // a header that does not, the bar once came and went for ever and the window froze.
    void asNeededBarFollowsThePage_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("bar");
        QTest::newRow("everything fits") << 1 << false;
        QTest::newRow("the rows fit, the page does not") << 3 << true;
        QTest::newRow("the rows alone overflow") << 12 << true;
    }
    void asNeededBarFollowsThePage()
    {
        QFETCH(int, rows);
        QFETCH(bool, bar);
        Page page(800, rows, Qt::ScrollBarAsNeeded);
        QVERIFY(QTest::qWaitForWindowExposed(&page.view));
        QTRY_VERIFY(page.view.rowWidget(0));
        QScrollBar *scroll = page.view.verticalScrollBar();
        QTRY_COMPARE(scroll->isVisible(), bar);

        struct Toggles : QObject
        {
            int count = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                count += event->type() == QEvent::Show || event->type() == QEvent::Hide;
                return false;
            }
        } toggles;
        scroll->installEventFilter(&toggles);
        for (int pass = 0; pass < 200; ++pass)
            QCoreApplication::processEvents();
        QCOMPARE(toggles.count, 0);
        QCOMPARE(scroll->isVisible(), bar);

        // Every row can be reached, one inset above the bottom; the header stays whole above them.
        scroll->setValue(scroll->maximum());
        QTRY_VERIFY(page.view.rowWidget(rows - 1));
        QVERIFY(page.rowRect(rows - 1).bottom() <= 600 - 24);
        QVERIFY(page.rowRect(0).top() >= page.header->geometry().bottom());
        if (bar)
            QVERIFY(page.rowRect(rows - 1).bottom() >= 600 - 24 - 20);
    }

    // Rows estimated shorter or taller than they are: scrolled to the end and back, every row on
    // screen has its widget where the list puts the row, and the header stays where the range says.
    void scrolledRowsAreAllShown_data() { estimateRows(); }
    void scrolledRowsAreAllShown()
    {
        QFETCH(int, guess);
        Page page(800, 6, Qt::ScrollBarAsNeeded, guess);
        QVERIFY(QTest::qWaitForWindowExposed(&page.view));
        QTRY_VERIFY(page.view.rowWidget(0));
        QScrollBar *bar = page.view.verticalScrollBar();
        const auto shown = [&] {
            const QRect area = page.view.viewport()->rect();
            for (int row = 0; row < 6; ++row) {
                const QRect rect = page.rowRect(row);
                if (!rect.intersects(area))
                    continue;
                QWidget *w = page.view.rowWidget(row);
                if (!w || !w->isVisible() || w->geometry() != rect)
                    return false;
            }
            return page.header->geometry().top() == 24 - bar->value();
        };
        const auto notch = [&](int delta) {
            QWheelEvent wheel(QPointF(400, 300), page.view.viewport()->mapToGlobal(QPointF(400, 300)), QPoint(),
                              QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(page.view.viewport(), &wheel);
        };
        for (int step = 0; step < 30; ++step) {
            notch(-120);
            QTRY_VERIFY2(shown(), qPrintable(u"down, step %1, value %2 of %3"_s.arg(step).arg(bar->value()).arg(bar->maximum())));
        }
        QCOMPARE(bar->value(), bar->maximum());
        QTRY_VERIFY(page.view.rowWidget(5));
        QVERIFY(page.rowRect(5).bottom() <= 600 - 24);
        QVERIFY(page.rowRect(5).bottom() >= 600 - 24 - 20);
        for (int step = 0; step < 30; ++step) {
            notch(120);
            QTRY_VERIFY2(shown(), qPrintable(u"up, step %1, value %2"_s.arg(step).arg(bar->value())));
        }
        QCOMPARE(bar->value(), 0);
    }

    // A row that grows after it was placed (a group's controls shown on the next turn) moves the
    // rows below it down, without its owner telling the view.
    void grownRowPushesTheNextDown()
    {
        Page page(800, 6, Qt::ScrollBarAsNeeded);
        QVERIFY(QTest::qWaitForWindowExposed(&page.view));
        QTRY_VERIFY(page.view.rowWidget(1));
        QWidget *row = page.view.rowWidget(0);
        auto *extra = new QWidget;
        extra->setFixedHeight(50);
        row->layout()->addWidget(extra);
        QTRY_COMPARE(page.rowRect(0).height(), 150);
        QTRY_COMPARE(row->geometry(), page.rowRect(0));
        QVERIFY(extra->isVisible());
        QVERIFY(page.rowRect(1).top() > row->geometry().bottom());
        QTRY_VERIFY(page.view.rowWidget(1));
        QTRY_COMPARE(page.view.rowWidget(1)->geometry(), page.rowRect(1));
    }

    // Opening lays the rows out once: the rows of the first screen are made before that layout, not
    // after it (which laid all of them out again), and stand where the list puts them as it first
    // paints, however far the estimate is from their height.
    void openingLaysTheRowsOutOnce_data() { estimateRows(); }
    void openingLaysTheRowsOutOnce()
    {
        QFETCH(int, guess);
        Page page(800, 1000, Qt::ScrollBarAlwaysOff, guess);
        QVERIFY(page.view.rowWidget(0));
        QCOMPARE(page.view.rowWidget(0)->geometry(), page.rowRect(0));
        QVERIFY(QTest::qWaitForWindowExposed(&page.view));
        for (int pass = 0; pass < 20; ++pass)
            QCoreApplication::processEvents();
        // One layout's worth of estimates (about one per row), not two.
        QVERIFY2(page.estimates < 1500, qPrintable(u"%1 rows sized by the estimate"_s.arg(page.estimates)));
        const QRect area = page.view.viewport()->rect();
        for (int row = 0; page.rowRect(row).intersects(area); ++row) {
            QVERIFY(page.view.rowWidget(row));
            QCOMPARE(page.view.rowWidget(row)->geometry(), page.rowRect(row));
        }
    }

    void pageFrame_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("contentWidth");
        QTest::newRow("narrow: the inset alone") << 800 << 24 << 752;
        QTest::newRow("exactly the widest page") << 1500 << 24 << 1452;
        QTest::newRow("wide: at most 1500 with the inset, centred") << 2000 << 274 << 1452;
    }
    void pageFrame()
    {
        QFETCH(int, width);
        QFETCH(int, left);
        QFETCH(int, contentWidth);
        Page page(width);
        QVERIFY(QTest::qWaitForWindowExposed(&page.view));
        QTRY_VERIFY(page.view.rowWidget(0));
        QTRY_COMPARE(page.view.viewport()->geometry(), QRect(left, 0, contentWidth, 600));
        QCOMPARE(page.header->width(), contentWidth);
        QCOMPARE(page.rowRect(0).width() <= contentWidth, true);
        QVERIFY(page.rowRect(0).width() >= contentWidth - 10);

        // A wheel over the side margin, outside the viewport, still scrolls the page.
        if (left > 24) {
            const QPoint at(left / 2, 300);
            QWheelEvent wheel(at, page.view.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(&page.view, &wheel);
            QVERIFY(page.view.verticalScrollBar()->value() > 0);
        }
    }
};

QTEST_MAIN(TestLazyRowView)
#include "tst_lazyrowview.moc"
