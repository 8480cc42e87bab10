// The release queue's readings of the site in the account's real headless Chromium against the
// creator-site stand-in: an interrupted batch recovered by a fresh manager (as after a restart) from
// the page the browser still shows or from the works list, the works page's rows, and the automatic
// queue's probe of the upload form. One browser serves every case; each case starts a fresh manager
// whose session reuses the running browser, and the pages a case opened are closed after it.

#include "../ReleaseFixture.h"
#include "CreatorSiteStandin.h"
#include "release/browser/ChromeUploadSession.h"
#include "base/JsonWriter.h"
#include "release/browser/ReleaseSite.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <csignal>

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

namespace {

// The driver session and the manager built for each case both use this ID, so both work in the
// same account's browser. A case that needs an untouched profile has to bring an ID of its own.
const QString accountID = u"6a1f0c2e-8b3d-4e5f-a617-28394a5b6c7d"_s;
const QString musicianID = u"7100000000100"_s;
const QString worksPath = u"/creator/music/finished/ugc"_s;
// The same value goes into a page's sessionStorage under hvReleaseBatchID and into the jobs'
// uploadBatchID. That match is what ties an open window to its stored batch.
const QString tag = u"4D1C2B7A-0E5F-4A39-9C11-2F6B8D0A7E33"_s;

// A page-script string literal.
QString js(const QString &text) { return json::jsString(text); }

// The musician listed here has to be the one the jobs and the manager select, so the account and
// the jobs agree on who publishes.
FanqieAccount knownAccount(const QString &id)
{
    FanqieAccount a = account(id, u"主号"_s);
    a.musicians = QList<FanqieMusician>{FanqieMusician{musicianID, u"林晚星"_s, {}, {}}};
    return a;
}

// Relies on Linux's /proc, where a process keeps its folder until it has been reaped, so a process
// that has just exited can still count as running for a moment.
bool running(qint64 pid) { return QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }

// Chromium processes whose command line names the profile folder.
int chromiumsOf(const QString &profile)
{
    int n = 0;
    for (const QString &pid : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile cmdline(u"/proc/"_s + pid + u"/cmdline"_s);
        // Names that aren't numbers, such as "self", convert to 0 and are skipped. A process that
        // ends between the listing and the open fails to open and isn't counted. The arguments in
        // cmdline are separated by zero bytes, which a search through the raw bytes passes over.
        if (pid.toLongLong() > 0 && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(profile.toUtf8()))
            ++n;
    }
    return n;
}

} // namespace

class TestQueueChromium : public QObject
{
    Q_OBJECT
    std::unique_ptr<ReleaseFixture> fx;
    CreatorSiteStandin site;
    // It gets the same scenario as site in the cases that load it, so a different outcome there
    // can come from the address alone.
    CreatorSiteStandin elsewhere; // the same site on another port
    // The test's own connection to the account's browser: it opens and drives the pages a case
    // starts from, as the earlier run of the program and the user left them.
    std::unique_ptr<ChromeUploadSession> driver;
    std::unique_ptr<FanqieUploadManager> m;
    // Job ID and fast flag of each call to the songMaterials factory. The factory sends no files,
    // so this list is the evidence that the manager chose to upload.
    QList<QPair<QString, bool>> uploads;
    // Collected from the driver and from the managers' sessions. As a set it holds a shared
    // browser once, and cleanupTestCase waits for each entry to end.
    QSet<qint64> pids;
    QString songs;

    // The cast holds because manager() sets no session factory and so gets the default Chromium
    // session. A replaced factory would make it invalid.
    ChromeUploadSession *session() { return static_cast<ChromeUploadSession *>(m->chrome().get()); }
    void track(ChromeUploadSession *s)
    {
        if (s && s->processID())
            pids.insert(*s->processID());
    }

