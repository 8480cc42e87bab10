/*
 * Runs Qt Test cases against the library scan, the catalogue built on it and the page that shows
 * both, with a real AppModel and WorkflowShell in a temporary home. The usual path is: init makes
 * the home and model, the test writes audio files, records, accounts or jobs, and open() then
 * builds the shell and goes to the library. Fixtures that the first scan or the release manager
 * must see have to be in place before open(). From there the tests find widgets by object name,
 * click them, and check the page state, the files on disk or the stored jobs. The scan and
 * catalogue tests call the static functions directly and need no shell.
 */
#include "../release/ReleaseFixture.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "ui/creation/LazyRowView.h"
#include "ui/daily/LibraryCatalogue.h"
#include "ui/daily/LibraryPage.h"
#include "ui/daily/LibraryScan.h"
#include "ui/shell/Desktop.h"
#include "ui/shell/PageState.h"
#include "ui/shell/Theme.h"
#include "ui/shell/WorkflowShell.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {

// Noon in UTC keeps the expected dates the same in each time zone: day(5, 3) prints as
// 2026-05-03T12:00:00Z.
QDateTime day(int month, int d)
{
    return QDateTime(QDate(2026, month, d), QTime(12, 0), Qt::UTC);
}

// Leaves the finish time and the output folder unset. The catalogue test relies on this: a song
// without a finish time must be dated by its start, here 1 January.
GenerationRecord generated(const QString &id, const QStringList &files)
{
    GenerationRecord r;
    r.id = id;
    r.title = QStringLiteral("歌 ") + id;
    r.status = QStringLiteral("生成成功");
    r.startedAt = day(1, 1);
    r.audioFiles = files;
    return r;
}

// Track ids are the record id, "#" and the position in audioFiles, so "r#1" is the second file of
// record r. Comparing ids checks both the choice of tracks and their order.
QStringList ids(const QList<LibraryTrack> &tracks)
{
    QStringList out;
    for (const LibraryTrack &t : tracks)
        out << t.id();
    return out;
}

} // namespace

// The library scan, the catalogue over it, and the library page's selection and deletion.
class TestLibraryPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;
    // Declared between the home and the shell, so that members destroyed in reverse order drop the
    // shell before the model it was given by reference, and the home last.
    std::unique_ptr<AppModel> model;
    std::unique_ptr<WorkflowShell> shell;
    // The output folder that the scan reads. init sets it anew under each test's own home.
    QString out;

    // Clicking the sidebar entry is what scans the output folder, so files written later need a
    // refresh to be seen. The wait for the jobs comes first because the page's chips and its
    // deletion check depend on them. If the wait fails, the macro leaves only this helper; the
    // failure is still recorded.
    void open()
    {
        shell = std::make_unique<WorkflowShell>(*model);
        shell->resize(1400, 900);
        shell->show();
        // The frame's release manager reads its stored jobs on a worker.
        QTRY_VERIFY(shell->fanqie()->jobsLoaded());
        shell->findChild<QPushButton *>(QStringLiteral("sidebar:library"))->click();
    }
    // Gives null while another page is current, so child() may be used only when the library is
    // showing. After a switch to the release page the tests search the shell instead.
    LibraryPage *page() const { return qobject_cast<LibraryPage *>(shell->currentPageView()); }
    template<typename W = QWidget>
    W *child(const QString &name) const { return page()->findChild<W *>(name); }
    // Waits for the card, since the grid builds cards lazily and may not have made this one yet.
    // Returns null if it does not appear in time.
    QWidget *card(const QString &songID) const
    {
        QWidget *found = nullptr;
        // QTRY_VERIFY expands to a bare "return;" on failure, which does not compile in a function
        // that returns a value. The void lambda gives it somewhere to return from.
        [&] { QTRY_VERIFY((found = shell->findChild<QWidget *>(QStringLiteral("song:") + songID))); }();
        return found;
    }
    // Looks the chip up afresh on each call, because a pointer kept across a click could belong to
    // a card that has since been replaced. Gives null when the song has no chip for that track.
    QPushButton *chip(const QString &songID, const QString &trackID) const
    {
        // processEvents does not carry out a deleteLater made at the same loop level, so deferred
        // deletions are sent by hand. Without this, the search by name could find the old card
        // with its old state.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        for (QPushButton *b : card(songID)->findChildren<QPushButton *>(QStringLiteral("versionChip")))
            if (b->property("trackID") == trackID)
                return b;
        return nullptr;
    }
    // The card of the song as it is now (a change of the selection makes the cards anew).
    QString songSymbol(const QString &songID) const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        return card(songID)->findChild<QPushButton *>(QStringLiteral("selectSong"))->property("symbol").toString();
    }
    // Writes a plain cover under the file name that the catalogue looks for beside an audio file.
    // The folder is made first, since QImage::save does not create directories.
    static void coverAt(const QString &folder, QColor colour)
    {
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(colour);
        QDir().mkpath(folder);
        QVERIFY(image.save(folder + QStringLiteral("/封面.jpg"), "JPG"));
    }

