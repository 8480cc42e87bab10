// The release settings sheet over a manager with two seeded accounts: the pickers ask the manager and
// show its answer again, bound fields write at once, and the rows that come and go with the state.
#include "../release/ReleaseFixture.h"
#include "ui/release/FanqieUploadPage.h"
#include "ui/shell/Theme.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

class TestReleaseSettingsPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<ReleaseFixture> fx;
    std::unique_ptr<FanqieUploadManager> m;
    std::unique_ptr<FanqieUploadPage> page;

    template<typename W>
    W *child(const QString &name) const
    {
        W *w = page->findChild<W *>(name);
        if (!w)
            qFatal("no %s", qPrintable(name));
        return w;
    }
    // Chooses an option as the user would (activated, not a programmatic change).
    void choose(QComboBox *combo, int index)
    {
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
    }
    // Types text as a key press carrying it (the test key tables know no Chinese).
    static void type(QWidget *input, const QString &text)
    {
        input->setFocus();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(input, &press);
    }
    bool shown(const QString &name) const { return child<QWidget>(name)->isVisibleTo(page.get()); }

    void start(const FanqieUploadJobList &jobs = {})
    {
        FanqieAccount a = account(u"A"_s, u"主账号"_s);
        a.musicians = QList<FanqieMusician>{{u"7100000000100"_s, u"林晚星"_s, {}, {}}, {u"7100000000200"_s, u"<b>星</b>"_s, {}, {}}};
        a.musicianID = u"7100000000100"_s;
        a.musicianName = u"林晚星"_s;
        fx->storeAccounts({a, account(u"B"_s, u"副账号"_s)}, u"A"_s);
        fx->storeJobs(jobs);
        m = fx->start();
        page = std::make_unique<FanqieUploadPage>(*m);
        page->resize(1100, 700);
        page->show();
    }

