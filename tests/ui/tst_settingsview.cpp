/*
 * Drives SettingsView on top of a ModelFixture model that starts signed out, and checks the
 * widgets' texts against what the model, the stored settings and the disk hold. A test first
 * brings the model into the wanted state, then builds the view, mostly through open(), and acts on
 * widgets found by object name. The cleanup tests write real files under the fixture's home and
 * age their records against the app's clock, so counts and sizes in the summary line can be worked
 * out by hand. The view is built on the model by reference and therefore has to go before the
 * model does, at each teardown and at each simulated restart.
 */
#include "ModelFixture.h"
#include "PageShot.h"
#include "TestSupport.h"
#include "WidgetLookup.h"
#include "app/AppModel.h"
#include "base/Clock.h"
#include "app/SessionStore.h"
#include "ui/shell/SettingsView.h"
#include "ui/shell/Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {

// Only the length matters: the cleanup summary adds up file sizes and the content is filler.
void touch(const QString &path, qint64 size) { writeFile(path, QByteArray(size, 'x')); }

} // namespace

// One object runs all the tests, so state would leak from one to the next if init() and cleanup()
// did not replace the fixture and the view around each data row.
class TestSettingsView : public QObject
{
    Q_OBJECT
    std::unique_ptr<ModelFixture> fx;
    // Declared after fx: members are destroyed in reverse order, so the view goes before the model
    // it was built on.
    std::unique_ptr<SettingsView> view;
    // Counts calls of the hook that open() installs; it says nothing about a view that a test
    // built by itself.
    int templateRefreshes = 0;

    // Replaces the view's template refresh with a counter. A test that wants the real request to
    // go out has to build the view without this helper.
    void open()
    {
        view = std::make_unique<SettingsView>(*fx->model);
        templateRefreshes = 0;
        // Has to be in place before show(), because showing the window already calls it: the count
        // is 1 as soon as open() returns.
        view->refreshLyricTemplates = [this] { ++templateRefreshes; };
        view->show();
    }
    // False when the start-up restore does not finish: callers fail with QVERIFY.
    [[nodiscard]] bool restartModel()
    {
        // The order matters. The view goes first because it refers to the old model, and the old
        // model goes before the new one is made; assigning alone would construct the second while
        // the first was still alive and working on the same stored settings.
        view.reset();
        fx->model.reset();
        fx->model = std::make_unique<AppModel>();
        // Runs the event loop for up to 10 seconds, as the session check finishes in the
        // background.
        return QTest::qWaitFor([&] { return !fx->model->checkingSession(); }, 10000);
    }
    // Without a type argument this looks for a QPushButton, so buttons need only their name; other
    // widgets have to state their class.
    template<typename T = QPushButton>
    T *find(const char *name) const
    {
        return namedChild<T>(view.get(), QString::fromLatin1(name));
    }
    void click(const char *name) { QTest::mouseClick(find(name), Qt::LeftButton); }
    void typeDays(const QString &days)
    {
        // Selecting the old text makes the typed keys replace it; otherwise typing 0 after the
        // default 7 would give 70. An empty string sends no keys and leaves the old text in place.
        QLineEdit *field = find<QLineEdit>("cleanupDays");
        field->selectAll();
        QTest::keyClicks(field, days);
    }
    // A hidden label reads as empty, so one check covers both "no text" and "not shown". A label
    // also counts as hidden while its window is, so this is only of use with the view on screen.
    QString summary() const
    {
        QLabel *l = find<QLabel>("cleanupSummary");
        return l->isVisible() ? l->text() : QString();
    }
    QString message() const
    {
        QLabel *l = find<QLabel>("cleanupMessage");
        return l->isVisible() ? l->text() : QString();
    }
    // Reads through a fresh Settings instead of asking the view, which lets a test tell an age
    // that was stored from one that is only typed.
    std::optional<qint64> storedDays() const { return Settings().integer(SettingsView::retentionKey); }

