#include "base/Property.h"
#include "ui/shell/PageRegistry.h"
#include "ui/shell/SymbolIcon.h"
#include "ui/shell/Theme.h"
#include "ui/shell/ViewPieces.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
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
    void initTestCase() { applyTheme(*qApp); }

    void paletteIsTheEightColours_data()
    {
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
        QCOMPARE(Theme::css(color), hex);
    }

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
        QCOMPARE(small->x(), 22);
        QCOMPARE(small->y(), 22);
        const QImage image = panel->grab().toImage();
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
        if (!inPanel)
            heading->setGeometry(0, 0, 420, 520);
        QTRY_VERIFY(heading->isVisible());
        QCoreApplication::processEvents();
        const QList<QLabel *> lines = heading->findChildren<QLabel *>();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0]->y(), 0);
        QCOMPARE(lines[1]->y() - lines[0]->geometry().bottom() - 1, 5);
        QCOMPARE(lines[0]->height(), lines[0]->sizeHint().height());
        const QString dir = qEnvironmentVariable("HV_ARTIFACTS");
        if (!dir.isEmpty())
            host.grab().save(QDir(dir).filePath(QStringLiteral("section-title-%1.png").arg(inPanel ? "panel" : "stretched")));
    }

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
        for (int x = 0; x < field->width() / 2; ++x)
            for (int y = 0; y < field->height(); ++y)
                dark += image.pixelColor(x, y).lightness() < 100;
        QVERIFY(dark > 10);
    }

    void onChangeGivesOldAndNewValue()
    {
        Watched w;
        QList<QPair<QString, QString>> calls;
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
        QStringList names{QStringLiteral("gearshape"), QStringLiteral("music.note")};
        for (const PageEntry &page : PageRegistry::pages()) {
            if (page.sidebarGroup != 0)
                names << page.symbol;
        }
        for (const QString &name : names) {
            QVERIFY2(hasSymbol(name), qPrintable(name));
            QVERIFY(!symbolPixmap(name, Theme::mint(), 16).toImage().allGray());
        }
    }
};

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
