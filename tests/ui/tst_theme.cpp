/*
 * Checks the shared look of the interface by drawing real widgets off a themed application and
 * reading pixels, positions and texts back from them. The theme is applied once before the first
 * test, and the later ones rely on it being in force. Most drawing tests follow one path: build a
 * host widget, show it, wait for it, grab it into an image, then compare colours or scan columns.
 * Smaller tests cover change callbacks, symbol drawing, date texts and the language of standard
 * buttons. Tests with a matching _data slot run once per row of that table.
 */
#include "base/Property.h"
#include "ui/shell/Application.h"
#include "ui/shell/PageRegistry.h"
#include "ui/shell/SymbolIcon.h"
#include "ui/shell/Theme.h"
#include "ui/shell/ViewPieces.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMenu>
#include <QStyle>
#include <QStyleFactory>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace hv;

namespace {

// A tiny published property to watch.
class Watched : public QObject
{
    Q_OBJECT
    HV_PROPERTY(QString, folder, setFolder) = QStringLiteral("/a");
};

// Compares red, green and blue one by one and ignores alpha; a difference equal to the tolerance
// still passes. With the default 3, #f5f0fa and #faf7fc are not near, since their green differs by
// 7. The border checks pass 12, which still tells the line colour #e6deec from the panel's white,
// 25 away in red.
bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class TestTheme : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other slots, so the theme set on the application holds
    // for each of them.
    void initTestCase() { applyTheme(*qApp); }

    void paletteIsTheEightColours_data()
    {
        // The column names and types here must match the QFETCH calls in the test slot; a mismatch
        // stops the run rather than failing one row.
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("hex");
        QTest::newRow("background") << Theme::background() << "#faf7fc";
        QTest::newRow("panel") << Theme::panel() << "#ffffff";
        QTest::newRow("field") << Theme::field() << "#f5f0fa";
        QTest::newRow("line") << Theme::line() << "#e6deec";
        QTest::newRow("mint") << Theme::mint() << "#542078";
        QTest::newRow("muted") << Theme::muted() << "#817189";
        QTest::newRow("gold") << Theme::gold() << "#a36b1e";
        QTest::newRow("ink") << Theme::ink() << "#21132b";
    }
    void paletteIsTheEightColours()
    {
        QFETCH(QColor, color);
        QFETCH(QString, hex);
        // The text comparison is exact, so css() has to give lower-case #rrggbb for these colours.
        QCOMPARE(Theme::css(color), hex);
    }

    // The stretch below the panel takes the spare height, so the panel is free to stay low while
    // it has to fill the full 800 px of width. A panel that hugged its short label would fail the
    // width check.
    void surfaceSpansItsContainer()
    {
        QWidget container;
        auto *l = new QVBoxLayout(&container);
        l->setContentsMargins(0, 0, 0, 0);
        auto *panel = new Surface;
        auto *small = new QLabel(QStringLiteral("短"));
        panel->content()->addWidget(small);
        l->addWidget(panel);
        l->addStretch(1);
        container.resize(800, 300);
        container.show();
        QTRY_COMPARE(panel->width(), 800);
        // Positions are relative to the label's parent widget, so both 22s measure the inset from
        // that widget's top left corner.
        QCOMPARE(small->x(), 22);
        QCOMPARE(small->y(), 22);
        const QImage image = panel->grab().toImage();
        // Column 400 is the middle of the 800 px panel, well to the right of the one-character
        // label, so the pixel shows bare panel. Row 0 of the same column can only show the top
        // edge.
        QVERIFY(near(image.pixelColor(400, panel->height() / 2), Theme::panel()));
        QVERIFY(near(image.pixelColor(400, 0), Theme::line(), 12)); // the 1 px border
    }