    // A finished song of `age` days with one version: audio, lyrics and cover (3 files, 1 200 + 2 × 100 bytes).
    GenerationRecord song(const QString &id, int ageDays, const QString &status = QStringLiteral("生成成功"))
    {
        // The id is part of the path, so songs with different ids never share a folder or a file.
        const QString folder = fx->home.path() + QStringLiteral("/Music/") + id + QStringLiteral("/版本1");
        touch(folder + QStringLiteral("/") + id + QStringLiteral("_1.mp3"), 1200);
        touch(folder + QStringLiteral("/歌词.txt"), 100);
        touch(folder + QStringLiteral("/封面.jpg"), 100);
        GenerationRecord r;
        r.id = id;
        r.title = id;
        r.status = status;
        // The extra minute puts a song just past its day: one of 30 days is already old enough for
        // a limit of 30, with no dependence on how long the test takes.
        r.finishedAt = hv::clock().now().addDays(-ageDays).addSecs(-60); // a minute past the day
        r.startedAt = r.finishedAt->addSecs(-300);
        // Only the mp3 is listed by path. The summaries count 3 files a song, so they also take in
        // the lyrics and the cover that lie in the same folder.
        r.audioFiles = {folder + QStringLiteral("/") + id + QStringLiteral("_1.mp3")};
        r.outputFolder = folder;
        return r;
    }
    // Three songs old enough for a week's cleanup, one too recent and one still generating.
    void fixture()
    {
        // The ages are spread around the limits in use. At 7 days the 30, 10 and 8 day songs
        // qualify and 2 are skipped; at 0 days "recent" joins them, 4 and 1; at 30 days only
        // "old-1" is left, 1 and 4. "busy" is the oldest and is still skipped each time, for its
        // status. "old-1" stays first because tests take the first record as one that gets
        // cleaned.
        fx->model->setGenerationRecords({song(QStringLiteral("old-1"), 30), song(QStringLiteral("old-2"), 10),
                                     song(QStringLiteral("old-3"), 8), song(QStringLiteral("recent"), 2),
                                     song(QStringLiteral("busy"), 40, QStringLiteral("生成中"))});
    }

private slots:
    void initTestCase()
    {
        applyTheme(*qApp);
    }
    // Called by QtTest before each test and each data row. The model starts signed out; tests that
    // need an account set the key and the flag themselves.
    void init()
    {
        fx = std::make_unique<ModelFixture>();
        fx->makeModel(ModelFixture::SignIn::no);
    }
    // Runs after a failed row as well, so a test that returns early through QVERIFY still hands a
    // clean start to the next.
    void cleanup()
    {
        view.reset();
        fx.reset();
    }