    std::optional<QJsonValue> evaluate(ChromeUploadSession *s, const QString &script)
    {
        // A timeout, a script error and a missing value all come back as nullopt, so a caller
        // comparing with true sees a plain mismatch.
        const auto value = await(s->evaluate(script), 30000);
        if (!value.done || value.error || !value.value)
            return std::nullopt;
        return *value.value;
    }
    bool waitFor(ChromeUploadSession *s, const QString &condition, int ms = 20000)
    {
        // The double negation turns any script value into a boolean: a found element gives true, a
        // null from querySelector gives false. A nullopt, as from a page in the middle of
        // navigating, also differs from true and is simply tried again until the time runs out.
        return QTest::qWaitFor([&] { return evaluate(s, u"!!("_s + condition + u')') == QJsonValue(true); }, ms);
    }
    // The manager's attached page shows any address, the manager's own navigation refusing other sites.
    bool load(const QUrl &url)
    {
        ChromeUploadSession *s = session();
        if (const auto connected = await(s->connect(), 60000); !connected.done || connected.error)
            return false;
        track(s);
        // The command's own reply is ignored; the wait below decides. It checks the address as
        // well as readyState, since the previous page may already be complete and would otherwise
        // pass for the new one.
        await(s->command(u"Page.navigate"_s, QJsonObject{{u"url"_s, url.toString()}}), 30000);
        return waitFor(s, u"document.readyState === 'complete' && location.href === "_s + js(url.toString()));
    }
    QJsonArray pages()
    {
        const auto list = await(driver->endpointJson(u"/json/list"_s), 20000);
        QJsonArray out;
        if (list.value)
            for (const QJsonValue &t : list.value->toArray())
                if (t[u"type"].toString() == u"page")
                    out.append(t);
        return out;
    }
    bool isOpen(const QString &target)
    {
        for (const QJsonValue &t : pages())
            if (t[u"id"].toString() == target)
                return true;
        return false;
    }
    int pagesAt(const QString &path)
    {
        int n = 0;
        for (const QJsonValue &t : pages())
            n += QUrl(t[u"url"].toString()).path() == path;
        return n;
    }

