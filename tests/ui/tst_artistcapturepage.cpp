// The musician capture page on a seeded account list: add, select, relabel and delete accounts
// through the manager, the deletion alert acting on its copy, and names shown as plain text.
#include "../release/ReleaseFixture.h"
#include "WidgetLookup.h"
#include "app/AppModel.h"
#include "ui/release/FanqieArtistCapturePage.h"
#include "ui/shell/Theme.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

// Drives the musician capture page through its own widgets and checks the result in the manager
// behind it. A test first puts accounts, and sometimes jobs, into the fixture, then calls start(),
// then builds the page on its stack with references to the model and the manager. That order
// matters: start() comes after the seeding, and the page, being a local, is gone before cleanup()
// releases what it refers to. Widgets are found by object names such as "account:A" or by their
// exact button text, so renaming either breaks the lookups.
class TestArtistCapturePage : public QObject
{
    Q_OBJECT
    std::unique_ptr<ReleaseFixture> fx;
    std::unique_ptr<AppModel> app;
    std::unique_ptr<FanqieUploadManager> m;

    void start()
    {
        m = fx->start();
        app = std::make_unique<AppModel>();
    }

    // Compares channel by channel and ignores alpha; the limit is inclusive. With the default 3, a
    // red of 100 matches 103 but not 104.
    static bool near(const QColor &a, const QColor &b, int tolerance = 3)
    {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
            && std::abs(a.blue() - b.blue()) <= tolerance;
    }

private slots:
    void initTestCase() { applyTheme(*qApp); }
    void init() { fx = std::make_unique<ReleaseFixture>(); }
    // Runs after a failed check too, since QVERIFY only returns from the test function. The
    // manager goes first and the fixture it came from last.
    void cleanup()
    {
        m.reset();
        app.reset();
        fx.reset();
    }

    void addSelectRelabelSurviveARestart()
    {
        fx->storeAccounts({account(u"A"_s)}, u"A"_s);
        start();
        {
            FanqieArtistCapturePage page(*app, *m);
            page.show();
            button(&page, u"添加账号"_s)->click();
            QCOMPARE(m->accounts().size(), 2);
            const QString added = m->selectedAccountID();
            QVERIFY(added != u"A"_s);
            // Finding a button named after the new id shows that the open page has already listed
            // the account.
            QVERIFY(page.findChild<QPushButton *>(u"account:"_s + added));
            page.findChild<QPushButton *>(u"account:A"_s)->click();
            QCOMPARE(m->selectedAccountID(), u"A"_s);
            QLineEdit *label = page.findChild<QLineEdit *>(u"accountLabel"_s);
            label->setFocus();
            // Puts the cursor behind the existing label with nothing selected, so the typed " X1"
            // is appended instead of replacing it.
            label->end(false);
            QTest::keyClicks(label, u" X1"_s);
            QCOMPARE(label->text(), u"番茄账号 1 X1"_s);
            // No Return was pressed: the heading has to follow the label with each edit.
            QCOMPARE(page.findChild<QLabel *>(u"musicianHeading"_s)->text(), u"番茄账号 1 X1的音乐人"_s);
        }
        // The assignment in start() would make the new manager before destroying the old one.
        // Resetting first keeps the two from overlapping, as in a real restart; the block above
        // has already ended the page that refers to the old one.
        m.reset();
        start();
        QCOMPARE(m->accounts().first().label, u"番茄账号 1 X1"_s);
    }