    void showsTheModelAndTheFixedTexts()
    {
        // All of this is set before the view exists, so the checks below prove that a new view
        // takes its first state from the model and not only from later change signals.
        fx->model->setLoginEmail(QStringLiteral("demo@halvora.test"));
        fx->model->setMv(QStringLiteral("chirp-goose"));
        fx->model->setVocalGender(QStringLiteral("female"));
        fx->model->setSubmitInterval(5);
        // The second name contains HTML tags on purpose: the list has to show them as typed
        // characters.
        fx->model->setLyricTemplates({{QStringLiteral("system"), QStringLiteral("系统推荐")},
                                  {QStringLiteral("tpl-<b>"), QStringLiteral("<b>粗体</b>模板")}});
        fx->model->setLyricTemplateID(QStringLiteral("tpl-<b>"));
        open();
        QCOMPARE(view->size(), QSize(680, 820));
        QCOMPARE(find<QLabel>("accountLine")->text(), QStringLiteral("当前账号：demo@halvora.test"));
        QCOMPARE(find<QLabel>("balanceLine")->text(), QStringLiteral("尚未验证"));
        QCOMPARE(find<QComboBox>("modelVersion")->currentText(), QStringLiteral("V6 · Mini（chirp-goose）"));
        QCOMPARE(find<QComboBox>("modelVersion")->count(), 3);
        QCOMPARE(find<QComboBox>("vocalGender")->currentText(), QStringLiteral("女声"));
        QCOMPARE(find<QComboBox>("lyricTemplate")->currentText(), QStringLiteral("<b>粗体</b>模板"));
        QCOMPARE(find<QLabel>("intervalLabel")->text(), QStringLiteral("提交间隔 5 秒（0 为最快）"));
        QCOMPARE(find<QLineEdit>("negativeTags")->placeholderText(), QStringLiteral("排除提示词（negative_tags，可留空）"));
        // No age has been stored at this point, so the field shows the default.
        QCOMPARE(find<QLineEdit>("cleanupDays")->text(), QStringLiteral("7"));
        QVERIFY(find<QCheckBox>("removeRecords")->isChecked());
        QVERIFY(summary().isEmpty());
        QVERIFY(message().isEmpty());
        // Goes through hidden labels too. QLabel's default format is AutoText, which would render
        // tags found in a text, so a label added to the view without PlainText fails here.
        for (QLabel *label : view->findChildren<QLabel *>())
            QCOMPARE(label->textFormat(), Qt::PlainText);

        // Signed-in or not, each showing asks for the template catalogue once; the button does too.
        QCOMPARE(templateRefreshes, 1);
        click("refreshTemplates");
        QCOMPARE(templateRefreshes, 2);
        view->hide();
        view->show();
        QCOMPARE(templateRefreshes, 3);

        // Another account's line follows the model.
        fx->model->setLoginEmail(QString());
        // Compared without waiting: the line has to be updated within the setter's own call.
        QCOMPARE(find<QLabel>("accountLine")->text(), QStringLiteral("当前账号："));
    }

    void showingTheWindowSyncsTheTemplatesWhenSignedIn()
    {
        MakerStandin &maker = fx->maker;
        // Two entries, in this order: the checks below expect a count of 2 and the second name at
        // index 1.
        maker.workflow.lyricTemplates = QJsonArray{
            QJsonObject{{QStringLiteral("id"), QStringLiteral("system")}, {QStringLiteral("name"), QStringLiteral("系统推荐")}},
            QJsonObject{{QStringLiteral("id"), QStringLiteral("ballad")}, {QStringLiteral("name"), QStringLiteral("抒情慢歌")}}};
        const QString key = QStringLiteral("GET /v1/workflow/lyric-templates");

        // Signed out: opening the window and the button ask nothing of the service.
        view = std::make_unique<SettingsView>(*fx->model);
        view->show();
        click("refreshTemplates");
        // Gives a request time to arrive. Right after the click an empty log would prove nothing.
        QVERIFY(settle());
        QVERIFY(maker.requests().isEmpty());

        // Key and flag are both set before the window is shown again, since the showing is what
        // starts the sync.
        fx->model->setApiKey(maker.issueToken());
        fx->model->setIsAuthenticated(true);
        view->hide();
        view->show();
        QTRY_COMPARE(find<QLabel>("templateMessage")->text(), QStringLiteral("已同步后台最新模板。"));
        QCOMPARE(find<QComboBox>("lyricTemplate")->count(), 2);
        QCOMPARE(find<QComboBox>("lyricTemplate")->itemText(1), QStringLiteral("抒情慢歌"));
        QCOMPARE(maker.received(key).size(), 1);
        click("refreshTemplates"); // forced: no minute's wait
        // The second request comes moments after the first, so it also proves that the button is
        // not held back by the recent sync.
        QTRY_COMPARE(maker.received(key).size(), 2);
        view.reset();
    }