private slots:
    void initTestCase() { applyTheme(*qApp); } // the theme brings the application's wheel rule
    void init() { fx = std::make_unique<ReleaseFixture>(); }
    void cleanup()
    {
        page.reset();
        m.reset();
        fx.reset();
    }

    void pickersAskTheManager()
    {
        start();
        QComboBox *musicians = child<QComboBox>(u"musicianPicker"_s);
        QCOMPARE(musicians->itemText(0), u"请选择"_s);
        QCOMPARE(musicians->itemText(2), u"<b>星</b> · 7100000000200"_s);
        QCOMPARE(musicians->currentData().toString(), u"7100000000100"_s);
        QCOMPARE(child<QLabel>(u"musicianIDLine"_s)->text(), u"音乐人 ID：7100000000100"_s);

        QSignalSpy musicianChanges(m.get(), &FanqieUploadManager::selectedMusicianIDChanged);
        choose(musicians, 0); // "请选择"
        QCOMPARE(musicianChanges.size(), 0);
        QCOMPARE(m->artist(), u"林晚星"_s);
        QCOMPARE(musicians->currentData().toString(), u"7100000000100"_s);

        // A name of the user's own hides the ID line; the field writes at once.
        QLineEdit *artist = child<QLineEdit>(u"artist"_s);
        artist->setFocus();
        artist->end(false);
        QTest::keyClicks(artist, u"2"_s);
        QCOMPARE(m->artist(), u"林晚星2"_s);
        QVERIFY(!shown(u"musicianIDLine"_s));
        QCOMPARE(child<QLabel>(u"statusLine"_s)->text(), u"主账号 · 林晚星2"_s);

        // A switch while working snaps back without a change.
        QComboBox *accounts = child<QComboBox>(u"accountPicker"_s);
        QSignalSpy accountChanges(m.get(), &FanqieUploadManager::selectedAccountIDChanged);
        m->setIsWorking(true);
        choose(accounts, 1);
        QCOMPARE(accountChanges.size(), 0);
        QCOMPARE(accounts->currentData().toString(), u"A"_s);
        m->setIsWorking(false);
        choose(accounts, 1);
        QCOMPARE(m->selectedAccountID(), u"B"_s);
        QCOMPARE(child<QLineEdit>(u"accountLabel"_s)->text(), u"副账号"_s);
        QVERIFY(!shown(u"musicianPicker"_s)); // no collected musicians there
        QVERIFY(child<QLineEdit>(u"artist"_s)->isEnabled());
    }

    void rowsFollowTheSettings()
    {
        start();
        // Random naming disables the version-2 suffix, keeping its text.
        m->setRandomNaming(false);
        QLineEdit *second = child<QLineEdit>(u"secondVersionSuffix"_s);
        QVERIFY(second->isEnabled());
        second->selectAll();
        type(second, u"夜版"_s);
        QCOMPARE(m->secondVersionSuffix(), u"夜版"_s);
        choose(child<QComboBox>(u"namingMode"_s), 0);
        QCOMPARE(m->randomNaming(), true);
        QVERIFY(!second->isEnabled());
        QCOMPARE(second->text(), u"夜版"_s);

        // The company field only for "企业"; its text stays stored when hidden.
        QComboBox *identity = child<QComboBox>(u"signingIdentity"_s);
        QVERIFY(!shown(u"signingCompany"_s));
        choose(identity, 2);
        QCOMPARE(m->signingIdentity(), u"company"_s);
        QVERIFY(shown(u"signingCompany"_s));
        type(child<QLineEdit>(u"signingCompany"_s), u"澜禾文化"_s);
        QCOMPARE(m->signingCompany(), u"澜禾文化"_s);
        choose(identity, 0);
        QVERIFY(!shown(u"signingCompany"_s));
        QCOMPARE(m->signingCompany(), u"澜禾文化"_s);

        // Both contract hints; a prepared contract brings its controls, a changed mode drops them.
        QLabel *hint = child<QLabel>(u"contractHint"_s);
        QCOMPARE(hint->text(), u"按当前账号保存发行方式；已有合同请先返回官网签约模式页面，再重新准备。"_s);
        m->setContractAuthorizationMode(u"nonexclusive"_s);
        m->setContractReady(true);
        QCOMPARE(hint->text(), u"本批合同：非独家授权。修改方式后须重新准备合同。"_s);
        QVERIFY(shown(u"batchDetails"_s));
        QVERIFY(shown(u"retryFinishStatus"_s));
        m->setIsWorking(true);
        QVERIFY(!shown(u"retryFinishStatus"_s));
        QVERIFY(shown(u"retryFinishPane"_s));
        QVERIFY(!child<QPushButton>(u"retryFinishPane"_s)->isEnabled());
        m->setIsWorking(false);
        choose(child<QComboBox>(u"authorizationMode"_s), 1);
        QVERIFY(!m->contractReady());
        QCOMPARE(hint->text(), u"按当前账号保存发行方式；已有合同请先返回官网签约模式页面，再重新准备。"_s);
        QVERIFY(!shown(u"batchDetails"_s));

        // The web actions: the works-list read waits for a running one.
        QAction *sync = child<QToolButton>(u"webActions"_s)->menu()->actions().first();
        QCOMPARE(sync->text(), u"核对当前页状态"_s);
        QVERIFY(sync->isEnabled());
        m->setCheckingOfficialStatus(true);
        QVERIFY(!sync->isEnabled());
        m->setCheckingOfficialStatus(false);

        QCOMPARE(child<QLabel>(u"coverText"_s)->text(), u"默认使用生成结果原封面，等比例处理为 1440×1440"_s);
        choose(child<QComboBox>(u"coverSize"_s), 2);
        QCOMPARE(m->releaseCoverSize(), 3000);
    }

    void resumeRow_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("workID");
        QTest::addColumn<bool>("shown");
        QTest::newRow("waiting without an ID") << "A" << "等待授权" << "" << true;
        QTest::newRow("waiting with an ID") << "A" << "等待授权" << "7300000000001" << false;
        QTest::newRow("another state") << "A" << "待上传" << "" << false;
        QTest::newRow("another account") << "B" << "等待授权" << "" << false;
    }

    void resumeRow()
    {
        QFETCH(QString, account);
        QFETCH(QString, state);
        QFETCH(QString, workID);
        QFETCH(bool, shown);
        FanqieUploadJob job = releaseJob(account, u"r"_s, 0, state);
        if (!workID.isEmpty())
            job.officialWorkID = workID;
        start({job});
        QCOMPARE(this->shown(u"resumeRow"_s), shown);
        if (!shown)
            return;
        QPushButton *resume = child<QPushButton>(u"resumeBatch"_s);
        QVERIFY(!resume->isEnabled());
        child<QLineEdit>(u"resumeWorkID"_s)->setFocus();
        QTest::keyClicks(child<QLineEdit>(u"resumeWorkID"_s), u"123"_s);
        QCOMPARE(m->resumeWorkID(), u"123"_s);
        QVERIFY(resume->isEnabled());
        resume->click(); // too short: the manager ignores it
        QVERIFY(!m->isWorking());
    }

    // A wheel run down the sheet scrolls it: a picker, spin box or slider keeps its value and the
    // stored settings, focused (as after a pick) or not, and a wheel never gives focus; a focused
    // one still changes from the keyboard. The sheet has no spin box or slider of its own, so the
    // test puts one among its rows.
    void wheelNeverChangesAControl_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("focused");
        for (const char *kind : {"combo box", "spin box", "slider"}) {
            QTest::newRow(qPrintable(QString::fromLatin1(kind) + u", unfocused"_s)) << QString::fromLatin1(kind) << false;
            QTest::newRow(qPrintable(QString::fromLatin1(kind) + u", focused"_s)) << QString::fromLatin1(kind) << true;
        }
    }
    void wheelNeverChangesAControl()
    {
        QFETCH(QString, kind);
        QFETCH(bool, focused);
        start();
        auto *rows = qobject_cast<QVBoxLayout *>(child<QWidget>(u"settingsPane"_s)->layout());
        QWidget *control = nullptr;
        std::function<int()> value;
        if (kind == u"combo box") {
            auto *combo = child<QComboBox>(u"authorizationMode"_s);
            control = combo;
            value = [combo] { return combo->currentIndex(); };
        } else if (kind == u"spin box") {
            auto *spin = new QSpinBox;
            spin->setRange(0, 100);
            spin->setValue(50);
            rows->insertWidget(rows->indexOf(child<QWidget>(u"authorizationMode"_s)->parentWidget()), spin);
            control = spin;
            value = [spin] { return spin->value(); };
        } else {
            auto *slider = new QSlider(Qt::Horizontal);
            slider->setRange(0, 100);
            slider->setValue(50);
            rows->insertWidget(rows->indexOf(child<QWidget>(u"authorizationMode"_s)->parentWidget()), slider);
            control = slider;
            value = [slider] { return slider->value(); };
        }
        page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        QCOMPARE(control->focusPolicy(), Qt::StrongFocus);
        auto *scroll = child<QScrollArea>(u"settingsScroll"_s);
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        scroll->ensureWidgetVisible(control);
        const int scrolled = scroll->verticalScrollBar()->value();
        QVERIFY(scrolled < scroll->verticalScrollBar()->maximum());
        if (focused) {
            control->setFocus();
            QTRY_VERIFY(control->hasFocus());
        } else {
            child<QPushButton>(u"closeSheet"_s)->setFocus();
            QTRY_VERIFY(child<QPushButton>(u"closeSheet"_s)->hasFocus());
        }
        const int before = value();
        const QString mode = m->authorizationMode();
        const std::optional<QByteArray> stored = fx->storedAccounts();

        const QPointF at = control->rect().center();
        QWheelEvent wheel(at, control->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(control, &wheel);
        QCOMPARE(value(), before);
        QCOMPARE(m->authorizationMode(), mode);
        QCOMPARE(fx->storedAccounts(), stored);
        QVERIFY(scroll->verticalScrollBar()->value() > scrolled);
        QCOMPARE(control->hasFocus(), focused);
        if (focused) {
            QTest::keyClick(control, before > 0 ? Qt::Key_Up : Qt::Key_Down);
            QVERIFY(value() != before);
        }
    }

    // The pane scrolls over a viewport of the sheet's own colour, never a see-through one that
    // leaves stale pixels at the pane's rounded corners.
    void settingsScrollPaintsItsOwnBackground()
    {
        start();
        auto *scroll = child<QScrollArea>(u"settingsScroll"_s);
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        const QImage top = scroll->viewport()->grab().toImage();
        QCOMPARE(top.pixelColor(0, 0).name(QColor::HexArgb), u"#fffaf7fc"_s); // the sheet's colour beside the pane's rounded corner
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        const QImage bottom = scroll->viewport()->grab().toImage();
        QCOMPARE(bottom.pixelColor(0, bottom.height() - 1).name(QColor::HexArgb), u"#fffaf7fc"_s);
        QCOMPARE(bottom.pixelColor(6, bottom.height() / 2).name(QColor::HexArgb), u"#ffffffff"_s); // the pane's own margin
    }

    void theSheet()
    {
        start();
        page.reset();
        QWidget window;
        window.resize(1200, 800);
        window.show();
        bool closed = false;
        QDialog *sheet = FanqieUploadPage::present(&window, *m, [&closed] { closed = true; });
        QCOMPARE(sheet->size(), QSize(1140, 740));
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        m->setMessage(u"<img src=file:///etc/hostname>"_s);
        const QString dir = qEnvironmentVariable("HV_ARTIFACTS");
        if (!dir.isEmpty())
            sheet->grab().save(dir + u"/release-settings.png"_s);
        QCOMPARE(sheet->findChild<QLabel *>(u"statusMessage"_s)->text(), u"<img src=file:///etc/hostname>"_s);
        QCOMPARE(sheet->findChild<QLabel *>(u"statusMessage"_s)->textFormat(), Qt::PlainText);
        QPointer<QDialog> guard(sheet);
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(closed);
        QTRY_VERIFY(!guard);
    }
};

QTEST_MAIN(TestReleaseSettingsPage)
#include "tst_releasesettingspage.moc"
