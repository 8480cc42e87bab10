// The musician capture page on a seeded account list: add, select, relabel and delete accounts
// through the manager, the deletion alert acting on its copy, and names shown as plain text.
#include "../release/ReleaseFixture.h"
#include "WidgetLookup.h"
#include "app/AppModel.h"
#include "ui/release/FanqieArtistCapturePage.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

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

private slots:
    void init() { fx = std::make_unique<ReleaseFixture>(); }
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
            QVERIFY(page.findChild<QPushButton *>(u"account:"_s + added));
            page.findChild<QPushButton *>(u"account:A"_s)->click();
            QCOMPARE(m->selectedAccountID(), u"A"_s);
            QLineEdit *label = page.findChild<QLineEdit *>(u"accountLabel"_s);
            label->setFocus();
            label->end(false);
            QTest::keyClicks(label, u" X1"_s);
            QCOMPARE(label->text(), u"番茄账号 1 X1"_s);
            QCOMPARE(page.findChild<QLabel *>(u"musicianHeading"_s)->text(), u"番茄账号 1 X1的音乐人"_s);
        }
        m.reset();
        start();
        QCOMPARE(m->accounts().first().label, u"番茄账号 1 X1"_s);
    }

    void deletionAlertActsOnItsCopy()
    {
        fx->storeAccounts({account(u"A"_s, u"<img src=file:///etc/hostname>"_s), account(u"B"_s, u"番茄账号 2"_s)}, u"A"_s);
        start();
        FanqieArtistCapturePage page(*app, *m);
        page.show();
        QLabel *name = page.findChild<QPushButton *>(u"account:A"_s)->findChild<QLabel *>(u"accountName"_s);
        QCOMPARE(name->textFormat(), Qt::PlainText);
        QVERIFY(name->text().startsWith(u"<img src=file:///etc/hostname>"_s));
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
        button(&page, u"删除当前账号"_s)->click();
        button(page.findChild<QMessageBox *>(u"deleteAccountAlert"_s), u"删除账号"_s)->click();
        QCOMPARE(m->accounts().size(), 1);
        QCOMPARE(m->accounts().first().label, u"番茄账号 1"_s);
    }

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
        QVERIFY(!button(&page, u"删除当前账号"_s)->isEnabled());
    }
};

QTEST_MAIN(TestArtistCapturePage)
#include "tst_artistcapturepage.moc"