    // Three rounds with a restart after each: changes that are not saved, changes saved with the
    // Return key, and a change saved with the button.
    void settingsSurviveARestartOnlyWhenSaved()
    {
        open();
        find<QComboBox>("modelVersion")->setCurrentIndex(1);
        // Qt emits activated only for a user's choice, not for setCurrentIndex(), so it is sent by
        // hand. Its index picks the model here: 0 is chirp-hawk, 1 chirp-hawk-wild and 2
        // chirp-goose.
        emit find<QComboBox>("modelVersion")->activated(1);
        QCOMPARE(fx->model->mv(), QStringLiteral("chirp-hawk-wild"));
        emit find<QComboBox>("vocalGender")->activated(2);
        QCOMPARE(fx->model->vocalGender(), QStringLiteral("female"));
        // The line break is part of the check: the prompt has to reach the model with both lines.
        find<QPlainTextEdit>("arrangementPrompt")->setPlainText(QStringLiteral("温柔钢琴，慢板\n女声"));
        QCOMPARE(fx->model->style(), QStringLiteral("温柔钢琴，慢板\n女声"));
        QTest::keyClicks(find<QLineEdit>("negativeTags"), QStringLiteral("rap, metal"));
        QCOMPARE(fx->model->negativeTags(), QStringLiteral("rap, metal"));
        for (int i = 0; i < 3; ++i)
            click("intervalUp");
        // From the default of 0, three steps up and one down give 2.
        click("intervalDown");
        QCOMPARE(fx->model->submitInterval(), 2);
        QCOMPARE(find<QLabel>("intervalLabel")->text(), QStringLiteral("提交间隔 2 秒（0 为最快）"));
        emit find<QComboBox>("lyricTemplate")->activated(1);
        QCOMPARE(fx->model->lyricTemplateID(), QStringLiteral("mass-market"));

        // Without saving, the template choice survives but the generation settings do not.
        QVERIFY(restartModel());
        // The template is kept at the moment it is chosen, while the values below are back at
        // their defaults because nothing saved them.
        QCOMPARE(fx->model->lyricTemplateID(), QStringLiteral("mass-market"));
        QCOMPARE(fx->model->mv(), QStringLiteral("chirp-hawk"));
        QCOMPARE(fx->model->submitInterval(), 0);

        // restartModel() dropped the view along with the old model, so a new one is needed before
        // any widget is looked up.
        open();
        emit find<QComboBox>("modelVersion")->activated(2);
        emit find<QComboBox>("vocalGender")->activated(1);
        find<QPlainTextEdit>("arrangementPrompt")->setPlainText(QStringLiteral("民谣吉他"));
        QTest::keyClicks(find<QLineEdit>("negativeTags"), QStringLiteral("edm"));
        click("intervalUp");
        // Sent to the window and not to a field: in the multi-line prompt editor Return would only
        // add a line.
        QTest::keyClick(view.get(), Qt::Key_Return); // "保存设置" is the default button
        QVERIFY(restartModel());
        QCOMPARE(fx->model->mv(), QStringLiteral("chirp-goose"));
        QCOMPARE(fx->model->vocalGender(), QStringLiteral("male"));
        QCOMPARE(fx->model->style(), QStringLiteral("民谣吉他"));
        QCOMPARE(fx->model->negativeTags(), QStringLiteral("edm"));
        QCOMPARE(fx->model->submitInterval(), 1);

        open();
        // Goes back to the first entry, which is also the default. Saving it has to overwrite the
        // stored chirp-goose, or the restart would bring that back.
        emit find<QComboBox>("modelVersion")->activated(0);
        click("saveSettings");
        QVERIFY(restartModel());
        QCOMPARE(fx->model->mv(), QStringLiteral("chirp-hawk"));
    }

    void intervalStaysWithinItsRange()
    {
        // 60 and 0 are the ends of the range, and at each end the button leading out of it is
        // disabled. The second value is set with the window open, so the buttons have to follow
        // the model.
        fx->model->setSubmitInterval(60);
        open();
        QVERIFY(!find("intervalUp")->isEnabled());
        fx->model->setSubmitInterval(0);
        QVERIFY(!find("intervalDown")->isEnabled());
        QVERIFY(find("intervalUp")->isEnabled());
    }

