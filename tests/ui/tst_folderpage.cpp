/*
 * Runs each test on a fresh model fixture whose folder chooser is a lambda that answers at once
 * with prepared paths. A test writes lyric files or settings, calls open() to show the page in a
 * real shell, and then finds controls by object name and clicks them. Results are read from both
 * sides, the labels and list rows on screen and the model behind them, so that a page out of step
 * with its model fails. The shell is built on the fixture's model, so it is created after the
 * fixture and destroyed before it.
 */
#include "ModelFixture.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "base/Clock.h"
#include "ui/creation/ButtonStrip.h"
#include "ui/creation/FolderPage.h"
#include "ui/shell/PageState.h"
#include "ui/shell/Theme.h"
#include "ui/shell/WorkflowShell.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace hv;
using namespace hv::test;

// The TXT-folder page driven through its controls, the batch running against the maker's stand-in.
class TestFolderPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<ModelFixture> fx;
    // Empty until a test calls open(). It works on the model owned by fx, so it must go first;
    // declaring it after fx gives that order on destruction too.
    std::unique_ptr<WorkflowShell> shell;
    QString lyrics;
    QString out;
    // Titles of the chooser requests in the order they came, which lets a test check which button
    // asked for which folder.
    QStringList asked;

    // Left to each test instead of init(), so that a test can prepare the model before the page
    // first reads it.
    void open()
    {
        shell = std::make_unique<WorkflowShell>(*fx->model);
        shell->resize(1400, 900);
        shell->show();
        shell->pageState().setPage(QStringLiteral("files"));
    }
    // Null when the current page is of another type. The helpers below dereference the result, so
    // open() has to run before them.
    FolderPage *page() const { return qobject_cast<FolderPage *>(shell->currentPageView()); }
    // Both the object name and the type W must match, otherwise the result is null. The QWidget
    // default is enough for visibility checks.
    template<typename W = QWidget>
    W *child(const char *name) const { return page()->findChild<W *>(QString::fromLatin1(name)); }
    QString text(const char *name) const { return child<QLabel>(name)->text(); }
    // Joins what the user sees in a row into one string: the display text, the song's status and
    // the labels of its buttons, such as "1 生成成功 播放". The status is taken from the model by row
    // number, so list row n has to be song n.
    QStringList rows() const
    {
        QStringList out;
        QAbstractItemModel *m = page()->songList()->model();
        for (int row = 0; row < m->rowCount(); ++row) {
            const QModelIndex index = m->index(row, 0);
            QString line = index.data().toString() + u' ' + fx->model->songs().at(row).status;
            for (const StripButton &b : page()->songDelegate()->buttons(index))
                line += u' ' + b.label;
            out << line;
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        applyTheme(*qApp);
        MakerStandin::audioBytes(QStringLiteral("mp3"));
    }
    void init()
    {
        fx = std::make_unique<ModelFixture>();
        fx->makeModel();
        lyrics = fx->home.path() + QStringLiteral("/歌词 #1");
        out = fx->home.path() + QStringLiteral("/成品");
        asked.clear();
        // Any title other than the lyrics one gets the output folder. A path is returned every
        // time, so these tests never take the path of a cancelled dialog.
        fx->model->setFolderChooser([this](const FolderRequest &request) -> std::optional<QString> {
            asked << request.title;
            return request.title == u"选择歌词文件夹" ? lyrics : out;
        });
    }
    void cleanup()
    {
        shell.reset();
        fx.reset();
    }

    void settingsDisplay_data()
    {
        QTest::addColumn<QString>("mv");
        QTest::addColumn<QString>("voice");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("style");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("standard") << "chirp-hawk" << "auto" << 0 << "" << QStringList{"V6 标准", "自动", "0 秒", "编曲提示词：未设置"};
        QTest::newRow("wild") << "chirp-hawk-wild" << "male" << 30 << "民谣" << QStringList{"V6 Wild", "男声", "30 秒", "编曲提示词：民谣"};
        QTest::newRow("mini") << "chirp-goose" << "female" << 5 << "a" << QStringList{"V6 Mini", "女声", "5 秒", "编曲提示词：a"};
        // A version or voice the page does not know is expected to show the labels of "chirp-hawk"
        // and "auto" from the first row.
        QTest::newRow("unknown values") << "chirp-x" << "robot" << 1 << "b" << QStringList{"V6 标准", "自动", "1 秒", "编曲提示词：b"};
    }
    void settingsDisplay()
    {
        QFETCH(QString, mv);
        QFETCH(QString, voice);
        QFETCH(int, interval);
        QFETCH(QString, style);
        QFETCH(QStringList, shown);
        open();
        // The setters run after the page is open, so the labels must follow the model's changes
        // and not just its values at opening.
        fx->model->setMv(mv);
        fx->model->setVocalGender(voice);
        fx->model->setSubmitInterval(interval);
        fx->model->setStyle(style);
        // The inner parentheses keep the commas of the braced list from being read as extra macro
        // arguments.
        QCOMPARE((QStringList{text("modelVersion"), text("voice"), text("interval"), text("styleLine")}), shown);
    }

    void beforeAFolderIsChosen()
    {
        // Set before open(). For this folder the page is expected to show a sentence in place of
        // the path.
        fx->model->setOutputFolder(fx->home.path() + QStringLiteral("/佩洛成品"));
        open();
        QCOMPARE(text("sourcePath"), QStringLiteral("尚未选择"));
        QCOMPARE(text("outputPath"), QStringLiteral("已选择旧版目录（可点“选择…”更换）"));
        QVERIFY(child("songsPlaceholder")->isVisible());
        QVERIFY(page()->songList()->isVisible());
        QVERIFY(!child<QPushButton>("startBatch")->isEnabled());
        QVERIFY(!child<QPushButton>("stopBatch")->isEnabled());
        QVERIFY(!child<QToolButton>("logToggle")->isVisible()); // no log yet

        // a folder without TXT files at its root leaves the list empty
        writeFile(lyrics + QStringLiteral("/子目录/深.txt"), "歌词");
        child<QPushButton>("chooseSource")->click();
        QCOMPARE(text("sourcePath"), lyrics);
        QVERIFY(fx->model->songs().isEmpty());
        QVERIFY(child("songsPlaceholder")->isVisible());
        QVERIFY(!child<QPushButton>("startBatch")->isEnabled());
    }

    void runsAFolderAndPlaysTheSavedSongs()
    {
        for (const char *name : {"1", "2", "3"})
            writeFile(lyrics + u'/' + QString::fromLatin1(name) + QStringLiteral(".txt"), "第一句\n第二句\n");
        open();
        child<QPushButton>("chooseOutput")->click();
        child<QPushButton>("chooseSource")->click();
        // The output folder was asked for first, and each click asked exactly once.
        QCOMPARE(asked, (QStringList{"选择成品文件夹", "选择歌词文件夹"}));
        QCOMPARE(rows(), (QStringList{"1 等待", "2 等待", "3 等待"}));
        QVERIFY(!child("songsPlaceholder")->isVisible());
        child<QComboBox>("countOption")->setCurrentText(QStringLiteral("20"));
        QCOMPARE(fx->model->countOption(), QStringLiteral("20"));

        QVERIFY(child<QPushButton>("startBatch")->isEnabled());
        child<QPushButton>("startBatch")->click();
        // Checked without waiting: the click itself must put the model into the running state, so
        // that a second start is blocked at once.
        QVERIFY(fx->model->isRunning());
        QVERIFY(!child<QPushButton>("startBatch")->isEnabled());
        QVERIFY(child<QPushButton>("stopBatch")->isEnabled());

        // the statuses arrive row by row, and "播放" comes once a song is saved
        QTRY_VERIFY_WITH_TIMEOUT(rows().first().endsWith(u"生成成功 播放"), 60000);
        // The picture is taken only when the variable is set, right after the first song is saved,
        // when later rows may still be in progress.
        const QString dir = qEnvironmentVariable("HV_ARTIFACTS");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            QVERIFY(shell->grab().save(QDir(dir).filePath(QStringLiteral("txt-folder-page.png"))));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!fx->model->isRunning(), 60000);
        QCOMPARE(rows(), (QStringList{"1 生成成功 播放", "2 生成成功 播放", "3 生成成功 播放"}));
        QVERIFY(child<QPushButton>("startBatch")->isEnabled());
        QVERIFY(!child<QPushButton>("stopBatch")->isEnabled());
        QCOMPARE(text("summary"), fx->model->summary());

        // the log: closed at first, read-only, the model's text as plain text
        auto *toggle = child<QToolButton>("logToggle");
        auto *log = child<QPlainTextEdit>("runLog");
        QVERIFY(toggle->isVisible() && !log->isVisible());
        toggle->click();
        QVERIFY(log->isVisible() && log->isReadOnly());
        QCOMPARE(log->toPlainText(), fx->model->logText());

        // "播放" of a row previews that song's file
        const QModelIndex second = page()->songList()->model()->index(1, 0);
        // The row's buttons are not looked up as widgets; the delegate computes their rectangles
        // from the row's visual rectangle and the font. That rectangle is in viewport coordinates,
        // so the click goes to the viewport. "播放" is the row's single button by now, hence
        // first().
        const QRect button = page()->songDelegate()->buttonRects(page()->songList()->visualRect(second), second,
                                                                 page()->songList()->font()).first();
        QTest::mouseClick(page()->songList()->viewport(), Qt::LeftButton, {}, button.center());
        QTRY_COMPARE(fx->model->playingPath(), std::optional<QString>(fx->model->songs().at(1).localFile));
    }
};

QTEST_MAIN(TestFolderPage)
#include "tst_folderpage.moc"