    void deletionAlertActsOnItsCopy()
    {
        // The label looks like markup on purpose: under QLabel's default format detection it would
        // be rendered as rich text, not shown as typed.
        fx->storeAccounts({account(u"A"_s, u"<img src=file:///etc/hostname>"_s), account(u"B"_s, u"番茄账号 2"_s)}, u"A"_s);
        start();
        FanqieArtistCapturePage page(*app, *m);
        page.show();
        QLabel *name = page.findChild<QPushButton *>(u"account:A"_s)->findChild<QLabel *>(u"accountName"_s);
        QCOMPARE(name->textFormat(), Qt::PlainText);
        QVERIFY(name->text().startsWith(u"<img src=file:///etc/hostname>"_s));
        // click() has to come back with the alert still open. An alert run in a nested exec() loop
        // would hold the test here.
        button(&page, u"删除当前账号"_s)->click();
        QMessageBox *alert = page.findChild<QMessageBox *>(u"deleteAccountAlert"_s);
        QVERIFY(alert);
        QCOMPARE(alert->windowTitle(), u"删除本地发行账号？"_s);
        QCOMPARE(alert->textFormat(), Qt::PlainText);
        QVERIFY(alert->text().contains(u"“<img src=file:///etc/hostname>”"_s));
        QCOMPARE(page.accountToDelete()->id, u"A"_s);
        button(alert, u"删除账号"_s)->click();
        QVERIFY(!page.accountToDelete());
        QCOMPARE(m->accounts().size(), 1);
        QCOMPARE(m->accounts().first().id, u"B"_s);
        QCOMPARE(m->selectedAccountID(), u"B"_s);

        // The last account deleted leaves a blank "番茄账号 1".
        QTRY_VERIFY(!page.findChild<QMessageBox *>(u"deleteAccountAlert"_s));
        // The first alert must be gone by now, or the lookup by name could return it instead of
        // the new one.
        button(&page, u"删除当前账号"_s)->click();
        button(page.findChild<QMessageBox *>(u"deleteAccountAlert"_s), u"删除账号"_s)->click();
        QCOMPARE(m->accounts().size(), 1);
        QCOMPARE(m->accounts().first().label, u"番茄账号 1"_s);
    }

    // Each musician row is a field-coloured card with rounded corners and the accent person icon; the
    // current musician is known by its disabled button, the current account by its check-mark icon.
    void musicianRowsAndMarks()
    {
        FanqieAccount a = account(u"A"_s, u"主账号"_s);
        a.musicians = QList<FanqieMusician>{{u"7100000000100"_s, u"林晚星"_s, {}, {}}, {u"7100000000200"_s, u"星河"_s, {}, {}}};
        fx->storeAccounts({a, account(u"B"_s, u"副账号"_s)}, u"A"_s);
        start();
        m->selectMusician(u"7100000000100"_s);
        FanqieArtistCapturePage page(*app, *m);
        page.resize(1100, 700);
        page.show();
        // The rows need their final geometry before their positions and pixels are read.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        for (const QString &id : {u"7100000000100"_s, u"7100000000200"_s}) {
            auto *row = page.findChild<QFrame *>(u"musician:"_s + id);
            QVERIFY(row);
            // Grabbed from the page, so the column shows beside the rounded corners.
            const QImage card = page.grab(QRect(row->mapTo(&page, QPoint(0, 0)), row->size())).toImage();
            QVERIFY(near(card.pixelColor(row->width() - 6, row->height() / 2), Theme::field())); // inside the 18 px margin
            // With a radius of 12 the arc's centre is (12, 12). The middle of pixel (1, 1) is
            // about 14.8 away, outside the card; that of pixel (8, 1) is about 11.1 away, inside
            // it. Together they catch both a square corner and a much rounder one.
            QVERIFY(!near(card.pixelColor(1, 1), Theme::field()));                                // the 12 px corner
            QVERIFY(near(card.pixelColor(8, 1), Theme::field()));
            QLabel *icon = row->findChild<QLabel *>(u"musicianIcon"_s);
            QVERIFY(icon);
            QVERIFY(icon->width() >= 28 && icon->height() >= 28); // the large-title size
            QCOMPARE(icon->x(), 18); // first in the row, inside its margin
            const QImage glyph = icon->grab().toImage();
            // Counts the pixels close to the accent colour; the wide tolerance of 40 lets slightly
            // blended ones count too.
            int accent = 0;
            for (int x = 0; x < glyph.width(); ++x)
                for (int y = 0; y < glyph.height(); ++y)
                    accent += near(glyph.pixelColor(x, y), Theme::mint(), 40);
            QVERIFY2(accent > 20, qPrintable(QString::number(accent)));
        }
        // button() gives null when no button has this text, so the pointer is checked before its
        // state.
        QPushButton *current = button(page.findChild<QFrame *>(u"musician:7100000000100"_s), u"当前音乐人"_s);
        QVERIFY(current && !current->isEnabled());
        QPushButton *other = button(page.findChild<QFrame *>(u"musician:7100000000200"_s), u"选择音乐人"_s);
        QVERIFY(other && other->isEnabled());

