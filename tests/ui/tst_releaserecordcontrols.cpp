// The record controls of one release job on a seeded jobs store: what each correction writes, what
// the guards refuse, and which files the cover preview may hand to the desktop.
#include "../release/ReleaseFixture.h"
#include "WidgetLookup.h"
#include "ui/release/FanqieReleaseRecordControls.h"
#include "ui/shell/Desktop.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

// The desktop's file manager on the test's own session bus.
class FileManagerStandin : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Folder URIs in the order received; the test compares them with what Desktop sent.
    QStringList shown;
public slots:
    // The slot's name and two arguments form the D-Bus method that ExportAllSlots puts on the bus.
    // The second argument is accepted but ignored.
    void ShowFolders(const QStringList &uris, const QString &) { shown += uris; }
};

// Tests follow one pattern: seed the stores, build the controls for a job, press a button, let the
// queued change run with pressIsOver(), then read the job back from the manager. The controls are
// given a job when built, so a test that wants to see the row after a change builds a second one.
class TestReleaseRecordControls : public QObject
{
    Q_OBJECT
    std::unique_ptr<ReleaseFixture> fx;
    std::unique_ptr<FanqieUploadManager> m;

    // Looks the job up again on each call, so a test reads the current state after a change. The
    // id must be in the store, as the result is dereferenced; the default belongs to account A,
    // record r, index 0.
    const FanqieUploadJob &job(const QString &id = u"A-r-0"_s) { return *m->jobStore().find(id); }
    // A press hands its change to the event loop, to run once the press is over.
    static void pressIsOver() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }
    // Accounts and jobs are stored before start(), so the manager begins with them. Call this
    // before using m or job().
    void seed(FanqieUploadJobList jobs)
    {
        fx->storeAccounts({account(u"A"_s)}, u"A"_s);
        fx->storeJobs(jobs);
        m = fx->start();
    }