    // A heading given more height than it needs, as in a panel stretched beside a taller one: the
    // eyebrow and the title stay 5 px apart at the top.
    void sectionTitleKeepsItsLinesTogether_data()
    {
        QTest::addColumn<bool>("inPanel");
        QTest::newRow("in a stretched panel") << true;
        QTest::newRow("stretched itself") << false;
    }
    // Runs the heading in two settings: laid out inside an expanding panel, and as a bare child
    // forced to a size. Both give it far more height than two lines need, and the checks then show
    // that the surplus went below the lines and not between them.
    void sectionTitleKeepsItsLinesTogether()
    {
        QFETCH(bool, inPanel);
        QWidget host;
        QWidget *heading = sectionTitle(QStringLiteral("DAILY"), QStringLiteral("每日计划"));
        if (inPanel) {
            auto *l = new QVBoxLayout(&host);
            auto *panel = new Surface;
            panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            panel->content()->addWidget(heading);
            l->addWidget(panel);
        } else {
            heading->setParent(&host);
        }
        host.resize(420, 520);
        host.show();
        // Without a layout nothing sizes the heading, so it gets the host's 420 by 520 by hand.
        if (!inPanel)
            heading->setGeometry(0, 0, 420, 520);
        QTRY_VERIFY(heading->isVisible());
        // Lets pending layout work finish before positions are read.
        QCoreApplication::processEvents();
        const QList<QLabel *> lines = heading->findChildren<QLabel *>();
        // findChildren returns direct children in the order they were added, so index 0 is the
        // eyebrow and index 1 the title.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0]->y(), 0);
        // QRect::bottom() is the last row inside the rectangle, hence the extra 1. An eyebrow at y
        // 0 with height 14 has bottom 13, and a title at 19 then gives 19 - 13 - 1 = 5.
        QCOMPARE(lines[1]->y() - lines[0]->geometry().bottom() - 1, 5);
        // A label stretched by the layout would be taller than its hint even if the gap came out
        // right.
        QCOMPARE(lines[0]->height(), lines[0]->sizeHint().height());
        // Pictures are saved only when HV_ARTIFACTS names a folder; the row's name part keeps the
        // two files apart.
        const QString dir = qEnvironmentVariable("HV_ARTIFACTS");
        if (!dir.isEmpty())
            host.grab().save(QDir(dir).filePath(QStringLiteral("section-title-%1.png").arg(inPanel ? "panel" : "stretched")));
    }

    // Reads the styled field back as pixels: fill, border, inner space and text colour. The fill
    // is sampled 20 px from the right edge, beyond the short text at the left.
    void darkInputLook()
    {
        QWidget host;
        auto *l = new QVBoxLayout(&host);
        QLineEdit *field = darkInput(new QLineEdit(QStringLiteral("夜色")));
        l->addWidget(field);
        host.resize(360, 80);
        host.show();
        QTRY_VERIFY(field->isVisible());
        const QImage image = field->grab().toImage();
        QVERIFY(near(image.pixelColor(field->width() - 20, field->height() / 2), Theme::field()));
        QVERIFY(near(image.pixelColor(field->width() / 2, 0), Theme::line(), 12));
        QVERIFY(field->height() >= field->fontMetrics().height() + 24); // 12 px around the text
        // the typed text is drawn in ink: some pixels are dark
        int dark = 0;
        // Each comparison adds 0 or 1. Lightness runs from 0 to 255: ink #21132b has 31 and
        // counts, while muted #817189 has 125 and the field colour 245, so text in a pale colour
        // would not reach the ten pixels.
        for (int x = 0; x < field->width() / 2; ++x)
            for (int y = 0; y < field->height(); ++y)
                dark += image.pixelColor(x, y).lightness() < 100;
        QVERIFY(dark > 10);
    }

    void onChangeGivesOldAndNewValue()
    {
        Watched w;
        QList<QPair<QString, QString>> calls;
        // The callback gets the value before and after each change. Three assignments follow, but
        // the second repeats "/b", so two pairs are expected, and the second pair starts from
        // "/b", which shows that the remembered old value moves on.
        hvOnChange(&w, &Watched::folder, &Watched::folderChanged, &w,
                   [&](const QString &before, const QString &after) { calls.append({before, after}); });
        QVERIFY(calls.isEmpty()); // never for the initial value
        w.setFolder(QStringLiteral("/b"));
        w.setFolder(QStringLiteral("/b")); // assigned again, not changed
        w.setFolder(QStringLiteral("/c"));
        QCOMPARE(calls, (QList<QPair<QString, QString>>{{"/a", "/b"}, {"/b", "/c"}}));
    }

    void everyNamedSymbolIsDrawn()
    {
        // These two names are added by hand; the rest come from the page table, where entries of
        // group 0 are passed over.
        QStringList names{QStringLiteral("gearshape"), QStringLiteral("music.note")};
        for (const PageEntry &page : PageRegistry::pages()) {
            if (page.sidebarGroup != 0)
                names << page.symbol;
        }
        for (const QString &name : names) {
            QVERIFY2(hasSymbol(name), qPrintable(name));
            // Mint is a purple with unequal channels, so a drawn symbol has coloured pixels. A
            // blank transparent picture counts as all gray and fails here.
            QVERIFY(!symbolPixmap(name, Theme::mint(), 16).toImage().allGray());
        }
    }