    // A new window of the upload page in the account's browser, with its form shown.
    bool openUploadWindow()
    {
        const auto opened = await(driver->newUploadPage(site.url(ReleaseSite::uploadPath)), 60000);
        // Waiting for the Next button matters because typeTitles looks its inputs up at once and
        // doesn't wait for them.
        return opened.done && !opened.error && waitFor(driver.get(), u"document.querySelector('.next-btn')"_s);
    }
    void typeTitles(const QStringList &titles)
    {
        // Title i goes into the i-th title input, so the form needs at least as many rows as there
        // are titles. Setting value from a script fires no event, so the bubbling input event is
        // sent by hand for the page's listeners to notice the text.
        for (int i = 0; i < titles.size(); ++i)
            QCOMPARE(evaluate(driver.get(), uR"((() => { const el = document.querySelectorAll('input[placeholder*="作品名称"]')[%1];
                el.value = %2; el.dispatchEvent(new Event('input', { bubbles: true })); return true; })())"_s
                                                .arg(i)
                                                .arg(js(titles.at(i)))),
                     QJsonValue(true));
    }
    void click(const QString &selector, const QString &text = {})
    {
        // One expression serves both the wait and the click. With a text given, it picks the first
        // match whose trimmed text is exactly equal, so "个人" doesn't hit a longer option that
        // merely contains it.
        const QString find = text.isEmpty() ? u"document.querySelector(%1)"_s.arg(js(selector))
                                            : u"[...document.querySelectorAll(%1)].find(e => e.textContent.trim() === %2)"_s.arg(js(selector), js(text));
        QVERIFY2(waitFor(driver.get(), find), qPrintable(selector + u' ' + text));
        QCOMPARE(evaluate(driver.get(), u"(() => { %1.click(); return true; })()"_s.arg(find)), QJsonValue(true));
    }
    // The batch's window as the earlier run left it: the titles typed, the batch tag stored, the
    // form submitted and the contract signed up to the state the scenario's signOutcome gives.
    void driveToTheContract(const QStringList &titles)
    {
        QVERIFY(openUploadWindow());
        typeTitles(titles);
        // setItem returns undefined, so the comma expression ends in true to give evaluate a value
        // to report. sessionStorage belongs to this one tab, which is why the tag can identify the
        // window.
        QVERIFY(evaluate(driver.get(), u"sessionStorage.setItem('hvReleaseBatchID', %1), true"_s.arg(js(tag))));
        click(u".next-btn"_s);
        click(u".auth-type-card"_s);
        click(u".identity-select .arco-select-view-input"_s);
        click(u".arco-select-option"_s, u"个人"_s);
        // The select must show the choice before the next step is pressed; otherwise the press
        // could come before the page has taken it in.
        QVERIFY(waitFor(driver.get(), u"document.querySelector('.identity-select .arco-select-view-value').textContent === '个人'"_s));
        click(u".auth-left button"_s, u"下一步"_s);
        click(u".contract-preview button"_s, u"确认签署"_s);
        // Either button text will do, because the scenario's signOutcome decides which one
        // appears.
        QVERIFY(waitFor(driver.get(), u"[...document.querySelectorAll('button')].some(b => ['合同生成中', '跳转授权'].includes(b.textContent.trim()))"_s));
    }

    FanqieUploadJob job(const QString &title, const QString &state)
    {
        // The IDs derive from the title: "甲歌" gives "job-甲歌" and "rec-甲歌". Two jobs in one case
        // therefore need different titles, or they would share an ID and an audio file.
        FanqieUploadJob j;
        j.id = u"job-"_s + title;
        j.recordID = u"rec-"_s + title;
        j.title = title;
        j.audioPath = makeTaggedAudio(songs, j.id + u".mp3"_s, j.id);
        j.lyrics = title + u"的歌词"_s;
        j.state = state;
        j.detail = u"等待上传"_s;
        j.accountID = accountID;
        j.musicianID = musicianID;
        return j;
    }
    void seed(const FanqieUploadJobList &jobs)
    {
        // The manager exposes its store as const, so the cast is needed to replace the jobs.
        // Persisting right after keeps the file equal to memory, which lets a case compare
        // onDisk() with what it seeded.
        const_cast<FanqieJobStore &>(m->jobStore()).reset(jobs);
        QVERIFY(m->persist());
    }
    // Reads the file rather than the manager's memory, so the checks see what a restart would
    // load. An unreadable file gives an empty list, and a lookup by ID then gives nullopt.
    FanqieUploadJobList onDisk() const { return readFanqieUploadJobsFile(FanqieUploadManager::jobsURL()).value_or(FanqieUploadJobList{}); }
    std::optional<FanqieUploadJob> onDisk(const QString &id) const
    {
        for (const FanqieUploadJob &j : onDisk())
            if (j.id == id)
                return j;
        return std::nullopt;
    }
    std::unique_ptr<FanqieUploadManager> manager()
    {
        FanqieUploadManager::Factories f; // the default session: the account's own Chromium
        f.webView = [](const QString &id) { return std::make_shared<CountingWebView>(id); };
        // Takes the place of the step that handles a song's files: it notes the call and finishes
        // at once, so a started upload gets past this point without sending anything.
        f.songMaterials = [this](FanqieUploadJob job, bool fast) -> QCoro::Task<> {
            uploads.append({job.id, fast});
            co_return;
        };
        auto made = std::make_unique<FanqieUploadManager>(f);
        made->setSelectedAccountID(accountID);
        made->setSelectedMusicianID(musicianID);
        made->setArtist(u"林晚星"_s);
        made->setMusicianCandidates({FanqieMusician{musicianID, u"林晚星"_s, {}, {}}});
        return made;
    }
    int nextPresses() const
    {
        int n = 0;
        for (const QJsonValue &e : site.events(u"press"_s))
            n += e[u"button"].toString() == u"next";
        return n;
    }