private slots:
    void initTestCase() { applyTheme(*qApp); }
    // Qt Test calls this before each test function and each data row, so the four rows of
    // columnsFillTheWidth each start with an empty home. The home must exist before the output
    // path is taken from it.
    void init()
    {
        home = std::make_unique<IsolatedHome>();
        model = std::make_unique<AppModel>();
        out = home->path() + QStringLiteral("/成品");
        model->setOutputFolder(out);
    }
    // Runs after a failed test too. The shell goes before the model it refers to, and both go
    // before the home that holds their files. The opener is global and may hold a lambda that
    // refers to a finished test's locals, so it is cleared here.
    void cleanup()
    {
        shell.reset();
        model.reset();
        home.reset();
        Desktop::setOpener({});
    }

    // Files that must be left out mostly carry 1 June, later than each expected date. One let in
    // by mistake would therefore show both in the file list and in the song's date.
    void scanOfAFixtureTree()
    {
        // a song folder with a recorded file, an added .MP3, a sub-folder, a deeper folder, a dot-file, an .ogg
        writeFile(out + QStringLiteral("/晴天/晴天.mp3"), "a", day(5, 5));
        writeFile(out + QStringLiteral("/晴天/added.MP3"), "a", day(5, 1));
        writeFile(out + QStringLiteral("/晴天/sub/b.wav"), "a", day(5, 3));
        writeFile(out + QStringLiteral("/晴天/sub/deeper/c.mp3"), "a", day(6, 1));
        writeFile(out + QStringLiteral("/晴天/.hidden.mp3"), "a", day(6, 1));
        writeFile(out + QStringLiteral("/晴天/notes.ogg"), "a", day(6, 1));
        // The only file in this folder is already in record g1, so the folder must give no song at
        // all rather than an empty one.
        writeFile(out + QStringLiteral("/全部已记录/x.mp3"), "a", day(6, 1));
        writeFile(out + QStringLiteral("/y.mp3/z.flac"), "a", day(4, 1)); // a folder with an audio name
        // Only the last suffix is cut from a loose file's title, giving "loose.tune". A folder
        // keeps its whole name, so "y.mp3" above stays as it is.
        writeFile(out + QStringLiteral("/loose.tune.m4a"), "a", day(5, 2));
        writeFile(out + QStringLiteral("/.dot.mp3"), "a", day(6, 1));
        // The record below spells the same name with a single composed character. The two strings
        // differ, so the file counts as recorded only if names are compared after Unicode
        // normalisation.
        writeFile(out + QStringLiteral("/Cafe\u0301.mp3"), "a", day(6, 1)); // decomposed on disk
        // Following the links would list the same songs twice under other paths, so neither the
        // linked folder nor the linked file may appear in the result.
        QVERIFY(QFile::link(out + QStringLiteral("/晴天"), out + QStringLiteral("/linked-folder")));
        QVERIFY(QFile::link(out + QStringLiteral("/loose.tune.m4a"), out + QStringLiteral("/linked.mp3")));
        // The recorded paths contain "/./" and "//", so they match the files on disk only once the
        // paths have been cleaned.
        const GenerationRecordList records{
            generated(QStringLiteral("g1"), {out + QStringLiteral("/晴天/./晴天.mp3"), out + QStringLiteral("//全部已记录/x.mp3")}),
            generated(QStringLiteral("g2"), {out + QStringLiteral("/Caf\u00e9.mp3")})}; // recorded composed

        const GenerationRecordList found = LibraryScan::discover(out, records, day(7, 1));
        QStringList summary;
        // Flattens each record to one line of id, title, date, folder and files, so that a failed
        // comparison shows the whole difference and the order is checked as well.
        for (const GenerationRecord &r : found)
            summary << r.id + u'|' + r.title + u'|' + r.startedAt.toUTC().toString(Qt::ISODate) + u'|' + *r.outputFolder + u'|'
                           + r.audioFiles.join(u',');
        // Newest first. The folder song takes the date of its latest unrecorded file: sub/b.wav of
        // 3 May beats added.MP3 of 1 May, while the recorded file of 5 May does not count. A loose
        // file has its own path in the id but the output folder as its folder.
        QCOMPARE(summary, (QStringList{
                              "library-" + out + "/晴天|晴天|2026-05-03T12:00:00Z|" + out + "/晴天|" + out + "/晴天/added.MP3,"
                                  + out + "/晴天/sub/b.wav",
                              "library-" + out + "/loose.tune.m4a|loose.tune|2026-05-02T12:00:00Z|" + out + "|" + out
                                  + "/loose.tune.m4a",
                              "library-" + out + "/y.mp3|y.mp3|2026-04-01T12:00:00Z|" + out + "/y.mp3|" + out + "/y.mp3/z.flac",
                          }));
        // Discovered songs have no generation behind them: they carry a status of their own, the
        // same start and finish, and no job, workflow or remote addresses.
        for (const GenerationRecord &r : found) {
            QCOMPARE(r.status, QStringLiteral("本地成品"));
            QCOMPARE(r.finishedAt, std::optional<QDateTime>(r.startedAt));
            QVERIFY(!r.apiJobId && !r.workflow && !r.remoteAudioURLs);
        }
        // An output folder that does not exist gives an empty list, not an error.
        QVERIFY(LibraryScan::discover(home->path() + QStringLiteral("/没有"), records, day(7, 1)).isEmpty());
    }

    // A discovered song's id comes from its folder path, so it survives a rescan. Its track ids
    // end in a position, so removing the second file leaves "#1" pointing at nothing and it must
    // leave the selection.
    void scanReplacesTheDiscoveredSongsAndPrunesTheSelection()
    {
        writeFile(out + QStringLiteral("/a/1.mp3"));
        writeFile(out + QStringLiteral("/a/2.mp3"));
        model->setIsAuthenticated(true); // the frame's observers run while signed in
        open();
        const QString a = QStringLiteral("library-") + out + QStringLiteral("/a");
        // Two files in one folder make one song with two versions.
        QCOMPARE(shell->pageState().discoveredRecords().size(), 1);
        shell->pageState().setSelectedLibraryIDs({a + QStringLiteral("#0"), a + QStringLiteral("#1")});
        QFile::remove(out + QStringLiteral("/a/2.mp3"));
        child<QPushButton>(QStringLiteral("refreshLibrary"))->click();
        // Checked straight after the click with no wait, so the refresh must have scanned and
        // pruned the selection before click() returns.
        QCOMPARE(shell->pageState().selectedLibraryIDs(), StringSet{a + QStringLiteral("#0")});
        // a new output folder is scanned at once
        model->setOutputFolder(home->path() + QStringLiteral("/空"));
        QTRY_VERIFY(shell->pageState().discoveredRecords().isEmpty());
        QVERIFY(shell->pageState().selectedLibraryIDs().isEmpty());
    }

    // "前往成品库" on the empty release records goes where the sidebar goes: a fresh scan, not the
    // list of the last visit.
    void goingToTheLibraryFromTheRecordsScans()
    {
        writeFile(out + QStringLiteral("/a/1.mp3"));
        model->setIsAuthenticated(true);
        open();
        QCOMPARE(shell->pageState().discoveredRecords().size(), 1);
        shell->findChild<QPushButton *>(QStringLiteral("sidebar:fanqie"))->click();
        // Written while the release page is showing. Only a new scan can raise the count from 1 to
        // 2.
        writeFile(out + QStringLiteral("/b/1.mp3"));
        QPushButton *go = nullptr;
        // The page is looked up again on each try, as the button may appear only after the new
        // page has been filled.
        QTRY_VERIFY((go = shell->currentPageView()->findChild<QPushButton *>(QStringLiteral("goToLibrary"))));
        QCOMPARE(go->text(), QStringLiteral("前往成品库"));
        go->click();
        QCOMPARE(shell->pageState().page(), QStringLiteral("library"));
        QTRY_COMPARE(shell->pageState().discoveredRecords().size(), 2);
    }

    void catalogue()
    {
        const QString f = out + QStringLiteral("/f");
        writeFile(f + QStringLiteral("/2.mp3"));
        writeFile(f + QStringLiteral("/3.mp3"));
        writeFile(f + QStringLiteral("/Shared Version.mp3"));
        // 1.mp3 is listed here but was not written to disk. The other two must keep their
        // positions, giving r#1 and r#2 rather than being renumbered from 0.
        GenerationRecord first = generated(QStringLiteral("r"), {f + QStringLiteral("/1.mp3"), f + QStringLiteral("/2.mp3"),
                                                                 f + QStringLiteral("/3.mp3")});
        first.title = QStringLiteral("Night Song");
        GenerationRecord twice = generated(QStringLiteral("s"), {f + QStringLiteral("/Shared Version.mp3")});
        // The doubled slash still names the same file as in record s. The first record to hold a
        // file keeps it, so t yields no track.
        GenerationRecord again = generated(QStringLiteral("t"), {f + QStringLiteral("//Shared Version.mp3")});
        const QList<LibraryTrack> tracks = LibraryCatalogue::tracks({first, twice, again}, {});
        QCOMPARE(ids(tracks), (QStringList{"r#1", "r#2", "s#0"})); // the first file is missing; shared once
        // A search of spaces alone is trimmed to nothing and filters nothing out.
        QCOMPARE(ids(LibraryCatalogue::filtered(tracks, QStringLiteral("   "))), ids(tracks));
        // The query is trimmed and matched without regard to case, here against the title "Night
        // Song", so each version of that record passes.
        QCOMPARE(ids(LibraryCatalogue::filtered(tracks, QStringLiteral(" NIGHT "))), (QStringList{"r#1", "r#2"}));
        // File names are searched as well as titles, so one version of a song can match without
        // the others.
        QCOMPARE(ids(LibraryCatalogue::filtered(tracks, QStringLiteral("3.mp3"))), (QStringList{"r#2"}));
        const QList<LibrarySong> songs = LibraryCatalogue::songs(LibraryCatalogue::filtered(tracks, QStringLiteral("version")));
        QCOMPARE(songs.size(), 1);
        QCOMPARE(songs.first().createdAt, twice.startedAt); // no finish time: the start

        // a cover that is no image draws the placeholder
        writeFile(f + QStringLiteral("/封面.jpg"), "not a picture");
        // The folder does not exist, so this is surely the placeholder, and it serves as the
        // reference for the two comparisons below.
        const QImage placeholder = LibraryCatalogue::artifactCover(home->path() + QStringLiteral("/nowhere/a.mp3")).toImage();
        QCOMPARE(LibraryCatalogue::artifactCover(f + QStringLiteral("/2.mp3")).toImage(), placeholder);
        // The cover is found through the audio file's folder. a.mp3 itself is not written and need
        // not exist.
        coverAt(out + QStringLiteral("/g"), Qt::red);
        QVERIFY(LibraryCatalogue::artifactCover(out + QStringLiteral("/g/a.mp3")).toImage() != placeholder);
    }

    // The songs are made again only for a record that lists or may list a version; after each change
    // the page must list what a page opened afresh would.
    void songsFollowTheRecords()
    {
        // Being outside the output folder, these files can reach the page only through the
        // records, so the scan cannot hide a missed update.
        const QString f = home->path() + QStringLiteral("/elsewhere"); // outside the scanned folder
        for (const char *name : {"a.mp3", "b.mp3", "c.mp3"})
            writeFile(f + u'/' + QString::fromLatin1(name));
        GenerationRecord done = generated(QStringLiteral("done"), {f + QStringLiteral("/a.mp3")});
        GenerationRecord busy = generated(QStringLiteral("busy"), {});
        busy.status = QStringLiteral("生成中");
        model->setGenerationRecords({done, busy});
        open();
        // recordStore() returns a const reference. The cast lets the steps append and remove
        // records directly, which tests those two kinds of change as well as edits.
        auto &store = const_cast<AppModel::GenerationRecordStore &>(model->recordStore());
        // Shortens each song to its title and number of versions, such as "歌 done:1".
        const auto titles = [](const QList<LibrarySong> &songs) {
            QStringList out;
            for (const LibrarySong &s : songs)
                out << s.title + u':' + QString::number(s.tracks.size());
            return out;
        };
        const auto setFiles = [&](const char *id, const QStringList &files) {
            model->updateRecord(QString::fromLatin1(id), [&](GenerationRecord &r) { r.audioFiles = files; });
        };
        // One change to the records and the full list of songs, in order, that the page must show
        // right after it.
        struct Step
        {
            const char *name;
            std::function<void()> run;
            QStringList shown;
        };
        // The steps build on one another. "late" arrives holding b.mp3 and c.mp3, but busy already
        // holds b and done holds c, so it shows nothing. When busy goes, b passes to late
        // (late:1); when done's files are cleared, c follows (late:2).
        const QList<Step> steps{
            {"start", [] {}, {"歌 done:1"}},
            {"a record in generation changes", [&] { model->updateRecord(QStringLiteral("busy"), [](GenerationRecord &r) { r.status = QStringLiteral("下载中"); }); }, {"歌 done:1"}},
            {"it saves its first version", [&] { setFiles("busy", {f + QStringLiteral("/b.mp3")}); }, {"歌 done:1", "歌 busy:1"}},
            {"a listed record is renamed", [&] { model->updateRecord(QStringLiteral("done"), [](GenerationRecord &r) { r.title = QStringLiteral("新名"); }); }, {"新名:1", "歌 busy:1"}},
            {"a second version", [&] { setFiles("done", {f + QStringLiteral("/a.mp3"), f + QStringLiteral("/c.mp3")}); }, {"新名:2", "歌 busy:1"}},
            {"a new record with no audio", [&] { model->addGenerationRecord(QStringLiteral("new"), QStringLiteral("新歌"), QStringLiteral("正在提交")); }, {"新名:2", "歌 busy:1"}},
            {"a record with audio comes in", [&] { store.append(generated(QStringLiteral("late"), {f + QStringLiteral("/b.mp3"), f + QStringLiteral("/c.mp3")})); }, {"新名:2", "歌 busy:1"}},
            {"the version's first holder goes", [&] { store.remove(QStringLiteral("busy")); }, {"新名:2", "歌 late:1"}},
            {"a record with no audio goes", [&] { store.remove(QStringLiteral("new")); }, {"新名:2", "歌 late:1"}},
            {"its versions are cleared", [&] { setFiles("done", {}); }, {"歌 late:2"}},
        };
        for (const Step &step : steps) {
            // No events are processed between the change and the checks, so the page has to update
            // within the call that changes the record.
            step.run();
            const QByteArray at = QByteArray("after: ") + step.name;
            // The grid may have no model yet, which counts as an empty list. The cast holds
            // because the page gives its grid a LibrarySongModel.
            const QList<LibrarySong> shown = page()->grid()->model() ? static_cast<LibrarySongModel *>(page()->grid()->model())->items() : QList<LibrarySong>{};
            QVERIFY2(titles(shown) == step.shown, at + " shows " + titles(shown).join(u',').toUtf8());
            // Compares the songs the page kept with songs made from scratch out of the current
            // tracks. This catches a stale detail that the title and count would not show.
            QVERIFY2(shown == LibraryCatalogue::songs(shell->pageState().libraryTracks()), at);
        }
    }

    // The song's button has three states: "square" for no version selected, "minus.square.fill"
    // for some and "checkmark.square.fill" for all of them.
    void selectionAcrossSongsAndSearch()
    {
        writeFile(out + QStringLiteral("/晴天/1.mp3"));
        writeFile(out + QStringLiteral("/晴天/2.mp3"));
        writeFile(out + QStringLiteral("/夜曲/1.mp3"));
        open();
        const QString sunny = QStringLiteral("library-") + out + QStringLiteral("/晴天");
        const QString night = QStringLiteral("library-") + out + QStringLiteral("/夜曲");
        QCOMPARE(songSymbol(sunny), QStringLiteral("square"));
        chip(sunny, sunny + QStringLiteral("#1"))->click();
        QCOMPARE(songSymbol(sunny), QStringLiteral("minus.square.fill"));
        QCOMPARE(chip(sunny, sunny + QStringLiteral("#1"))->property("symbol").toString(), QStringLiteral("checkmark.circle.fill"));
        // Clicking a partly selected song completes the selection. Clicking it again, now fully
        // selected, clears all its versions.
        card(sunny)->findChild<QPushButton *>(QStringLiteral("selectSong"))->click();
        QCOMPARE(songSymbol(sunny), QStringLiteral("checkmark.square.fill"));
        card(sunny)->findChild<QPushButton *>(QStringLiteral("selectSong"))->click();
        QVERIFY(shell->pageState().selectedLibraryIDs().isEmpty());

        // a selected version that the search hides is still counted
        chip(night, night + QStringLiteral("#0"))->click();
        child<QLineEdit>(QStringLiteral("librarySearch"))->setText(QStringLiteral("晴天"));
        QCOMPARE(child<QLabel>(QStringLiteral("libraryCounts"))->text(),
                 QStringLiteral("选中整首歌曲会选择全部版本，也可单独选择版本。共 1 首 · 2 个本地版本 · 已选 1 个版本"));
        // Adds the visible versions to the selection instead of replacing it: the two of 晴天 join
        // the hidden one of 夜曲, which makes 3.
        child<QPushButton>(QStringLiteral("selectVisible"))->click();
        QCOMPARE(shell->pageState().selectedLibraryIDs().size(), 3);
        child<QLineEdit>(QStringLiteral("librarySearch"))->setText(QStringLiteral("没有"));
        QVERIFY(child(QStringLiteral("libraryEmpty"))->isVisible());
        // With nothing visible there is nothing to select, yet clearing still works and also drops
        // the versions that the search hides.
        QVERIFY(!child<QPushButton>(QStringLiteral("selectVisible"))->isEnabled());
        child<QPushButton>(QStringLiteral("clearSelection"))->click();
        QVERIFY(shell->pageState().selectedLibraryIDs().isEmpty());
    }

    // Three jobs show how state decides. One awaiting authorisation blocks the deletion, one
    // waiting for upload is cancelled along with its file, and one already submitted neither
    // blocks nor changes.
    void deletingMovesToTheTrashUnlessAJobHoldsTheFile()
    {
        const QString kept = out + QStringLiteral("/合同中/a.mp3");
        writeFile(kept);
        writeFile(out + QStringLiteral("/删掉/a.mp3"));
        // This job belongs to acct-b while acct-a is the selected account, so the check must cover
        // the jobs of each account, not just the selected one.
        FanqieUploadJob held = releaseJob(QStringLiteral("acct-b"), QStringLiteral("x"), 0, QStringLiteral("等待授权"));
        held.audioPath = out + QStringLiteral("/./合同中/a.mp3"); // the same file, spelt another way
        FanqieUploadJob waiting = releaseJob(QStringLiteral("acct-a"), QStringLiteral("y"), 0, QStringLiteral("待上传"));
        waiting.audioPath = out + QStringLiteral("//删掉/a.mp3");
        FanqieUploadJob submitted = releaseJob(QStringLiteral("acct-b"), QStringLiteral("y"), 0, QStringLiteral("已提交"));
        submitted.audioPath = out + QStringLiteral("/删掉/a.mp3");
        Settings().setData(QStringLiteral("fanqieAccounts"),
                           encodeFanqieAccounts({account(QStringLiteral("acct-a")), account(QStringLiteral("acct-b"), QStringLiteral("二号"))}));
        Settings().setString(QStringLiteral("fanqieSelectedAccountID"), QStringLiteral("acct-a"));
        // The job file must be written before open(), because the release manager loads it when
        // the shell is built.
        writeFile(FanqieUploadManager::jobsURL(), encodeFanqieUploadJobs({held, waiting, submitted}));
        open();
        const QString heldSong = QStringLiteral("library-") + out + QStringLiteral("/合同中");
        const QString gone = QStringLiteral("library-") + out + QStringLiteral("/删掉");

        chip(heldSong, heldSong + QStringLiteral("#0"))->click();
        child<QPushButton>(QStringLiteral("deleteSelection"))->click();
        QCOMPARE(shell->pageState().libraryMessage(), QStringLiteral("所选歌曲仍在合同或上传处理中，请先完成或取消该批次"));
        QVERIFY(QFileInfo::exists(kept));
        // A refused deletion changes nothing: the file stays, and so does the selection, so the
        // user can act on it again.
        QCOMPARE(shell->pageState().selectedLibraryIDs().size(), 1);

        child<QPushButton>(QStringLiteral("clearSelection"))->click();
        chip(gone, gone + QStringLiteral("#0"))->click();
        child<QPushButton>(QStringLiteral("deleteSelection"))->click();
        QCOMPARE(shell->pageState().libraryMessage(), QStringLiteral("已移至废纸篓 1 个版本"));
        QVERIFY(!QFileInfo::exists(out + QStringLiteral("/删掉/a.mp3")));
        // The file is moved into the desktop trash under the isolated data home, where it could be
        // restored, rather than erased.
        QVERIFY(QFileInfo::exists(home->dataHome() + QStringLiteral("/Trash/files/a.mp3")));
        QVERIFY(shell->pageState().selectedLibraryIDs().isEmpty());
        // The card goes only once its deferred deletion has been handled, hence the wait.
        QTRY_VERIFY(!shell->findChild<QWidget *>(QStringLiteral("song:") + gone));
        QVERIFY(child<QLabel>(QStringLiteral("libraryMessage"))->isVisible());

        // the deleted file's waiting job stops, found through its other spelling; a submitted one stays
        QHash<QString, FanqieUploadJob> stored;
        // Reads the jobs back from disk, which shows that the cancellation was saved and not just
        // made in memory.
        for (const FanqieUploadJob &j : decodeFanqieUploadJobs(readFile(FanqieUploadManager::jobsURL())))
            stored.insert(j.id, j);
        QCOMPARE(stored.value(waiting.id).state, QStringLiteral("已取消"));
        QCOMPARE(stored.value(waiting.id).detail, QStringLiteral("本地成品已删除，已停止自动发行"));
        QCOMPARE(stored.value(submitted.id).state, QStringLiteral("已提交"));
        QCOMPARE(stored.value(held.id).state, QStringLiteral("等待授权"));
    }

    void releaseAndMarkTheSelection()
    {
        // g: two versions; h: its second version finds no free suffix (the one-entry pool is used by an old job)
        QStringList gFiles{out + QStringLiteral("/晴天/1.mp3"), out + QStringLiteral("/晴天/2.mp3")};
        QStringList hFiles{out + QStringLiteral("/夜曲/1.mp3"), out + QStringLiteral("/夜曲/2.mp3")};
        for (const QString &f : gFiles + hFiles)
            writeFile(f);
        GenerationRecord g = generated(QStringLiteral("g"), gFiles);
        GenerationRecord h = generated(QStringLiteral("h"), hFiles);
        model->setGenerationRecords({g, h});
        FanqieAccount a = account(QStringLiteral("acct-a"), QStringLiteral("一号"));
        a.randomNaming = true;
        // With random naming on and a single suffix in the pool, one job that uses it is enough to
        // leave none for a later version of the same song.
        a.suffixPool = QStringList{QStringLiteral("DJ版")};
        Settings().setData(QStringLiteral("fanqieAccounts"), encodeFanqieAccounts({a}));
        Settings().setString(QStringLiteral("fanqieSelectedAccountID"), QStringLiteral("acct-a"));
        // Version index 5 lies beyond h's two files, so this job marks neither of them. Though
        // cancelled, it still takes up the only suffix.
        writeFile(FanqieUploadManager::jobsURL(),
                  encodeFanqieUploadJobs({releaseJob(QStringLiteral("acct-a"), QStringLiteral("h"), 5, QStringLiteral("已取消"))}));
        open();
        FanqieUploadManager &manager = *shell->fanqie();

        // release: queued, the batch refused (no lyrics pass the preflight), the page switched anyway
        chip(QStringLiteral("g"), QStringLiteral("g#0"))->click();
        child<QLineEdit>(QStringLiteral("librarySearch"))->setText(QStringLiteral("没有")); // hidden, still acted on
        QVERIFY(child<QPushButton>(QStringLiteral("launchRelease"))->isEnabled());
        child<QPushButton>(QStringLiteral("launchRelease"))->click();
        QCOMPARE(shell->pageState().page(), QStringLiteral("fanqie"));
        QVERIFY(shell->pageState().selectedLibraryIDs().isEmpty());
        // Job ids are made of the account, the record and the version index, so g#0 under acct-a
        // becomes "acct-a-g-0". The job stays queued even though the batch was refused.
        QVERIFY(manager.jobStore().find(QStringLiteral("acct-a-g-0")));
        QVERIFY(!manager.message().startsWith(QStringLiteral("已加入")));
        QCOMPARE(shell->pageState().libraryMessage(), manager.message());

        // mark: three versions, one of them cannot be queued
        shell->findChild<QPushButton *>(QStringLiteral("sidebar:library"))->click();
        // The earlier search would hide the cards that chip() has to find further down.
        child<QLineEdit>(QStringLiteral("librarySearch"))->clear();
        shell->pageState().setSelectedLibraryIDs({QStringLiteral("g#0"), QStringLiteral("g#1"), QStringLiteral("h#0"),
                                                  QStringLiteral("h#1")});
        // The selection was set on the page state and not by clicks, so the page gets a chance to
        // take it up before its button is used.
        QCoreApplication::processEvents();
        child<QPushButton>(QStringLiteral("markReleased"))->click();
        // Of the four selected versions g#0, g#1 and h#0 are marked, and h#1 fails for want of a
        // suffix. The message gives both counts and the reason.
        QCOMPARE(shell->pageState().libraryMessage(),
                 QStringLiteral("已标记 3 个版本为已发行；1 个版本未能加入发行队列：后缀重复或无可用后缀，请核对两个版本的命名设置"));
        // The selection is cleared even when some of the versions could not be marked.
        QVERIFY(shell->pageState().selectedLibraryIDs().isEmpty());
        for (const QString &id : {QStringLiteral("acct-a-g-0"), QStringLiteral("acct-a-g-1"), QStringLiteral("acct-a-h-0")})
            QCOMPARE(manager.jobStore().find(id)->releaseMark, std::optional<QString>(QStringLiteral("已发行")));
        // The version that failed must leave no half-made job behind.
        QVERIFY(!manager.jobStore().find(QStringLiteral("acct-a-h-1")));
        // Chips count from 1, so index 1 reads 版本 2. The mark shows without another visit to the
        // page.
        QCOMPARE(chip(QStringLiteral("g"), QStringLiteral("g#1"))->text(), QStringLiteral("版本 2 · 已发行"));

        // g#0 already has a job and a mark. Marking it again succeeds, and with no failures the
        // message is the short one without counts.
        shell->pageState().setSelectedLibraryIDs({QStringLiteral("g#0")});
        child<QPushButton>(QStringLiteral("markReleased"))->click();
        QCOMPARE(shell->pageState().libraryMessage(), QStringLiteral("已标记所选版本为已发行。"));
    }

    // The second account's name holds tags, to check that the picker shows it letter for letter
    // and not as formatted text.
    void pickerSwitchesAccountsAndClearsTheMessage()
    {
        Settings().setData(QStringLiteral("fanqieAccounts"),
                           encodeFanqieAccounts({account(QStringLiteral("acct-a"), QStringLiteral("一号")),
                                                 account(QStringLiteral("acct-b"), QStringLiteral("<b>二号</b>"))}));
        Settings().setString(QStringLiteral("fanqieSelectedAccountID"), QStringLiteral("acct-a"));
        open();
        FanqieUploadManager &manager = *shell->fanqie();
        auto *picker = child<QComboBox>(QStringLiteral("releaseAccountPicker"));
        QVERIFY(picker->isEnabled());
        QCOMPARE(picker->itemText(1), QStringLiteral("<b>二号</b>"));

        // while the manager works the switch is refused: the picker shows the account still selected
        shell->pageState().setLibraryMessage(QStringLiteral("旧消息"));
        manager.setIsWorking(true);
        picker->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt sends only for a choice by the user,
        // so the test emits it to stand for that choice.
        Q_EMIT picker->activated(1);
        QCOMPARE(manager.selectedAccountID(), QStringLiteral("acct-a"));
        QCOMPARE(picker->currentText(), QStringLiteral("一号"));
        // The old message goes even when the switch is refused.
        QVERIFY(shell->pageState().libraryMessage().isEmpty());

        manager.setIsWorking(false);
        shell->pageState().setLibraryMessage(QStringLiteral("旧消息"));
        picker->setCurrentIndex(1);
        Q_EMIT picker->activated(1);
        QCOMPARE(manager.selectedAccountID(), QStringLiteral("acct-b"));
        QCOMPARE(picker->currentText(), QStringLiteral("<b>二号</b>"));
        QVERIFY(shell->pageState().libraryMessage().isEmpty());
    }

    // The two jobs are for different versions of the same song under different accounts. Only the
    // selected account's job may mark its chip as released.
    void releasedChipsAndThePicker()
    {
        writeFile(out + QStringLiteral("/晴天/1.mp3"));
        writeFile(out + QStringLiteral("/晴天/2.mp3"));
        coverAt(out + QStringLiteral("/晴天"), QColor(120, 60, 200));
        GenerationRecord r = generated(QStringLiteral("g"), {out + QStringLiteral("/晴天/1.mp3"), out + QStringLiteral("/晴天/2.mp3")});
        r.title = QStringLiteral("晴天");
        model->setGenerationRecords({r});
        FanqieUploadJob mine = releaseJob(QStringLiteral("acct-a"), QStringLiteral("g"), 1, QStringLiteral("已上架"));
        FanqieUploadJob other = releaseJob(QStringLiteral("acct-b"), QStringLiteral("g"), 0, QStringLiteral("已上架"));
        Settings().setData(QStringLiteral("fanqieAccounts"),
                           encodeFanqieAccounts({account(QStringLiteral("acct-a"), QStringLiteral("一号")),
                                                 account(QStringLiteral("acct-b"), QStringLiteral("二号"))}));
        Settings().setString(QStringLiteral("fanqieSelectedAccountID"), QStringLiteral("acct-a"));
        writeFile(FanqieUploadManager::jobsURL(), encodeFanqieUploadJobs({mine, other}));
        open();
        QCOMPARE(chip(QStringLiteral("g"), QStringLiteral("g#0"))->text(), QStringLiteral("版本 1")); // another account's job
        QCOMPARE(chip(QStringLiteral("g"), QStringLiteral("g#1"))->text(), QStringLiteral("版本 2 · 已发行"));
        auto *picker = child<QComboBox>(QStringLiteral("releaseAccountPicker"));
        QCOMPARE(picker->count(), 2);
        QCOMPARE(picker->currentText(), QStringLiteral("一号"));
        // The cap keeps a long account name from stretching the row.
        QVERIFY(picker->maximumWidth() <= 280);
        chip(QStringLiteral("g"), QStringLiteral("g#0"))->click(); // one song partly selected, for the picture
        // The picture is taken only when this variable names a folder. Without it the test ends
        // with the checks above.
        const QString dir = qEnvironmentVariable("HV_ARTIFACTS");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            QCoreApplication::processEvents();
            QVERIFY(shell->grab().save(QDir(dir).filePath(QStringLiteral("library-page.png"))));
        }
    }

    void revealAndPlay()
    {
        QList<QUrl> opened;
        // Catches the address that would be opened, so that nothing on the desktop starts. It
        // refers to a local list, so it must not outlive this test.
        Desktop::setOpener([&](const QUrl &url) { opened << url; });
        // An unescaped "#" would start a URL fragment and cut the path short. The comparison below
        // requires the whole folder name to arrive.
        writeFile(out + QStringLiteral("/a #1/1.mp3"));
        open();
        const QString song = QStringLiteral("library-") + out + QStringLiteral("/a #1");
        card(song)->findChild<QPushButton *>(QStringLiteral("reveal"))->click(); // no file manager on this bus
        QTRY_COMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(out + QStringLiteral("/a #1"))});
        QStringList alerts;
        connect(model.get(), &AppModel::alertRequested, this, [&](const QString &t) { alerts << t; });
        // Sets the path directly, so the play button can be seen to turn into 暂停 without any sound
        // being played.
        model->setPlayingPath(out + QStringLiteral("/a #1/1.mp3"));
        QTRY_COMPARE(card(song)->findChild<QPushButton *>(QStringLiteral("play"))->text(), QStringLiteral("暂停"));
    }

    // Adaptive columns at least 340 wide share the page's width; a few songs leave no scroll bar,
    // a dozen bring one: either way the cards reach the right edge.
    void columnsFillTheWidth_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("songs");
        QTest::addColumn<int>("columns");
        QTest::newRow("1280, three songs") << 1280 << 3 << 2;
        QTest::newRow("1280, a dozen songs") << 1280 << 12 << 2;
        QTest::newRow("1600") << 1600 << 12 << 3;
        QTest::newRow("1900, the page at its widest") << 1900 << 12 << 4;
    }
    void columnsFillTheWidth()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, songs);
        QFETCH(int, columns);
        GenerationRecordList records;
        for (int i = 0; i < songs; ++i) {
            const QString file = out + QStringLiteral("/s%1/1.mp3").arg(i);
            writeFile(file);
            records.append(generated(QStringLiteral("g%1").arg(i), {file}));
        }
        model->setGenerationRecords(records);
        open();
        // The resize comes after the page is open, so the grid has to lay its columns out again
        // for the new width.
        shell->resize(windowWidth, 820);
        LazyRowView *grid = page()->grid();
        // Waits until at least one full row of cards is live: 2 for the row with three songs at
        // 1280, 3 for twelve at 1600.
        QTRY_COMPARE(grid->liveRowCount() >= std::min(songs, columns), true);
        QCoreApplication::processEvents();
        // The map sorts by left edge, so its size is the number of columns and its last entry is
        // the rightmost card.
        QMap<int, QRect> firstRow; // by left edge
        int top = -1;
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            const QRect r = grid->visualRect(grid->model()->index(row, 0));
            // The first card's top edge defines the first row, and -1 means it has not been read
            // yet. Cards with the same top belong to that row.
            if (top < 0)
                top = r.top();
            if (r.top() == top)
                firstRow.insert(r.left(), r);
        }
        const QString seen = QStringLiteral("%1 columns from %2 to %3 in %4").arg(firstRow.size()).arg(firstRow.firstKey()).arg(firstRow.last().right()).arg(grid->viewport()->width());
        QVERIFY2(firstRow.size() == std::min(songs, columns), qPrintable(seen));
        for (const QRect &r : std::as_const(firstRow))
            QVERIFY2(r.width() >= 340, qPrintable(QString::number(r.width())));
        // A row with fewer songs than columns would end before the edge, so the right side is
        // checked only for a full one.
        if (songs >= columns) {
            // The last column ends at the right edge, less the spacing around a card.
            const int right = firstRow.last().right();
            const int edge = grid->viewport()->width();
            // QRect::right() is the last pixel inside the card. With a viewport 1000 wide it must
            // lie between 980 and 999: inside the view, with no more than the spacing left over.
            QVERIFY2(right < edge && right >= edge - 20, qPrintable(QStringLiteral("%1 of %2").arg(right).arg(edge)));
        }
    }

    void tenThousandTracksKeepFewLiveCards()
    {
        GenerationRecordList records;
        for (int i = 0; i < 5000; ++i) {
            // The files really have to exist, as the catalogue drops tracks whose file is missing.
            const QString folder = out + QStringLiteral("/s%1").arg(i);
            writeFile(folder + QStringLiteral("/1.mp3"));
            writeFile(folder + QStringLiteral("/2.mp3"));
            records.append(generated(QStringLiteral("g%1").arg(i), {folder + QStringLiteral("/1.mp3"), folder + QStringLiteral("/2.mp3")}));
        }
        model->setGenerationRecords(records);
        open();
        LazyRowView *grid = page()->grid();
        // The model has one row for each song, not for each track, and holds all 5000 of them
        // however few cards are built.
        QCOMPARE(grid->model()->rowCount(), 5000);
        // Waits for the first cards, because a count of zero would pass the upper limit without
        // showing anything.
        QTRY_VERIFY(grid->liveRowCount() > 0);
        // 40 is a generous bound for what fits near the viewport. Building a card for each song
        // would exceed it by far.
        QVERIFY2(grid->liveRowCount() < 40, qPrintable(QString::number(grid->liveRowCount())));
    }
};

// Supplies main() and the application object that initTestCase reaches through qApp. The moc
// include below is needed because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(TestLibraryPage)
#include "tst_librarypage.moc"