    // A disabled button never passes for a live one, nor a chosen one for the others, in every role;
    // and a disabled one does not light up under the mouse.
    void buttonRolesShowDisabledAndChecked_data()
    {
        QTest::addColumn<QString>("role"); // hvRole; "menu" for a menu button
        QTest::newRow("bordered") << "";
        QTest::newRow("prominent") << "primary";
        QTest::newRow("destructive") << "destructive";
        QTest::newRow("mint tint") << "tinted";
        QTest::newRow("gold tint") << "gold";
        QTest::newRow("menu button") << "menu";
    }
    // Builds one button per role and compares whole grabbed pictures of it in different states. No
    // colour is named, so a restyled role still passes as long as its states stay distinguishable.
    void buttonRolesShowDisabledAndChecked()
    {
        QFETCH(QString, role);
        QWidget host;
        auto *l = new QVBoxLayout(&host);
        QAbstractButton *button = nullptr;
        if (role == u"menu") {
            auto *menu = new QToolButton;
            menu->setText(QStringLiteral("网页操作"));
            menu->setPopupMode(QToolButton::InstantPopup);
            // A tool button does not take ownership of its menu, so the menu is made its child to
            // be deleted with it.
            menu->setMenu(new QMenu(menu));
            button = menu;
        } else {
            auto *push = new QPushButton(QStringLiteral("标记已发行"));
            if (!role.isEmpty())
                setRole(push, role.toLatin1().constData());
            button = push;
        }
        // Without this setChecked() would do nothing and the checked pictures would equal the
        // unchecked ones.
        button->setCheckable(true);
        // The alignment keeps the button at its own size in the corner, which leaves the host's
        // lower right free as a resting place for the mouse.
        l->addWidget(button, 0, Qt::AlignLeft | Qt::AlignTop);
        host.resize(420, 140);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The mouse over the button or beside it, moved as the window system reports it.
        const auto look = [&host, button](bool enabled, bool checked, bool underMouse) {
            button->setEnabled(enabled);
            button->setChecked(checked);
            if (underMouse)
                QTest::mouseMove(button);
            else
                QTest::mouseMove(&host, QPoint(host.width() - 4, host.height() - 4));
            QCoreApplication::processEvents();
            return button->grab().toImage();
        };
        const QImage live = look(true, false, false);
        QVERIFY(look(true, false, true) != live); // the hover look exists…
        const QImage dead = look(false, false, false);
        QVERIFY(dead != live);
        QCOMPARE(look(false, false, true), dead); // …and is gone while disabled
        QVERIFY(look(true, true, false) != live);
        // A button that is both chosen and disabled must also differ from a chosen one that can be
        // clicked.
        QVERIFY(look(false, true, false) != look(true, true, false));
    }

    // The arrow of a menu button stays clear of its text: a run of empty columns lies between them.
    void menuButtonTextKeepsClearOfItsArrow()
    {
        QWidget host;
        auto *l = new QVBoxLayout(&host);
        auto *menu = new QToolButton;
        menu->setText(QStringLiteral("录入已核对的官网状态"));
        menu->setPopupMode(QToolButton::InstantPopup);
        menu->setMenu(new QMenu(menu));
        l->addWidget(menu, 0, Qt::AlignLeft);
        host.show();
        QTRY_VERIFY(menu->isVisible());
        const QImage image = menu->grab().toImage();
        // Tells whether a column holds a pixel darker than lightness 200. Three rows at the top
        // and bottom are left out so that the border does not make each column count; the line
        // colour itself, at 229, would not.
        const auto inked = [&](int x) {
            for (int y = 3; y < image.height() - 3; ++y)
                if (image.pixelColor(x, y).lightness() < 200)
                    return true;
            return false;
        };
        // Walks from right to left: over the empty edge, across the arrow, then over the gap,
        // which is counted. If the arrow fills columns 100 to 107 and the text ends at 90, the gap
        // covers 99 down to 91, which is 9.
        int x = image.width() - 3; // inside the border
        while (x > 0 && !inked(x))
            --x; // the arrow's right edge
        while (x > 0 && inked(x))
            --x; // across the arrow
        int gap = 0;
        while (x > 0 && !inked(x)) {
            --x;
            ++gap;
        }
        // Had the last loop run to column 0 without meeting ink, the gap would look large although
        // no text was found.
        QVERIFY(x > 0); // the text was reached
        QVERIFY2(gap >= 6, qPrintable(QString::number(gap)));
    }