private slots:
    void initTestCase()
    {
        fx = std::make_unique<ReleaseFixture>();
        Settings s;
        s.setString(u"fanqieSiteHost"_s, QString::fromLatin1(CreatorSiteStandin::siteHost));
        s.setString(u"fanqieSiteScheme"_s, u"http"_s);
        s.setString(u"fanqieSitePort"_s, QString::number(site.port()));
        s.setString(u"esignHost"_s, QString::fromLatin1(CreatorSiteStandin::esignHost));
        s.setString(u"chromiumPath"_s, QStringLiteral(HV_TEST_SOURCE_DIR "/../scripts/chromium-wrapper"));
        s.sync();
        fx->storeAccounts({knownAccount(accountID)}, accountID);
        songs = fx->home.path() + u"/songs"_s;
        QDir().mkpath(songs);
        QImage cover(1440, 1440, QImage::Format_RGB32);
        cover.fill(Qt::darkCyan);
        QVERIFY(cover.save(songs + u"/封面.jpg"_s, "JPEG"));
        driver = std::make_unique<ChromeUploadSession>(accountID);
        // This first connection brings up the browser that the later managers reuse, hence the
        // longer time limit.
        const auto connected = await(driver->connect(), 90000);
        QVERIFY2(connected.done && !connected.error, qPrintable(errorOf(connected.error)));
        track(driver.get());
    }
    void init()
    {
        // The cases compare absolute counts of presses and uploads, so both records have to start
        // empty. The manager comes last, once the site is back in its starting state.
        site.resetState();
        site.setScenario({{u"esign"_s, false}});
        elsewhere.setScenario({});
        uploads.clear();
        m = manager();
    }
    void cleanup()
    {
        // The process ID has to be taken before the manager goes, because the session is reached
        // through it. The manager is then gone before its pages are closed under it.
        if (m)
            track(session());
        m.reset();
        // Every page the case opened goes; a blank one keeps the browser's window.
        await(driver->endpointJson(u"/json/new?about:blank"_s, "PUT"), 20000);
        for (const QJsonValue &t : pages())
            if (t[u"url"].toString() != u"about:blank")
                await(driver->endpointText(u"/json/close/"_s + t[u"id"].toString()), 20000);
    }
    void cleanupTestCase()
    {
        m.reset();
        // The driver is still null if initTestCase stopped before creating it.
        if (driver) {
            await(driver->closeBrowser(), 10000);
            driver.reset();
        }
        // Each browser gets up to ten seconds to end by itself and is killed after that. The
        // fixture, whose home folder holds the songs, is dropped last, when the browsers have been
        // dealt with. as_const keeps the loop from detaching the shared set.
        for (qint64 pid : std::as_const(pids)) {
            (void)QTest::qWaitFor([&] { return !running(pid); }, 10000);
            if (running(pid))
                ::kill(pid_t(pid), SIGKILL);
        }
        fx.reset();
    }

    // A restart finds the batch's window past the signature, or no window and the works list
    // accepting the bound works: the batch is booked either way and its window closed.
    void aFreshManagerBooksTheInterruptedBatch_data()
    {
        QTest::addColumn<QString>("page"); // "generating", "ready", "none"
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("states");
        // Both page rows share this message while the works-list row has another, so the message
        // also shows which of the two roads the recovery took.
        const QString fromPage = u"本批已完成，已同步官网合同生成状态"_s;
        QTest::newRow("the batch page shows 合同生成中") << u"generating"_s << fromPage << QStringList{u"已提交"_s, u"已提交"_s};
        QTest::newRow("the batch page leads to signing") << u"ready"_s << fromPage << QStringList{u"已提交"_s, u"已提交"_s};
        QTest::newRow("no batch page, the works list 审核中 and 已上架")
            << u"none"_s << u"已从番茄作品列表核对本批回执"_s << QStringList{u"审核中"_s, u"已上架"_s};
    }
    void aFreshManagerBooksTheInterruptedBatch()
    {
        QFETCH(QString, page);
        QFETCH(QString, message);
        QFETCH(QStringList, states);
        // The state, the batch tag and the started mark together describe a batch whose files had
        // gone out before the program stopped.
        FanqieUploadJobList batch{job(u"甲歌"_s, u"合同预览"_s), job(u"乙歌"_s, u"合同预览"_s)};
        for (FanqieUploadJob &j : batch) {
            j.uploadBatchID = tag;
            j.materialSubmissionStarted = true;
        }
        if (page == u"none") {
            // With no window left, these IDs are the link to the site: each job carries the ID of
            // the work added below under the same title.
            batch[0].officialWorkID = u"7300000000001"_s;
            batch[1].officialWorkID = u"7300000000002"_s;
            site.addWork(u"7300000000001"_s, u"甲歌"_s, u"审核中"_s);
            site.addWork(u"7300000000002"_s, u"乙歌"_s, u"已上架"_s);
        } else {
            // The driver types titles and nothing else, so row validation is off to let Next
            // through, and the confirmation dialog is off because driveToTheContract goes straight
            // on to the authorisation card.
            site.setScenario({{u"esign"_s, false}, {u"rows"_s, 2}, {u"validateRows"_s, false}, {u"confirmModal"_s, false},
                              {u"signOutcome"_s, page == u"ready" ? u"ready"_s : u"generating"_s}});
            driveToTheContract({u"甲歌"_s, u"乙歌"_s});
        }
        seed(batch);
        m->saveReceipts({{batch[0].id, u"pending"_s}, {batch[1].id, u"pending"_s}});
        // Taken before the recovery, which is expected to close this window. The works-list case
        // opened none, so the driver's target would say nothing there.
        const std::optional<QString> window = page == u"none" ? std::nullopt : driver->targetID();

        // The flag is raised by hand first, because its clearing is the sign that the recovery has
        // ended. Left false, the wait below would pass at once.
        m->setIsWorking(true);
        m->recoverInterruptedBatch(batch, {batch[0].id, batch[1].id}, false);
        QTRY_VERIFY_WITH_TIMEOUT(!m->isWorking(), 90000);
        track(session());

        QCOMPARE(m->message(), message);
        for (int i = 0; i < 2; ++i) {
            const std::optional<FanqieUploadJob> stored = onDisk(batch[i].id);
            QVERIFY(stored);
            QCOMPARE(stored->state, states.at(i));
            QCOMPARE(stored->releaseMark, std::optional<QString>(FanqieUploadJob::releasedMark));
            // The receipts were seeded as "pending", so "confirmed" shows that the recovery
            // settled them along with the job's state and mark.
            QCOMPARE(m->submissionReceipts().value(batch[i].id), u"confirmed"_s);
        }
        // The batch's window, or the works list opened for the check, is gone.
        QCOMPARE(pagesAt(worksPath), 0);
        if (window)
            QVERIFY(!isOpen(*window));
        QVERIFY(uploads.isEmpty());
        QCOMPARE(nextPresses(), page == u"none" ? 0 : 1); // only the earlier run's
    }

    // The batch's form with a title left out or typed twice is no proof of the batch: nothing is
    // pressed and the window stays for the user.
    void aFormThatIsNotTheBatchStays_data()
    {
        QTest::addColumn<QStringList>("typed");
        // An empty string stands for the title left out. In the second row "甲歌" fills both inputs,
        // so "乙歌" appears nowhere although the number of filled titles is right.
        QTest::newRow("one title missing") << QStringList{u"甲歌"_s, u""_s};
        QTest::newRow("a title twice") << QStringList{u"甲歌"_s, u"甲歌"_s};
    }
    void aFormThatIsNotTheBatchStays()
    {
        QFETCH(QStringList, typed);
        site.setScenario({{u"esign"_s, false}, {u"rows"_s, 2}});
        QVERIFY(openUploadWindow());
        typeTitles(typed);
        // Both keys get the batch's tag, since arg() replaces every %1. The stored identity thus
        // matches the jobs, and the typed titles are what doesn't fit.
        QVERIFY(evaluate(driver.get(), u"sessionStorage.setItem('hvReleaseBatchID', %1); sessionStorage.setItem('hvMaterialRejectedBatch', %1); true"_s.arg(js(tag))));
        FanqieUploadJobList batch{job(u"甲歌"_s, u"待网页提交"_s), job(u"乙歌"_s, u"待网页提交"_s)};
        for (FanqieUploadJob &j : batch) {
            j.uploadBatchID = tag;
            j.materialSubmissionStarted = true;
        }
        seed(batch);
        const std::optional<QString> window = driver->targetID();
        QVERIFY(window);

        m->setIsWorking(true);
        m->recoverInterruptedBatch(batch, {batch[0].id, batch[1].id}, false);
        QTRY_VERIFY_WITH_TIMEOUT(!m->isWorking(), 90000);
        track(session());

        QCOMPARE(m->message(), u"原批次身份、素材或提交阶段尚未确认；已保留页面，禁止整批重传，请核对官网记录"_s);
        // Compares whole jobs, so a change to any compared field, such as the state or the batch
        // tag, fails the case.
        QCOMPARE(onDisk(), batch);
        QVERIFY(isOpen(*window));
        QCOMPARE(nextPresses(), 0);
        QVERIFY(uploads.isEmpty());
    }

    // The works page's rows in the attached page: a good row, a row with two IDs, a row whose ID is
    // too short, a 待授权 row with a long ID, and a row with two states.
    void theWorksPageRows_data()
    {
        QTest::addColumn<bool>("onSite");
        QTest::addColumn<QString>("message");
        // The two counted works are 甲歌 and 丁歌. 乙歌 has two IDs, 丙歌 an ID of nine digits and 戊歌 two
        // states, so those three rows are passed over.
        QTest::newRow("the works page") << true << u"已核对当前网页 2 首；未显示的作品保持原状态，可搜索作品或翻页后继续核对"_s;
        QTest::newRow("a copy on another port") << false << u"请先打开 Chrome 官网成品发行列表"_s;
    }
    void theWorksPageRows()
    {
        QFETCH(bool, onSite);
        QFETCH(QString, message);
        // Nineteen digits are more than a JavaScript number holds exactly: near 7.3e18
        // neighbouring doubles lie 1024 apart, so the final 123 would be lost. The ID has to stay
        // text all the way to match the job.
        const QString longID = u"7300000000000000123"_s;
        const QJsonObject scenario{{u"works"_s, QJsonArray{
            QJsonObject{{u"id"_s, u"7300000000001"_s}, {u"title"_s, u"甲歌"_s}, {u"state"_s, u"已上架"_s}},
            QJsonObject{{u"ids"_s, QJsonArray{u"7300000000002"_s, u"7300000000009"_s}}, {u"title"_s, u"乙歌"_s}, {u"state"_s, u"审核中"_s}},
            QJsonObject{{u"id"_s, u"730000003"_s}, {u"title"_s, u"丙歌"_s}, {u"state"_s, u"已上架"_s}},
            QJsonObject{{u"id"_s, longID}, {u"title"_s, u"丁歌"_s}, {u"state"_s, u"待授权"_s}},
            QJsonObject{{u"id"_s, u"7300000000005"_s}, {u"title"_s, u"戊歌"_s}, {u"states"_s, QJsonArray{u"审核中"_s, u"已上架"_s}}}}}};
        site.setScenario(scenario);
        elsewhere.setScenario(scenario);
        FanqieUploadJobList jobs{job(u"甲歌"_s, u"待上传"_s), job(u"乙歌"_s, u"待上传"_s), job(u"丙歌"_s, u"待上传"_s),
                                 job(u"丁歌"_s, u"待上传"_s), job(u"戊歌"_s, u"待上传"_s)};
        // Even the doubtful rows have a job bound to an ID they show, so a job left unchanged
        // means the row was turned down and not that nothing matched.
        const QStringList ids{u"7300000000001"_s, u"7300000000002"_s, u"730000003"_s, longID, u"7300000000005"_s};
        for (int i = 0; i < 5; ++i)
            jobs[i].officialWorkID = ids.at(i);
        seed(jobs);
        const QUrl works = onSite ? site.url(worksPath) : elsewhere.url(worksPath);
        QVERIFY(load(works));
        QVERIFY(waitFor(session(), u"document.querySelectorAll('tbody tr').length === 5"_s));

        m->syncVisibleOfficialWorks();
        // Checked straight after the call, because the wait for the flag to clear would also pass
        // if the check had never begun.
        QVERIFY(m->checkingOfficialStatus());
        QTRY_VERIFY_WITH_TIMEOUT(!m->checkingOfficialStatus(), 60000);
        QCOMPARE(m->message(), message);
        // The site's 待授权 is stored as 等待授权, while 已上架 is kept as it is. Jobs of rejected rows stay
        // at 待上传.
        const QStringList expected = onSite ? QStringList{u"已上架"_s, u"待上传"_s, u"待上传"_s, u"等待授权"_s, u"待上传"_s}
                                            : QStringList(5, u"待上传"_s);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(onDisk(jobs[i].id)->state, expected.at(i));
    }

    // The automatic queue hands its first waiting song to the upload only while the attached page
    // shows the site's upload form with a song row.
    void theProbeOfTheUploadForm_data()
    {
        QTest::addColumn<QString>("where"); // "form", "loading", "works", "look-alike", "other port"
        QTest::addColumn<bool>("uploaded");
        QTest::newRow("a song row shows") << u"form"_s << true;
        QTest::newRow("before the form") << u"loading"_s << false;
        QTest::newRow("the works list") << u"works"_s << false;
        QTest::newRow("a look-alike host") << u"look-alike"_s << false;
        QTest::newRow("a copy on another port") << u"other port"_s << false;
    }
    void theProbeOfTheUploadForm()
    {
        QFETCH(QString, where);
        QFETCH(bool, uploaded);
        // 600000 ms is ten minutes, far beyond the 60 seconds allowed for the probe, so the form
        // can't turn up halfway through the "loading" case. Elsewhere it appears after 300 ms.
        const QJsonObject scenario{{u"esign"_s, false}, {u"formDelayMs"_s, where == u"loading" ? 600000 : 300}};
        site.setScenario(scenario);
        elsewhere.setScenario(scenario);
        const FanqieUploadJob waiting = job(u"夜空"_s, u"待上传"_s);
        seed({waiting});
        m->setAutomaticQueue(true);
        const QUrl url = where == u"works" ? site.url(worksPath)
                       : where == u"other port" ? elsewhere.url(ReleaseSite::uploadPath)
                       : where == u"look-alike" ? site.url(ReleaseSite::uploadPath, u"www.other.test"_s)
                                                : site.url(ReleaseSite::uploadPath);
        QVERIFY(load(url));
        if (where == u"loading")
            QVERIFY(waitFor(session(), u"document.querySelector('.page-loading')"_s));
        else if (where != u"works")
            QVERIFY(waitFor(session(), u"document.querySelector('input[placeholder*=\"作品名称\"]')"_s));

        m->processAutomaticQueue({});
        QVERIFY(m->autoProbeInFlight());
        QTRY_VERIFY_WITH_TIMEOUT(!m->autoProbeInFlight(), 60000);
        if (!uploaded) {
            QVERIFY(!m->isWorking());
            QVERIFY(uploads.isEmpty());
            QCOMPARE(onDisk(waiting.id)->state, u"待上传"_s);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m->isWorking(), 90000);
        QCOMPARE(uploads.size(), 1);
        QCOMPARE(uploads.first().first, waiting.id);
        // The recording factory lets the upload step finish, so the job moves on from 待上传 to the
        // state of waiting for submission on the page.
        QCOMPARE(onDisk(waiting.id)->state, u"待网页提交"_s);
    }

    // Skipping a run of an account whose Chromium never ran starts none, whether its batch was
    // only just started or none runs.
    void aSkipStartsNoChromium_data()
    {
        QTest::addColumn<bool>("batchStarted");
        QTest::newRow("no batch runs") << false;
        QTest::newRow("the run's batch just started") << true;
    }
    void aSkipStartsNoChromium()
    {
        QFETCH(bool, batchStarted);
        // An account no other case uses, so any process or port file found under its profile would
        // come from this case.
        const QString other = u"0b7e4c2a-9d1f-4a6b-8c3e-5f2a1d0e9b47"_s;
        m->setAccounts({knownAccount(accountID), knownAccount(other)});
        m->setSelectedAccountID(other);
        m->setSelectedMusicianID(musicianID);
        FanqieUploadJob j = job(u"晨光"_s, u"预检通过"_s);
        j.accountID = other;
        seed({j});
        DailyMusicRun run;
        run.id = u"run-1"_s;
        // The run points to its songs by record ID, and the job made above carries the same one.
        // That is how skipping the run reaches the job.
        run.requestIDs = {j.recordID};
        if (batchStarted) {
            // The test doesn't return to the event loop between this start and the skip below, so
            // the skip meets the batch at its very beginning.
            m->startBatchUpload(QSet<QString>{j.recordID}, std::nullopt);
            QVERIFY2(m->isWorking(), qPrintable(m->message()));
        }
        m->skipArtistBatch(run);
        QCOMPARE(m->message(), u"已跳过本批，其他任务继续排队"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!m->isWorking(), 60000);

        // The checked cast gives null for any other session type, so the checks below are known to
        // look at a real Chromium session.
        auto *s = qobject_cast<ChromeUploadSession *>(m->chrome().get());
        QVERIFY(s);
        QVERIFY(!s->processID());
        QVERIFY(!s->port());
        QVERIFY(!s->isAttached());
        const QString profile = ChromeUploadSession::profileDirectory(other);
        // Chromium writes this file into its profile when it opens a debugging port, so its
        // absence backs up the process count below.
        QVERIFY(!QFile::exists(profile + u"/DevToolsActivePort"_s));
        QCOMPARE(chromiumsOf(profile), 0);
        QCOMPARE(onDisk(j.id)->state, u"已取消"_s);
        // The same text as right after the skip: the batch winding down must not replace it with a
        // message of its own.
        QCOMPARE(m->message(), u"已跳过本批，其他任务继续排队"_s);
    }
};

QTEST_MAIN(TestQueueChromium)
#include "tst_queuechromium.moc"
