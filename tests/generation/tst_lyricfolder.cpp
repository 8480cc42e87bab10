/*
 * Exercises the model's choice of lyric and output folders, the turning of a folder's files into
 * songs, and the conditions under which start and stop act or refuse. Most tests hand the model a
 * Chooser in place of a dialog, call chooseSource or chooseOutput, and read the outcome from the
 * model's getters, summary, log text and alertRequested signal. A spy has to be attached before
 * the call it watches, because it records only later signals. init builds a new home with an empty
 * lyric folder before each test body creates its model, so no test sees another's files.
 */
#include "TestSupport.h"
#include "app/AppModel.h"
#include "generation/LyricFolder.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {
// Creates the parent folder first, so a path inside a subfolder works too. QVERIFY returns from
// this helper only: a failed open marks the test as failed, but the calling test still runs on.
// The file is flushed and closed when f goes out of scope.
void write(const QString &path, const QByteArray &content = "歌词\n")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QStringList titles(const QList<SongItem> &songs)
{
    QStringList out;
    for (const SongItem &s : songs)
        out << s.title();
    return out;
}

// A chooser that answers at once and remembers what it was asked.
struct Chooser
{
    // With no argument the answer is nullopt, which plays the part of a user who cancels.
    explicit Chooser(std::optional<QString> a = std::nullopt) : answer(std::move(a)) {}
    std::optional<QString> answer;
    QList<FolderRequest> asked;
    // The returned function keeps a pointer to this Chooser, so the object must stay alive and
    // must not be moved while the model may still call it.
    FolderChooser function()
    {
        return [this](const FolderRequest &r) {
            asked << r;
            return answer;
        };
    }
};
} // namespace

class TestLyricFolder : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;
    // Derived from the home path in init, so it holds a usable path only once init has run.
    QString lyrics;