    // The overflow button's icon is asked of the style only when drawn: it must still draw Fusion's.
    void menuBarTooNarrowShowsItsOverflowIcon()
    {
        QMainWindow window;
        // Seven menus cannot fit into 90 px, so the menu bar has to show its overflow button,
        // found below by the object name Qt gives it.
        for (const char *title : {"文件", "编辑", "生成", "发行", "账号", "窗口", "帮助"})
            window.menuBar()->addMenu(QString::fromUtf8(title))->addAction(QStringLiteral("一项"));
        window.resize(90, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *overflow = window.menuBar()->findChild<QToolButton *>(QStringLiteral("qt_menubar_ext_button"));
        QVERIFY(overflow);
        QTRY_VERIFY(overflow->isVisible());
        const QImage drawn = overflow->icon().pixmap(16).toImage();
        QVERIFY(!drawn.isNull());
        bool inked = false;
        for (int y = 0; y < drawn.height() && !inked; ++y)
            for (int x = 0; x < drawn.width() && !inked; ++x)
                inked = drawn.pixelColor(x, y).alpha() > 0;
        // Two empty pictures would also be equal, so the icon must be shown to have ink before it
        // is compared.
        QVERIFY(inked);
        // The factory hands the style over to the caller, so it is owned here and freed at the
        // end.
        const std::unique_ptr<QStyle> fusionStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        const QImage fusion = fusionStyle->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(16).toImage();
        // Both pictures are brought to one pixel format first, so the comparison is about their
        // pixels.
        QCOMPARE(drawn.convertToFormat(QImage::Format_ARGB32), fusion.convertToFormat(QImage::Format_ARGB32));
    }

    // Dates as the pages show them: the user's locale, and Chinese (China) under C/POSIX, so no English
    // month name reaches the Chinese interface.
    void datesFollowTheLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<bool>("abbreviated");
        QTest::addColumn<QString>("text");
        QTest::newRow("C, numeric") << QLocale::c() << false << "2026/12/31 14:11";
        QTest::newRow("C, abbreviated") << QLocale::c() << true << "2026年12月31日 14:11";
        QTest::newRow("zh_CN, numeric") << QLocale(QLocale::Chinese, QLocale::China) << false << "2026/12/31 14:11";
        QTest::newRow("de_DE, numeric") << QLocale(QLocale::German, QLocale::Germany) << false << "31.12.26 14:11";
        QTest::newRow("de_DE, abbreviated") << QLocale(QLocale::German, QLocale::Germany) << true << "31. Dez. 2026 14:11";
        QTest::newRow("en_GB, abbreviated") << QLocale(QLocale::English, QLocale::UnitedKingdom) << true << "31 Dec 2026 14:11";
    }
    // The time is built in local time and handed over in UTC, so the helpers must turn it back. In
    // a zone eight hours ahead they receive 06:11:26 and still have to show 14:11, without the
    // seconds.
    void datesFollowTheLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(bool, abbreviated);
        QFETCH(QString, text);
        const QLocale before;
        QLocale::setDefault(locale);
        const QDateTime date(QDate(2026, 12, 31), QTime(14, 11, 26));
        const QString shown = abbreviated ? abbreviatedDateTime(date.toUTC()) : shortDateTime(date.toUTC());
        // A default-made QLocale is a copy of the current default, so this undoes the change. It
        // comes before the comparison because a failing QCOMPARE returns at once and would leave
        // the row's locale to later tests.
        QLocale::setDefault(before);
        QCOMPARE(shown, text);
    }

    // Qt's own dialogs and buttons speak Chinese whatever the system locale.
    void standardButtonsSpeakChinese()
    {
        QVERIFY(speakChinese(*qApp));
        // The box is made after the language is switched, as its buttons take their texts when
        // they are created.
        QDialogButtonBox box(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
        QCOMPARE(box.button(QDialogButtonBox::Open)->text(), QStringLiteral("打开"));
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    }
};

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