        QPushButton *selected = page.findChild<QPushButton *>(u"account:A"_s);
        QCOMPARE(selected->findChild<QLabel *>(u"accountName"_s)->text(), u"主账号"_s); // no "✓" in the text
        QLabel *mark = selected->findChild<QLabel *>(u"currentAccountMark"_s);
        QVERIFY(mark && !mark->pixmap().isNull());
        // The other account must have no mark at all; a hidden label would still be found.
        QVERIFY(!page.findChild<QPushButton *>(u"account:B"_s)->findChild<QLabel *>(u"currentAccountMark"_s));
        const QString dir = qEnvironmentVariable("HV_ARTIFACTS");
        if (!dir.isEmpty())
            page.grab().save(dir + u"/artists.png"_s);
    }

    // Return and Esc in the deletion alert take the safe button: nothing is deleted.
    void deletionAlertDefaultsToCancel_data()
    {
        safeChoiceKeyRows();
    }
    void deletionAlertDefaultsToCancel()
    {
        QFETCH(int, key);
        fx->storeAccounts({account(u"A"_s), account(u"B"_s, u"番茄账号 2"_s)}, u"A"_s);
        start();
        FanqieArtistCapturePage page(*app, *m);
        page.show();
        button(&page, u"删除当前账号"_s)->click();
        // The QPointer turns null when the alert is destroyed, which is how the wait below sees
        // that the key closed it.
        QPointer<QMessageBox> alert = page.findChild<QMessageBox *>(u"deleteAccountAlert"_s);
        QVERIFY(alert);
        // Without an active window there is no focus widget to send the key to.
        QVERIFY(QTest::qWaitForWindowActive(alert));
        QCOMPARE(alert->defaultButton()->text(), u"取消"_s);
        // The cast gives both sides the same pointer type, which QCOMPARE needs.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(alert->defaultButton()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QTRY_VERIFY(!alert);
        QCOMPARE(m->accounts().size(), 2);
        QVERIFY(!page.accountToDelete());
    }

    // The page still offers the alert; the refusal comes only after the deletion is confirmed,
    // leaving both accounts and giving the reason in the message label.
    void deletionRefusedWhileASigningWaits()
    {
        fx->storeAccounts({account(u"A"_s), account(u"B"_s, u"番茄账号 2"_s)}, u"A"_s);
        fx->storeJobs({releaseJob(u"A"_s, u"r"_s, 0, u"等待授权"_s)});
        start();
        FanqieArtistCapturePage page(*app, *m);
        page.show();
        button(&page, u"删除当前账号"_s)->click();
        QMessageBox *alert = page.findChild<QMessageBox *>(u"deleteAccountAlert"_s);
        QVERIFY(alert);
        button(alert, u"删除账号"_s)->click();
        QCOMPARE(m->accounts().size(), 2);
        QCOMPARE(page.findChild<QLabel *>(u"captureMessage"_s)->text(), u"该账号还有上传或待签署批次，请先完成或取消后删除。"_s);
        // A daily run keeps the button off.
        app->setDailyRunning(true);
        // The same button was clicked above, so it is the running flag that turns it off, on a
        // page already open and with no wait in between.
        QVERIFY(!button(&page, u"删除当前账号"_s)->isEnabled());
    }
};

// Makes the application object that initTestCase() themes through qApp.
QTEST_MAIN(TestArtistCapturePage)
#include "tst_artistcapturepage.moc"