private slots:
    void init() { fx = std::make_unique<ReleaseFixture>(); }
    // The opener is static and may hold a lambda that refers to a test's local list, so it is
    // cleared after each test. The manager goes before the fixture that started it.
    void cleanup()
    {
        FanqieReleaseRecordControls::setOpener(nullptr);
        m.reset();
        fx.reset();
    }

    // An empty message marks the accepted row. The refused rows leave the state at "待上传";
    // "letters" has ten characters, so its length alone would not explain the refusal.
    void bindingAWorkID_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("message");
        QTest::newRow("too short") << u"12345"_s << u"待上传"_s << u"请填写番茄官网完整作品 ID"_s;
        QTest::newRow("blanks are refused by the manager") << u"   "_s << u"待上传"_s << u"请填写番茄官网完整作品 ID"_s;
        QTest::newRow("letters") << u"12345678ab"_s << u"待上传"_s << u"请填写番茄官网完整作品 ID"_s;
        QTest::newRow("bound elsewhere in the account") << u"7300000000999"_s << u"待上传"_s << u"该作品 ID 已绑定其他歌曲，请核对"_s;
        QTest::newRow("ten digits") << u" 1234567890 "_s << u"等待授权"_s << QString();
    }
    void bindingAWorkID()
    {
        QFETCH(QString, typed);
        QFETCH(QString, state);
        QFETCH(QString, message);
        // A second job in the same account already holds this ID, which the "bound elsewhere" row
        // then types for the first job.
        FanqieUploadJob other = releaseJob(u"A"_s, u"o"_s, 0, u"已提交"_s);
        other.officialWorkID = u"7300000000999"_s;
        seed({releaseJob(u"A"_s, u"r"_s, 0), other});
        // Clears the message first, so the comparison below sees what the binding writes and
        // nothing earlier.
        m->setMessage(QString());
        FanqieReleaseRecordControls controls(*m, job());
        QLineEdit *field = controls.findChild<QLineEdit *>();
        QCOMPARE(field->placeholderText(), u"官网完整作品 ID"_s);
        QVERIFY(!button(&controls, u"绑定 ID"_s)->isEnabled());
        field->setText(typed);
        // Any text enables the button, even three blanks, so refusing a bad ID is left to the
        // press.
        QVERIFY(button(&controls, u"绑定 ID"_s)->isEnabled());
        button(&controls, u"绑定 ID"_s)->click();
        pressIsOver();
        QCOMPARE(job().state, state);
        QCOMPARE(m->message(), message);
        if (message.isEmpty()) {
            // The typed " 1234567890 " loses its outer blanks before it is stored.
            QCOMPARE(*job().officialWorkID, u"1234567890"_s);
            // Reads the jobs file as well, to prove the ID was saved and not just held in memory.
            // The job under test was seeded first.
            QCOMPARE(*decodeFanqieUploadJobs(readFile(fx->jobsFile())).first().officialWorkID, u"1234567890"_s);
        }
    }

    void officialStatusFromTheMenu()
    {
        FanqieUploadJob j = releaseJob(u"A"_s, u"r"_s, 0, u"等待授权"_s);
        // With a work ID present the controls offer the status menu in place of the ID field.
        j.officialWorkID = u"7300000000001"_s;
        seed({j});
        FanqieReleaseRecordControls controls(*m, job());
        QVERIFY(!controls.findChild<QLineEdit *>());
        QToolButton *menu = controls.findChild<QToolButton *>();
        QCOMPARE(menu->text(), u"录入已核对的官网状态"_s);
        QStringList entries;
        for (QAction *a : menu->menu()->actions())
            entries << a->text();
        QCOMPARE(entries, (QStringList{u"等待授权"_s, u"审核中"_s, u"已上架"_s, u"未通过"_s, u"已下架"_s}));
        // Entry 2, counting from 0, is "已上架".
        menu->menu()->actions().at(2)->trigger();
        pressIsOver();
        QCOMPARE(job().state, u"已上架"_s);
        QCOMPARE(job().detail, u"官网状态：已上架；用户按官网手动核对"_s);
        QCOMPARE(*job().statusSource, u"用户按官网手动核对"_s);
        // Rebuilt with the stored job, the row shows when and by whom it was checked.
        FanqieReleaseRecordControls again(*m, job());
        QVERIFY(again.findChild<QLabel *>(u"statusChecked"_s)->text().startsWith(u"用户按官网手动核对 · "_s));
    }

    // Submitted, in review and listed jobs refuse both marks, as does one already marked released.
    // The last row shows that a working manager blocks them whatever the job's state.
    void marksAndWorkingGuards_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<bool>("working");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("waiting") << u"待上传"_s << QString() << false << true;
        QTest::newRow("submitted") << u"已提交"_s << QString() << false << false;
        QTest::newRow("in review") << u"审核中"_s << QString() << false << false;
        QTest::newRow("listed") << u"已上架"_s << QString() << false << false;
        QTest::newRow("marked released") << u"待核对"_s << u"已发行"_s << false << false;
        QTest::newRow("working") << u"待核对"_s << QString() << true << false;
    }
    void marksAndWorkingGuards()
    {
        QFETCH(QString, state);
        QFETCH(QString, mark);
        QFETCH(bool, working);
        QFETCH(bool, enabled);
        FanqieUploadJob j = releaseJob(u"A"_s, u"r"_s, 0, state);
        if (!mark.isEmpty())
            j.releaseMark = mark;
        seed({j});
        FanqieReleaseRecordControls controls(*m, job());
        // Set after the controls are built, so the buttons must follow the change and not just the
        // value found at construction.
        m->setIsWorking(working);
        QCOMPARE(button(&controls, u"标记已发行"_s)->isEnabled(), enabled);
        QCOMPARE(button(&controls, u"记录发行失败"_s)->isEnabled(), enabled);
        // The re-check button exists in some states only. Where it does, it depends on working
        // alone: for the job marked released it stays enabled while both mark buttons are off.
        if (QPushButton *recheck = button(&controls, u"核对草稿后重新准备"_s))
            QCOMPARE(recheck->isEnabled(), !working);
        if (enabled) {
            button(&controls, u"记录发行失败"_s)->click();
            pressIsOver();
            QCOMPARE(*job().releaseMark, u"发行失败"_s);
            // The mark is kept apart from the state, so recording a failure does not move the job.
            QCOMPARE(job().state, state);
            QCOMPARE(job().detail, u"用户标记发行失败；重试前请核对官网草稿，避免重复提交"_s);
        }
    }

    // Three ways out of the dialog: confirm, confirm after an ID was bound in the meantime, and
    // keep the current state.
    void recheckedDraftGoesBackUnlessAWorkIDArrived_data()
    {
        QTest::addColumn<bool>("bindMeanwhile");
        QTest::addColumn<bool>("keep");
        QTest::newRow("confirmed") << false << false;
        QTest::newRow("work ID bound while open") << true << false;
        QTest::newRow("kept") << false << true;
    }
    void recheckedDraftGoesBackUnlessAWorkIDArrived()
    {
        QFETCH(bool, bindMeanwhile);
        QFETCH(bool, keep);
        seed({releaseJob(u"A"_s, u"r"_s, 0, u"待核对"_s)});
        FanqieReleaseRecordControls controls(*m, job());
        controls.show();
        button(&controls, u"核对草稿后重新准备"_s)->click();
        // The dialog is found right after the click, so opening it does not block; that is what
        // lets the test bind an ID while it is open.
        QMessageBox *dialog = controls.findChild<QMessageBox *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->text(), u"请确认官网没有这首歌的作品记录，且对应未完成草稿已清理。"_s);
        QCOMPARE(dialog->informativeText(), u"若官网已有作品，请绑定作品 ID，避免重复上传。"_s);
        // The binding moves the job to "等待授权". The confirmation that follows must not send it back
        // to "待上传", or a song with a known work could be uploaded again.
        if (bindMeanwhile)
            m->bindOfficialWork(job(), u"7300000000002"_s);
        button(dialog, keep ? u"保留当前状态"_s : u"已核对，重新准备"_s)->click();
        pressIsOver();
        if (bindMeanwhile || keep) {
            QCOMPARE(job().state, bindMeanwhile ? u"等待授权"_s : u"待核对"_s);
        } else {
            QCOMPARE(job().state, u"待上传"_s);
            QCOMPARE(job().detail, u"已由用户核对官网无该作品、清理对应草稿，可重新预检上传"_s);
        }
        // A job with a work ID offers no re-check.
        FanqieReleaseRecordControls bound(*m, job());
        // Only the kept job still offers the button. The confirmed one is back at "待上传", and the
        // bound one has an ID.
        QCOMPARE(button(&bound, u"核对草稿后重新准备"_s) != nullptr, !bindMeanwhile && keep);
    }

    // Only the real PNG may reach the opener. "gone.png" is never created, so that row covers a
    // stored path whose file is missing.
    void coverPreviewOpensOnlyRealImages_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("opened");
        QTest::newRow("link to a JPEG") << u"link.jpg"_s << false;
        QTest::newRow("desktop entry") << u"cover.desktop"_s << false;
        QTest::newRow("shell script") << u"cover.sh"_s << false;
        QTest::newRow("missing") << u"gone.png"_s << false;
        QTest::newRow("text named .png") << u"fake.png"_s << false;
        QTest::newRow("PNG") << u"cover.png"_s << true;
    }
    void coverPreviewOpensOnlyRealImages()
    {
        QFETCH(QString, name);
        QFETCH(bool, opened);
        const QString dir = fx->home.path() + u"/covers"_s;
        QDir().mkpath(dir);
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(dir + u"/real.jpg"_s, "JPEG"));
        QVERIFY(image.save(dir + u"/cover.png"_s, "PNG"));
        // The target is a valid JPEG, so a refusal here is due to the link and not to the image.
        QFile::link(dir + u"/real.jpg"_s, dir + u"/link.jpg"_s);
        writeFile(dir + u"/cover.desktop"_s, "[Desktop Entry]\nExec=sh\n");
        writeFile(dir + u"/cover.sh"_s, "#!/bin/sh\n");
        // The suffix fits but the content does not, so a check by name alone would fail this row.
        writeFile(dir + u"/fake.png"_s, "not an image");
        FanqieUploadJob j = releaseJob(u"A"_s, u"r"_s, 0);
        j.preparedCoverPath = dir + u'/' + name;
        seed({j});
        QList<QUrl> received;
        // Collects the URLs in place of the desktop, so no viewer is started.
        FanqieReleaseRecordControls::setOpener([&](const QUrl &url) { received << url; });
        FanqieReleaseRecordControls controls(*m, job());
        // Looking at the cover changes nothing in the job, so the button stays enabled while the
        // manager works. It is enabled for refused files too; they are turned down on the press.
        m->setIsWorking(true);
        QVERIFY(button(&controls, u"预览发行封面"_s)->isEnabled());
        button(&controls, u"预览发行封面"_s)->click();
        QCOMPARE(received.size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(received.first(), QUrl::fromLocalFile(dir + u"/cover.png"_s));
    }

    void packageOfALibrarySongFromTheControls()
    {
        const QString folder = fx->home.path() + u"/成品/晴天"_s;
        writeFile(folder + u"/晴天.mp3"_s, "audio");
        QImage cover(600, 600, QImage::Format_RGB32);
        cover.fill(Qt::darkGreen);
        QVERIFY(cover.save(folder + u"/我的封面.png"_s));
        FanqieUploadJob j = releaseJob(u"A"_s, u"library-/home/u/成品/晴天"_s, 0, u"已提交"_s);
        // The id joins account, record and index. A library record id holds a path, so the job id
        // contains slashes, which matters for the folder name below.
        QCOMPARE(j.id, u"A-library-/home/u/成品/晴天-0"_s);
        j.id = u"A-library-/home/u/成品/晴天-1"_s;
        j.audioPath = folder + u"/晴天.mp3"_s;
        j.originalCoverPath = folder + u"/我的封面.png"_s;
        seed({j});
        // Uses the local job: the default id of job() is not in this store.
        FanqieReleaseRecordControls controls(*m, j);
        button(&controls, u"准备 Chrome 发行资料包"_s)->click();
        pressIsOver();
        QCOMPARE(m->message(), u"发行资料包已准备，可在 Chrome 使用；上传后请绑定官网作品 ID"_s);
        const QString packages = fx->folder() + u"/发行资料包"_s;
        // Hidden entries are listed too, so a temporary folder left behind would break the
        // comparison.
        const QStringList made = QDir(packages).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // Slashes in the job id become underscores, so "A-library-/home/u/成品/晴天-1" gives one
        // folder and not a nested path.
        QCOMPARE(made, QStringList{u"A-library-_home_u_成品_晴天-1"_s});
        QCOMPARE(fx->openedFolders, QStringList{packages + u'/' + made.first()});
        const QByteArray data = readFile(packages + u'/' + made.first() + u"/发行资料.txt"_s);
        QCOMPARE(data.count('\n'), 13);
        QVERIFY(data.endsWith('\n'));
        // The audio is copied under a fixed name with its own suffix: "晴天.mp3" becomes "音频.mp3".
        QVERIFY(QFileInfo::exists(packages + u'/' + made.first() + u"/音频.mp3"_s));
        // Not uploadable: no cover choice for this one.
        QVERIFY(!button(&controls, u"选择本首封面"_s));
    }

    // The package folder goes to the file manager over D-Bus, whose answer is seen: without one on
    // the bus the call reports it (and the folder still goes to the desktop's opener).
    void packageFolderGoesToTheFileManager()
    {
        // The blank and the "#" are there to test the encoding: left as it is, "#" would start a
        // URL fragment and cut the path short.
        const QString folder = fx->home.path() + u"/发行资料包/A #1"_s;
        QDir().mkpath(folder);
        QList<QUrl> opened;
        Desktop::setOpener([&opened](const QUrl &url) { opened << url; });
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.isConnected());
        FileManagerStandin service;
        // The object is registered before the service name, so a caller that finds the name also
        // finds the object.
        QVERIFY(bus.registerObject(u"/org/freedesktop/FileManager1"_s, &service, QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(u"org.freedesktop.FileManager1"_s));
        // Empty means no answer yet, which keeps a late answer apart from a negative one.
        std::optional<bool> shown;
        Desktop::showFolder(folder, [&shown](bool ok) { shown = ok; });
        QTRY_VERIFY(shown.has_value());
        QVERIFY(*shown);
        QCOMPARE(service.shown, QStringList{QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)});
        QVERIFY(service.shown.first().endsWith(u"/A%20%231"_s));
        // A successful call must not open the folder a second time through the opener.
        QVERIFY(opened.isEmpty());

        bus.unregisterService(u"org.freedesktop.FileManager1"_s);
        bus.unregisterObject(u"/org/freedesktop/FileManager1"_s);
        // Emptied again, so the wait below cannot pass on the first answer.
        shown.reset();
        Desktop::showFolder(folder, [&shown](bool ok) { shown = ok; });
        QTRY_VERIFY(shown.has_value());
        QVERIFY(!*shown);
        // The failed call is reported as false and the same folder reaches the opener once.
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
        // The opener refers to the local list, so it is taken out before the list goes away.
        Desktop::setOpener({});
    }
};

QTEST_MAIN(TestReleaseRecordControls)
#include "tst_releaserecordcontrols.moc"