private slots:
    void init()
    {
        home = std::make_unique<IsolatedHome>();
        lyrics = home->path() + QStringLiteral("/歌词");
        // The folder has to exist even for tests that write nothing into it, because a folder that
        // cannot be listed takes the failure path instead of giving an empty list.
        QDir().mkpath(lyrics);
    }
    void cleanup() { home.reset(); }

    void listsRootTextFilesInBrowserOrder()
    {
        // Of these seven names four become songs. The upper-case extension of B.TXT is accepted,
        // while the dot file, the .md file and the name that merely contains .txt are left out.
        for (const char *name : {"10.txt", "2.txt", "B.TXT", "1.txt", ".hidden.txt", "notes.md", "a.txt.bak"})
            write(lyrics + u'/' + QString::fromUtf8(name));
        // A valid name one level down, to show that the listing does not descend.
        write(lyrics + QStringLiteral("/子文件夹/3.txt"));
        AppModel model;
        Chooser chooser(lyrics);
        model.setFolderChooser(chooser.function());
        model.chooseSource();

        QCOMPARE(chooser.asked.size(), 1);
        QCOMPARE(chooser.asked.first().title, QStringLiteral("选择歌词文件夹"));
        QVERIFY(!chooser.asked.first().canCreateFolders);
        QCOMPARE(model.sourceFolder(), lyrics);
        // Numbers inside names are compared by value: plain text order would give 1, 10, 2,
        // whereas the list must read 1, 2, 10 and then B.
        QCOMPARE(titles(model.songs()), (QStringList{"1", "2", "10", "B"}));
        for (const SongItem &s : model.songs()) {
            QCOMPARE(s.status, QStringLiteral("等待"));
            QVERIFY(s.taskId.isEmpty() && s.localFile.isEmpty());
            QCOMPARE(QFileInfo(s.url).absolutePath(), lyrics);
        }
        QCOMPARE(model.summary(), QStringLiteral("已找到 4 个根目录 TXT 文件"));
        // Only the end of the log is compared, since the text before the closing bracket varies.
        QVERIFY(model.logText().endsWith(QStringLiteral("] 已读取歌词目录：4 首（不会读取子文件夹）\n")));
    }

    void titleDropsOnlyTheLastExtension()
    {
        SongItem s;
        s.url = QStringLiteral("/x/晴天.live.txt");
        QCOMPARE(s.title(), QStringLiteral("晴天.live"));
    }

    void folderWithoutTextFilesEmptiesTheListAndStartRefuses()
    {
        write(lyrics + QStringLiteral("/a.md"));
        AppModel model;
        // A song is already in the list, so the empty result below proves that the old list was
        // replaced and not merely left empty.
        model.setSongs({SongItem{}});
        Chooser chooser(lyrics);
        model.setFolderChooser(chooser.function());
        model.chooseSource();
        QVERIFY(model.songs().isEmpty());
        QCOMPARE(model.summary(), QStringLiteral("已找到 0 个根目录 TXT 文件"));

        // start checks the sign-in and the token before it looks at the songs, so both must be set
        // for the song refusal to be reached.
        model.setIsAuthenticated(true);
        model.setApiKey(QStringLiteral("hvs_token"));
        QSignalSpy alerts(&model, &AppModel::alertRequested);
        model.start();
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.first().first().toString(), QStringLiteral("请先选择包含 TXT 歌词的文件夹"));
        QVERIFY(!model.isRunning());
    }

    void outputFolderDefaultsBesideTheLyrics_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after"); // "<lyrics>" stands for the chosen folder
        // Qt Test builds the rows before init runs for them, so the real folder path is not known
        // here. The row carries a marker, which the test body swaps for the path.
        QTest::newRow("none set") << QString() << QStringLiteral("<lyrics>/澜禾成品");
        QTest::newRow("already set") << QStringLiteral("/music/out") << QStringLiteral("/music/out");
    }
    void outputFolderDefaultsBesideTheLyrics()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        AppModel model;
        model.setOutputFolder(before);
        Chooser chooser(lyrics);
        model.setFolderChooser(chooser.function());
        model.chooseSource();
        QCOMPARE(model.outputFolder(), QString(after).replace(QStringLiteral("<lyrics>"), lyrics));
        QVERIFY(!QFileInfo::exists(lyrics + QStringLiteral("/澜禾成品"))); // made by the run, not here
    }

    void cancelledChoicesChangeNothing()
    {
        AppModel model;
        // The starting value is remembered instead of assumed, so the test holds whatever default
        // the model gives its output folder.
        const QString output = model.outputFolder();
        Chooser chooser; // cancels
        model.setFolderChooser(chooser.function());
        model.chooseSource();
        model.chooseOutput();
        // One request came from each call, so the unchanged state below is the result of the
        // cancelled answers and not of a chooser that was never asked.
        QCOMPARE(chooser.asked.size(), 2);
        QVERIFY(model.sourceFolder().isEmpty());
        QCOMPARE(model.outputFolder(), output);
        QCOMPARE(model.summary(), QStringLiteral("请选择歌词文件夹"));

        model.setFolderChooser(nullptr); // no window to ask: nothing happens
        model.chooseSource();
        QVERIFY(model.sourceFolder().isEmpty());
    }

    void chooseOutputTakesTheChosenFolder()
    {
        AppModel model;
        // The trailing slash is deliberate: the model must store the path without it. The test
        // does not create this folder, so choosing it does not depend on its existence.
        Chooser chooser(home->path() + QStringLiteral("/成品/"));
        model.setFolderChooser(chooser.function());
        model.chooseOutput();
        QCOMPARE(chooser.asked.first().title, QStringLiteral("选择成品文件夹"));
        QVERIFY(chooser.asked.first().canCreateFolders);
        QCOMPARE(model.outputFolder(), home->path() + QStringLiteral("/成品"));
    }

    void unlistableFolderAlertsAndKeepsTheList()
    {
        AppModel model;
        SongItem kept;
        kept.url = QStringLiteral("/old/1.txt");
        model.setSongs({kept});
        model.setSummary(QStringLiteral("旧摘要"));
        Chooser chooser(home->path() + QStringLiteral("/不存在"));
        model.setFolderChooser(chooser.function());
        QSignalSpy alerts(&model, &AppModel::alertRequested);
        model.chooseSource();
        QCOMPARE(alerts.size(), 1);
        QVERIFY(alerts.first().first().toString().startsWith(QStringLiteral("读取歌词目录失败：")));
        // The alert must be longer than its prefix, which means that some reason follows the
        // colon.
        QVERIFY(alerts.first().first().toString().size() > QStringLiteral("读取歌词目录失败：").size());
        QCOMPARE(model.songs(), QList<SongItem>{kept});
        QCOMPARE(model.summary(), QStringLiteral("旧摘要"));
        QVERIFY(model.logText().isEmpty());
        QCOMPARE(model.sourceFolder(), home->path() + QStringLiteral("/不存在")); // taken before the listing
    }

    void anotherLyricFolderIsRefusedWhileABatchRuns()
    {
        write(lyrics + QStringLiteral("/1.txt"));
        AppModel model;
        SongItem running;
        running.url = QStringLiteral("/old/1.txt");
        model.setSongs({running});
        // Setting the flag alone is enough for the refusal, so no real run is needed here.
        model.setIsRunning(true);
        Chooser chooser(lyrics);
        model.setFolderChooser(chooser.function());
        QSignalSpy alerts(&model, &AppModel::alertRequested);
        model.chooseSource();
        QCOMPARE(alerts.size(), 1);
        // The refusal comes before the chooser is called, so the user is not asked for a folder
        // that would then be rejected.
        QVERIFY(chooser.asked.isEmpty());
        QCOMPARE(model.songs(), QList<SongItem>{running});
        QVERIFY(model.sourceFolder().isEmpty());
    }

    void displayPathHidesOldProductFolders_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        const QString old = QStringLiteral("已选择旧版目录（可点“选择…”更换）");
        QTest::newRow("old folder") << QStringLiteral("/Users/a/Downloads/佩洛音乐成品") << old;
        // The old word counts anywhere in the path, even in the middle of a parent folder's name,
        // and the whole path is then replaced by the notice.
        QTest::newRow("old word inside") << QStringLiteral("/a/b佩洛c/d") << old;
        QTest::newRow("current folder") << QStringLiteral("/Users/a/Downloads/澜禾音乐成品")
                                        << QStringLiteral("/Users/a/Downloads/澜禾音乐成品");
        QTest::newRow("empty") << QString() << QString();
    }
    void displayPathHidesOldProductFolders()
    {
        QFETCH(QString, path);
        QFETCH(QString, shown);
        QCOMPARE(AppModel::displayPath(path), shown);
    }

    // Several rows lack more than one thing, which fixes the order of the checks: sign-in and
    // token first, then the songs, then the output folder. With no songs and no output, for
    // example, only the songs are reported.
    void startRefusesInOrder_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("songs");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("alert");
        QTest::newRow("signed out, all set") << false << "hvs_t" << true << "/out" << "请先使用澜禾网站账号登录";
        QTest::newRow("no token") << true << "" << true << "/out" << "请先使用澜禾网站账号登录";
        QTest::newRow("signed out, nothing set") << false << "" << false << "" << "请先使用澜禾网站账号登录";
        QTest::newRow("no songs, no output") << true << "hvs_t" << false << "" << "请先选择包含 TXT 歌词的文件夹";
        QTest::newRow("no output") << true << "hvs_t" << true << "" << "请选择成品文件夹";
    }
    void startRefusesInOrder()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, token);
        QFETCH(bool, songs);
        QFETCH(QString, output);
        QFETCH(QString, alert);
        AppModel model;
        model.setIsAuthenticated(signedIn);
        model.setApiKey(token);
        if (songs)
            model.setSongs({SongItem{}});
        model.setOutputFolder(output);
        // Raised beforehand so that the check at the end would notice a refused start that cleared
        // it.
        model.setStopRequested(true);
        QSignalSpy alerts(&model, &AppModel::alertRequested);
        model.start();
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.first().first().toString(), alert);
        QVERIFY(!model.isRunning());
        QVERIFY(model.stopRequested()); // nothing changed
        // Neither setOutputFolder nor the refused start may write the folder to the stored
        // settings.
        QVERIFY(!model.settings().string(QStringLiteral("outputFolder")));
    }

    // stop works without a run in progress: it raises the flag and changes the summary but adds
    // nothing to the log.
    void stopOnlySetsTheFlagAndTheSummary()
    {
        AppModel model;
        model.stop();
        QVERIFY(model.stopRequested());
        QCOMPARE(model.summary(), QStringLiteral("正在停止；当前请求结束后停止…"));
        QVERIFY(!model.isRunning());
        QVERIFY(model.logText().isEmpty());
    }

    // A readable count is capped by the number of songs and cannot fall below zero, so 20 with 7
    // songs gives 7 and -5 gives 0. Text that does not parse as a whole number means no limit, not
    // zero.
    void countOptionLimitsTheRun_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("limit");
        QTest::newRow("all") << "全部" << 250 << 250;
        QTest::newRow("fewer songs than the count") << "20" << 7 << 7;
        QTest::newRow("count below the songs") << "100" << 250 << 100;
        QTest::newRow("plus sign") << "+3" << 10 << 3;
        QTest::newRow("negative submits none") << "-5" << 10 << 0;
        QTest::newRow("empty means all") << "" << 10 << 10;
        QTest::newRow("not a number means all") << "20首" << 10 << 10;
        // 30 songs are needed here: had the space been ignored, the limit would be 20 and the row
        // would fail.
        QTest::newRow("spaces mean all") << " 20" << 30 << 30;
        // The digits overflow the integer type, which is treated like unreadable text, so all 10
        // songs remain.
        QTest::newRow("too many digits") << "99999999999999999999999" << 10 << 10;
    }
    void countOptionLimitsTheRun()
    {
        QFETCH(QString, option);
        QFETCH(int, available);
        QFETCH(int, limit);
        QCOMPARE(LyricFolder::limitFor(option, available), qsizetype(limit));
    }
};

QTEST_GUILESS_MAIN(TestLyricFolder)
#include "tst_lyricfolder.moc"