    // 刷新积分 reads the balance of a signed-in account and shows it; signed out, it asks nothing.
    void refreshBalanceButton_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("balanceRequests");
        QTest::addColumn<QString>("line");
        QTest::newRow("signed out") << false << 0 << "尚未验证";
        QTest::newRow("signed in") << true << 1 << "可用积分：345";
    }
    void refreshBalanceButton()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, balanceRequests);
        QFETCH(QString, line);
        // Set before any request can be made, so the signed-in row has one known balance to show.
        fx->maker.balance = 345;
        if (signedIn) {
            fx->model->setApiKey(fx->maker.issueToken());
            fx->model->setIsAuthenticated(true);
        }
        open();
        QVERIFY(settle());
        // Showing the window signed in can cause requests of its own. They are settled and dropped
        // here, so the count below belongs to the click alone.
        fx->maker.clearLog();
        click("refreshBalance");
        QVERIFY(settle());
        QCOMPARE(fx->maker.received(QStringLiteral("GET /v1/balance")).size(), balanceRequests);
        QCOMPARE(find<QLabel>("balanceLine")->text(), line);
        // Reading the balance must not change the sign-in state, in either row.
        QCOMPARE(fx->model->isAuthenticated(), signedIn);
    }

    void signOutFromTheSettings()
    {
        fx->model->setApiKey(QStringLiteral("hvs_token"));
        fx->model->setIsAuthenticated(true);
        open();
        click("signOut");
        QVERIFY(!fx->model->isAuthenticated());
        // After a sign-out the line reads differently from the "尚未验证" of a model that has not been
        // verified yet.
        QCOMPARE(find<QLabel>("balanceLine")->text(), QStringLiteral("尚未登录"));
        QVERIFY(view->isVisible());
    }

    // Both ends of the range from 0 to 36500 are accepted, and the nearest values outside it are
    // refused.
    void retentionAgeIsCheckedBeforeItIsStored_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("upper bound") << "36500" << true;
        QTest::newRow("zero") << "0" << true;
        QTest::newRow("one day more") << "36501" << false;
        QTest::newRow("negative") << "-1" << false;
    }
    void retentionAgeIsCheckedBeforeItIsStored()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        fixture();
        open();
        // Stores 7 and shows a summary first, so that a refused age has something to leave alone
        // and something to clear.
        click("previewCleanup");
        QCOMPARE(storedDays(), 7);
        QVERIFY(!summary().isEmpty());

        typeDays(typed);
        QCOMPARE(storedDays(), 7); // typing neither stores nor previews
        QCOMPARE(summary(), QStringLiteral("可清理 3 条记录 / 9 个文件 · 4 KB；保护或跳过 2 条"));
        click("previewCleanup");
        if (accepted) {
            QCOMPARE(storedDays(), typed.toLongLong());
            QVERIFY(!summary().isEmpty());
            QVERIFY(message().isEmpty());
        } else {
            QCOMPARE(storedDays(), 7);
            QVERIFY(summary().isEmpty());
            QCOMPARE(message(), QStringLiteral("请输入0至36500的整数天数"));
            // The plan is dropped along with its summary line: a preview made for 7 days must not
            // stay in force beside a field that says something else.
            QVERIFY(!view->cleanupPreview());
        }
    }

    void previewShowsTheSummaryLine()
    {
        fixture();
        open();
        click("previewCleanup");
        // 3 songs of 3 files each (1 400 bytes a song); "recent" is too young and "busy" still runs.
        QCOMPARE(summary(), QStringLiteral("可清理 3 条记录 / 9 个文件 · 4 KB；保护或跳过 2 条"));

        // A quick button does three things in one click: it fills the field, stores the age and
        // computes the preview.
        click("quickAll");
        QCOMPARE(view->cleanupDays(), 0);
        QCOMPARE(find<QLineEdit>("cleanupDays")->text(), QStringLiteral("0"));
        QCOMPARE(storedDays(), 0);
        // Now 4 songs of 1 400 bytes, 5 600 in all, which rounds to 6 KB. Only the running one is
        // skipped.
        QCOMPARE(summary(), QStringLiteral("可清理 4 条记录 / 12 个文件 · 6 KB；保护或跳过 1 条"));

        click("quick30");
        QCOMPARE(storedDays(), 30);
        // One song of 1 400 bytes rounds to 1 KB. "busy" is older than 30 days but is skipped
        // while it runs.
        QCOMPARE(summary(), QStringLiteral("可清理 1 条记录 / 3 个文件 · 1 KB；保护或跳过 4 条"));
        click("quick3");
        QCOMPARE(storedDays(), 3);
        click("quick7");
        QCOMPARE(storedDays(), 7);
    }

    // The summary answers the button from the foot of a form taller than the window: it is scrolled
    // into view whole, however far the user had scrolled.
    void theSummaryIsScrolledIntoView_data()
    {
        QTest::addColumn<bool>("fromTheTop");
        QTest::newRow("form at the top") << true;
        QTest::newRow("form scrolled part way") << false;
    }
    void theSummaryIsScrolledIntoView()
    {
        QFETCH(bool, fromTheTop);
        fixture();
        open();
        QScrollArea *scroll = view->findChild<QScrollArea *>();
        // The scroll range stays 0 until the form has been laid out, and setting a position before
        // that would have no effect.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        scroll->verticalScrollBar()->setValue(fromTheTop ? 0 : scroll->verticalScrollBar()->maximum() / 2);
        click("previewCleanup");
        QLabel *label = find<QLabel>("cleanupSummary");
        QVERIFY(label->isVisible());
        // isVisible() stays true for a label that is scrolled out of sight, so the label's
        // rectangle is mapped into the viewport and has to lie wholly inside it.
        const auto inView = [&] {
            const QRect shown(label->mapTo(scroll->viewport(), QPoint(0, 0)), label->size());
            return scroll->viewport()->rect().contains(shown);
        };
        // Polled, because the scrolling may happen only after the form has made room for the new
        // line.
        QTRY_VERIFY(inView());
        saveShot(view.get(), QStringLiteral("settings-summary-%1.png").arg(fromTheTop ? "top" : "middle"));
    }

    // Units step by 1000, not 1024. Bytes and KB are whole numbers with halves going up, MB has at
    // most one decimal and GB two in the row given; a zero decimal is dropped, so 25 000 000 reads
    // "25 MB".
    void fileSizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << qint64(0) << "0 字节";
        QTest::newRow("bytes") << qint64(999) << "999 字节";
        QTest::newRow("one KB") << qint64(1000) << "1 KB";
        QTest::newRow("KB rounds") << qint64(4500) << "5 KB";
        // Rounding to whole KB would give 1000 KB here; the text has to move on to the next unit.
        QTest::newRow("just under a MB") << qint64(999999) << "1 MB";
        QTest::newRow("MB with a tenth") << qint64(24600000) << "24.6 MB";
        QTest::newRow("whole MB") << qint64(25000000) << "25 MB";
        QTest::newRow("GB") << qint64(1234567890) << "1.23 GB";
    }
    void fileSizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(SettingsView::fileSizeText(bytes), text);
    }

    void summaryOfThePartsExample()
    {
        // Filled by hand, with no view and no files. The line takes its counts from the lengths of
        // the lists, so empty records and equal file names will do.
        CacheCleanupPlan plan;
        plan.records = GenerationRecordList(3);
        plan.files = QStringList(9, QStringLiteral("f"));
        plan.bytes = 24600000;
        plan.skipped = 2;
        QCOMPARE(SettingsView::previewSummary(plan), QStringLiteral("可清理 3 条记录 / 9 个文件 · 24.6 MB；保护或跳过 2 条"));
    }

    void nothingToCleanShowsZeroAndNoConfirmation()
    {
        fx->model->setGenerationRecords({song(QStringLiteral("recent"), 1)});
        open();
        // Pressed with no preview before it, so the button has to work out the summary itself. The
        // only song is 1 day old against a limit of 7, and with nothing to clean no question is
        // asked.
        click("performCleanup");
        QCOMPARE(summary(), QStringLiteral("可清理 0 条记录 / 0 个文件 · 0 字节；保护或跳过 1 条"));
        QVERIFY(!view->cleanupConfirmation());
    }

    void whileBusyCleanupIsRefused()
    {
        fixture();
        open();
        click("previewCleanup");
        QVERIFY(!summary().isEmpty());
        // Set straight on the model, so no real cleanup runs and the busy state lasts until the
        // test ends it.
        fx->model->setCleanupBusy(true);
        QVERIFY(!find("performCleanup")->isEnabled());
        click("previewCleanup");
        QCOMPARE(message(), QStringLiteral("正在清理，请等待完成"));
        // The summary from before the busy state has to go as well, not only be left without an
        // update.
        QVERIFY(summary().isEmpty());
        fx->model->setCleanupBusy(false);
        QVERIFY(find("performCleanup")->isEnabled());
    }

    void confirmedCleanup_data()
    {
        QTest::addColumn<bool>("removeRecords");
        QTest::addColumn<QString>("result");
        QTest::newRow("records removed") << true << "已清理 3 条本地素材及记录，0 条清理失败，已保留记录。去重历史已保留。";
        QTest::newRow("records kept") << false << "已清理 3 条本地素材，保留生成记录，0 条清理失败，已保留记录。去重历史已保留。";
    }
    void confirmedCleanup()
    {
        QFETCH(bool, removeRecords);
        QFETCH(QString, result);
        fixture();
        // Taken before the cleanup, since the record that names the file may be gone afterwards.
        const QString oldAudio = fx->model->generationRecords().first().audioFiles.first();
        open();
        // The click goes near the left edge, onto the tick box: by default it would land in the
        // middle of the widget, which can lie beyond a short label in a wide row.
        if (!removeRecords)
            QTest::mouseClick(find<QCheckBox>("removeRecords"), Qt::LeftButton, {}, QPoint(8, 8));
        click("performCleanup");
        // The click returns with the question still open, so the box can be read and answered from
        // here.
        QMessageBox *box = view->cleanupConfirmation();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("确认清除本机素材？"));
        QCOMPARE(box->informativeText(),
                 QStringLiteral("歌曲、歌词与封面文件将从本机删除，无法通过软件恢复。网站记录和选题去重历史保留。"));
        QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("confirm")), Qt::LeftButton);
        // Waits until the view has let go of the box; the file, the message and the counts are
        // then checked without further waiting.
        QTRY_VERIFY(!view->cleanupConfirmation());

        QVERIFY(!QFile::exists(oldAudio));
        QCOMPARE(message(), result);
        // The summary is computed again at once and the result line stays below it.
        if (removeRecords) {
            // Of the 5 records the three old ones are gone; "recent" and "busy" remain and are the
            // 2 skipped ones in the new summary.
            QCOMPARE(fx->model->generationRecords().size(), 2);
            QCOMPARE(summary(), QStringLiteral("可清理 0 条记录 / 0 个文件 · 0 字节；保护或跳过 2 条"));
        } else {
            // All 5 records stay, and the first is marked as cleared because its files are gone.
            QCOMPARE(fx->model->generationRecords().size(), 5);
            QVERIFY(fx->model->generationRecords().first().assetsCleared());
            QVERIFY(summary().startsWith(QStringLiteral("可清理 ")));
        }
    }

    void cancelledConfirmationKeepsEverything()
    {
        fixture();
        const QString oldAudio = fx->model->generationRecords().first().audioFiles.first();
        open();
        click("performCleanup");
        QMessageBox *box = view->cleanupConfirmation();
        QVERIFY(box);
        QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("cancel")), Qt::LeftButton);
        QTRY_VERIFY(!view->cleanupConfirmation());
        // File, records and message are checked together: cancelling must leave no trace, not even
        // a result line.
        QVERIFY(QFile::exists(oldAudio));
        QCOMPARE(fx->model->generationRecords().size(), 5);
        QVERIFY(message().isEmpty());
    }

    void storedRetentionAge_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<qint64>("days");
        QTest::newRow("a number") << QVariant(30) << qint64(30);
        QTest::newRow("a word") << QVariant(QStringLiteral("一周")) << qint64(7);
        // Not rounded to 2 or 3: what is not a whole number counts as unreadable and gives the
        // default.
        QTest::newRow("a fraction") << QVariant(QStringLiteral("2.5")) << qint64(7);
        QTest::newRow("absent") << QVariant() << qint64(7);
    }
    void storedRetentionAge()
    {
        QFETCH(QVariant, stored);
        QFETCH(qint64, days);
        // The invalid QVariant stands for a key that was never written, so that row writes
        // nothing. The write has to come before open(), as a new view is expected to show the
        // stored age.
        if (stored.isValid())
            fx->model->settings().setValue(SettingsView::retentionKey, stored);
        open();
        QCOMPARE(view->cleanupDays(), days);
        QCOMPARE(find<QLineEdit>("cleanupDays")->text(), QString::number(days));
    }

    void screenshot()
    {
        fx->model->setLoginEmail(QStringLiteral("demo@halvora.test"));
        fx->model->setBalanceText(QStringLiteral("可用积分：120"));
        fx->model->setLyricTemplateMessage(QStringLiteral("已同步后台最新模板。"));
        fx->model->setStyle(QStringLiteral("伤感情歌，钢琴与弦乐铺底，副歌层层推进，女声温柔而有力量"));
        fx->model->setSubmitInterval(5);
        fixture();
        open();
        click("previewCleanup");
        // Text for the picture only: no cleanup ran, so the summary still counts all three old
        // songs.
        fx->model->setCleanupMessage(QStringLiteral("已清理 2 条本地素材及记录，0 条清理失败，已保留记录。去重历史已保留。"));
        // The picture shows these lines, whether or not it is saved.
        QCOMPARE(find<QLabel>("balanceLine")->text(), QStringLiteral("可用积分：120"));
        QCOMPARE(find<QLabel>("templateMessage")->text(), QStringLiteral("已同步后台最新模板。"));
        QCOMPARE(summary(), QStringLiteral("可清理 3 条记录 / 9 个文件 · 4 KB；保护或跳过 2 条"));
        QCOMPARE(message(), QStringLiteral("已清理 2 条本地素材及记录，0 条清理失败，已保留记录。去重历史已保留。"));
        saveShot(view.get(), QStringLiteral("settings.png"));
        QScrollArea *scroll = view->findChild<QScrollArea *>();
        QVERIFY(scroll);
        // The result line is at the foot of the form, outside the first picture, so a second one
        // is taken from the bottom.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QLabel *result = find<QLabel>("cleanupMessage");
        // Waits until the whole line is inside the viewport, so that the picture cannot be taken
        // before it has come into view.
        QTRY_VERIFY(scroll->viewport()->rect().contains(
            QRect(result->mapTo(scroll->viewport(), QPoint(0, 0)), result->size())));
        saveShot(view.get(), QStringLiteral("settings-cleanup.png"));
    }
};

QTEST_MAIN(TestSettingsView)
#include "tst_settingsview.moc"
