// Page targets in a real headless Chromium: the batch's own window, the scans for a batch's page
// and for the signing step, and the e-signature pages a site page opens.
#include "ChromiumFixture.h"

#include <QJsonArray>

using namespace hv;
using namespace hv::test;

namespace {
const QString account = QStringLiteral("1c2d3e4f-5a6b-4c7d-8e9f-a0b1c2d3e4f5");

// Builds an upload page from three sources the session may read: listed song names, title inputs
// and the batch id in session storage. The song names are padded with spaces, so a reader has to
// trim them. Values go into the markup unescaped, so they must not contain quotes or tags.
QByteArray uploadPage(const QStringList &authNames, const QStringList &inputs, const QString &batchID,
                      const QByteArray &extra = {})
{
    QByteArray html = "<html><head><meta charset='utf-8'><title>loaded</title></head><body>";
    for (const QString &name : authNames)
        html += "<div class='auth-right-item'><span class='song-name'> " + name.toUtf8() + " </span></div>";
    for (const QString &value : inputs)
        html += "<input placeholder='请输入作品名称' value='" + value.toUtf8() + "'>";
    // The id is written by a script while the page loads, since session storage belongs to a tab
    // and cannot be preset from outside. Without an id the key stays unset.
    if (!batchID.isEmpty())
        html += "<script>sessionStorage.setItem('hvReleaseBatchID', '" + batchID.toUtf8() + "')</script>";
    return html + extra + "</body></html>";
}

// The browser's list also holds targets that are not tabs, such as workers; only those of type
// "page" are kept, so that counting them counts tabs.
QStringList targetIDs(const QJsonValue &list)
{
    QStringList ids;
    for (const QJsonValue &t : list.toArray())
        if (t.toObject().value(u"type").toString() == u"page")
            ids << t.toObject().value(u"id").toString();
    return ids;
}
} // namespace

// One browser and one session serve all cases, since both are made in initTestCase(). Qt Test runs
// the slots in the order they are declared, and the first case needs the tab the browser started
// with, so it has to stay first. The later cases call reset() to get back to a known set of tabs.
class TestChromiumPages : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;
    // Owns the page server, the pages by name and the sessions; its destructor closes the
    // browsers.
    std::unique_ptr<ChromiumFixture> chromium;
    // Borrowed from the fixture's session list, so it must not be used once chromium has been
    // reset.
    ChromeUploadSession *session = nullptr;

    // A tab on a page of the fixture, opened behind the session's back as a user would.
    QString openTab(const QUrl &url)
    {
        // Uses the browser's own HTTP endpoint, so the session does not attach to the new tab. The
        // address is the whole query of this request and is therefore percent-encoded in full;
        // otherwise its own "?page=" part could be misread. An empty id means the tab could not be
        // opened.
        const auto opened = await(session->endpointJson(QStringLiteral("/json/new?") + ChromeUploadSession::encodeAll(url.toString()), "PUT"));
        return opened.value ? opened.value->toObject().value(u"id").toString() : QString();
    }
    // This only asks for the close. The tab can stay in the list for a moment, so callers wait for
    // it to vanish.
    void closeTab(const QString &id) { await(session->endpointText(QStringLiteral("/json/close/") + id)); }
    QStringList pages() { return targetIDs(*await(session->endpointJson(QStringLiteral("/json/list"))).value); }
    // Finds tabs by the title "loaded", which the upload pages of this test carry and the server's
    // default page does not.
    QStringList loadedTabs()
    {
        QStringList ids;
        for (const QJsonValue &t : await(session->endpointJson(QStringLiteral("/json/list"))).value->toArray())
            if (t.toObject().value(u"title").toString() == u"loaded")
                ids << t.toObject().value(u"id").toString();
        return ids;
    }
    QStringList pageURLs()
    {
        QStringList urls;
        for (const QJsonValue &t : await(session->endpointJson(QStringLiteral("/json/list"))).value->toArray())
            urls << t.toObject().value(u"url").toString();
        return urls;
    }
    // Further entries in the first list do not matter, so tabs left open by other steps cannot
    // break a wait.
    static bool containsAll(const QStringList &in, const QStringList &ids)
    {
        return std::all_of(ids.cbegin(), ids.cend(), [&](const QString &id) { return in.contains(id); });
    }
    QUrl worksList() const { return chromium->page(QStringLiteral("/creator/music/finished/ugc")); }
    // One tab left, on the works list (a site page but no upload page), with the session on it.
    void reset()
    {
        const QStringList open = pages();
        // Counting from 1 keeps the first listed tab, so the browser is never left without a page.
        for (int i = 1; i < open.size(); ++i)
            closeTab(open[i]);
        QTRY_COMPARE_WITH_TIMEOUT(pages().size(), 1, 20000);
        // The surviving tab may show anything, and the session may be attached to a tab that was
        // just closed. Navigating brings both to the works list.
        const auto moved = await(session->navigate(worksList()));
        QVERIFY2(!moved.error, qPrintable(errorOf(moved.error)));
    }
    // Opens tabs on the given pages and waits until they show them.
    QStringList openUploadTabs(const QStringList &names)
    {
        // The ids come back in the order of the names, and the same name may be given twice to get
        // two tabs on one page.
        QStringList ids;
        for (const QString &name : names)
            ids << openTab(chromium->page(ReleaseSite::uploadPath, name));
        // the title is in the page's head: once listed, the page's body has been parsed
        (void)QTest::qWaitFor([&] { return containsAll(loadedTabs(), ids); }, 20000);
        return ids;
    }
    // Unwraps a step whose value the test cannot go on without. It ends the run through qFatal
    // because QVERIFY returns without a value, which does not fit a function that has to return
    // one.
    template<typename T>
    T valueOf(Outcome<T> outcome)
    {
        if (outcome.error || !outcome.value)
            qFatal("browser step failed: %s", qPrintable(errorOf(outcome.error)));
        return *outcome.value;
    }

private slots:
    void initTestCase()
    {
        home = std::make_unique<IsolatedHome>();
        chromium = std::make_unique<ChromiumFixture>();
        session = chromium->session(account);
        const auto started = await(session->connect(), 60000);
        // Tracked before the result is checked: even if connecting failed after the launch, the
        // fixture then knows the process and can end it.
        chromium->track(session);
        QVERIFY2(!started.error, qPrintable(errorOf(started.error)));
        // Connecting opens the upload page by itself. Seeing its request at the server shows that
        // the browser resolves the test hosts and reaches the fixture.
        QTRY_VERIFY_WITH_TIMEOUT(!chromium->pages.received(QStringLiteral("GET ") + ReleaseSite::uploadPath).isEmpty(), 20000);
    }
    void cleanupTestCase()
    {
        // The fixture's destructor waits for the browser processes to end, so it runs while their
        // home still exists.
        chromium.reset();
        home.reset();
    }

    void newUploadPageOpensAnOwnedFreshWindow()
    {
        const std::optional<QString> startup = session->startupTargetID();
        QVERIFY(startup);
        openTab(worksList()); // the works list stays open when the start-up tab goes
        // Leaves a batch id in the tab the session is on, so the check further down can tell a
        // fresh window from one that took over this tab's session storage.
        const auto marked = await(session->evaluate(QStringLiteral("sessionStorage.setItem('hvReleaseBatchID', 'old'); 1")));
        QVERIFY2(!marked.error, qPrintable(errorOf(marked.error)));

        const auto opened = await(session->newUploadPage(chromium->site.uploadPageUrl()));
        QVERIFY2(!opened.error, qPrintable(errorOf(opened.error)));
        // A new upload page is both the window the session owns and the one it is attached to. The
        // start-up tab is given up and closed in exchange.
        QVERIFY(session->ownedUploadTargetID() && session->ownedUploadTargetID() == session->targetID());
        QVERIFY(*session->targetID() != *startup);
        QVERIFY(!session->startupTargetID());
        QTRY_VERIFY_WITH_TIMEOUT(!pages().contains(*startup), 20000);
        const auto stored = await(session->evaluate(QStringLiteral("sessionStorage.getItem('hvReleaseBatchID')")));
        // getItem() gives null for a missing key, and that arrives as a JSON null value, not as an
        // absent one; hence the double dereference.
        QCOMPARE(**stored.value, QJsonValue(QJsonValue::Null));

        // another host: refused, and the session is left detached
        const QString owned = *session->ownedUploadTargetID();
        // The address has the right path and port, so the host name is the only ground for
        // refusing it.
        const auto refused = await(session->newUploadPage(
            chromium->page(ReleaseSite::uploadPath, {}, QStringLiteral("www.other.test"))));
        QCOMPARE(errorOf(refused.error), QStringLiteral("上传页必须是番茄官方网站"));
        QVERIFY(!session->isAttached());
        QVERIFY(!session->targetID());

        // closing acts only on the owned window while it is attached
        QVERIFY(!await(session->closeCurrentUploadPage()).error);
        QVERIFY(pages().contains(owned));
        QVERIFY(!await(session->navigate(chromium->page(ReleaseSite::uploadPath))).error); // attaches to the owned one
        QCOMPARE(session->targetID(), std::optional(owned));
        // a close request while the page is still navigating is dropped by Chromium
        QTRY_VERIFY_WITH_TIMEOUT(await(session->evaluate(QStringLiteral("document.readyState"))).value.value_or(std::nullopt)
                                     == std::optional(QJsonValue(QStringLiteral("complete"))), 20000);
        QVERIFY(!await(session->closeCurrentUploadPage()).error);
        // Closing clears the ownership as well as the attachment, so a later batch cannot mistake
        // the closed window for its own.
        QVERIFY(!session->ownedUploadTargetID() && !session->targetID());
        // The tab list goes into the failure message because a window that failed to close can
        // only be explained by what the browser still shows.
        QTRY_VERIFY2_WITH_TIMEOUT(!pages().contains(owned), qPrintable(owned + QStringLiteral(" in ") + pages().join(u',') + QStringLiteral(" ")
            + QString::fromUtf8(QJsonDocument(await(session->endpointJson(QStringLiteral("/json/list"))).value->toArray()).toJson())), 20000);
    }

    // A given batch id decides alone. Without one, the names found on the page must all occur
    // among the titles, in any order and however often repeated; the title inputs are used when
    // the page has no song list.
    void selectBatchPageMatchesByBatchIDOrTitles_data()
    {
        QTest::addColumn<QStringList>("authNames");
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QString>("storedID");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("batchID"); // empty: none given
        QTest::addColumn<bool>("matches");
        const QStringList ab{QStringLiteral("甲"), QStringLiteral("乙")};
        const QStringList abc{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
        QTest::newRow("stored id wins over names") << ab << QStringList() << "B-1" << QStringList{QStringLiteral("丁")} << "B-1" << true;
        // The names would match here, but a page without a stored id is not accepted by its names
        // once an id was asked for.
        QTest::newRow("no stored id never matches an id") << ab << QStringList() << QString() << ab << "B-1" << false;
        QTest::newRow("other id") << ab << QStringList() << "B-2" << ab << "B-1" << false;
        // The page may show fewer songs than the batch has: 甲 and 乙 both occur in 甲, 乙, 丙.
        QTest::newRow("names within titles") << ab << QStringList() << QString() << abc << QString() << true;
        QTest::newRow("order does not matter") << QStringList{QStringLiteral("乙"), QStringLiteral("甲")} << QStringList() << QString() << ab << QString() << true;
        QTest::newRow("repeats") << QStringList{QStringLiteral("甲"), QStringLiteral("甲")} << QStringList() << QString() << QStringList{QStringLiteral("甲")} << QString() << true;
        QTest::newRow("a name not in titles") << abc << QStringList() << QString() << ab << QString() << false;
        // The blank input is skipped; if it counted as a name, it would not be among the titles
        // and the page would be refused.
        QTest::newRow("form inputs when no list") << QStringList() << QStringList{QStringLiteral("甲"), QString()} << QString() << ab << QString() << true;
        // A page without names is no match, although an empty set would trivially lie within the
        // titles.
        QTest::newRow("no names") << QStringList() << QStringList() << QString() << ab << QString() << false;
        QTest::newRow("empty titles") << ab << QStringList() << QString() << QStringList() << QString() << false;
        // A search by names does not look at the stored id, so B-9 does not rule the page out.
        QTest::newRow("another batch's page by names") << ab << QStringList() << "B-9" << ab << QString() << true;
    }
    void selectBatchPageMatchesByBatchIDOrTitles()
    {
        QFETCH(QStringList, authNames);
        QFETCH(QStringList, inputs);
        QFETCH(QString, storedID);
        QFETCH(QStringList, titles);
        QFETCH(QString, batchID);
        QFETCH(bool, matches);
        // The row's tag has spaces and an apostrophe in places, so it is turned into hex to fit a
        // URL query: "other id" becomes 6f74686572206964. It also gives each row a page of its
        // own.
        const QString name = QString::fromLatin1(QTest::currentDataTag()).toUtf8().toHex();
        // The page has to be registered before the tab opens, because the server answers an
        // unknown name with its default page.
        chromium->html.insert(name, uploadPage(authNames, inputs, storedID));
        reset();
        const QString tab = openUploadTabs({name}).first();
        const auto result = await(session->selectBatchPage(titles, batchID.isEmpty() ? std::nullopt : std::optional(batchID)));
        // Finding no page is an ordinary result, reported as false; an error would mean that the
        // scan itself broke.
        QVERIFY2(!result.error, qPrintable(errorOf(result.error)));
        QCOMPARE(*result.value, matches);
        if (matches) {
            // A match takes the tab over: it becomes the owned window and the one the session is
            // attached to.
            QCOMPARE(session->ownedUploadTargetID(), std::optional(tab));
            QCOMPARE(session->targetID(), std::optional(tab));
        }
    }

    void twoMatchingPagesAreNoMatch()
    {
        // Both tabs show the same page with a signing button, so each of the two scans below finds
        // two candidates.
        chromium->html.insert(QStringLiteral("two"), uploadPage({QStringLiteral("甲")}, {}, QStringLiteral("B-5"),
                                                               "<button>合同生成中</button>"));
        reset();
        const QStringList both = openUploadTabs({QStringLiteral("two"), QStringLiteral("two")});
        const std::optional<QString> owned = session->ownedUploadTargetID();
        QCOMPARE(valueOf(await(session->selectBatchPage({QStringLiteral("甲")}, std::nullopt))), false);
        QCOMPARE(valueOf(await(session->resumeSigningPage())), false);
        // An ambiguous scan must not change which window the session owns, or a later close would
        // hit a page that was never chosen.
        QCOMPARE(session->ownedUploadTargetID(), owned);
        // The scan attaches to the tabs it looks at, so afterwards the session sits on one of them
        // and not on the works list.
        QVERIFY(session->targetID() && both.contains(*session->targetID()));
    }

    void signingButtonMustBeVisibleWithExactText_data()
    {
        QTest::addColumn<QByteArray>("buttons");
        QTest::addColumn<bool>("signing");
        // Spaces around the text are ignored, but the text itself must match in full: the row with
        // a trailing ellipsis is refused.
        QTest::newRow("generating") << QByteArray("<button> 合同生成中 </button>") << true;
        QTest::newRow("authorize") << QByteArray("<button>跳转授权</button>") << true;
        QTest::newRow("hidden") << QByteArray("<button style='display:none'>合同生成中</button>") << false;
        QTest::newRow("longer text") << QByteArray("<button>合同生成中…</button>") << false;
        QTest::newRow("none") << QByteArray("<button>下一步</button>") << false;
    }
    void signingButtonMustBeVisibleWithExactText()
    {
        QFETCH(QByteArray, buttons);
        QFETCH(bool, signing);
        // Registered pages last for the whole run, so the prefix keeps these names apart from
        // those of the batch cases.
        const QString name = QStringLiteral("sign-") + QString::fromLatin1(QTest::currentDataTag()).toUtf8().toHex();
        chromium->html.insert(name, uploadPage({}, {}, {}, buttons));
        reset();
        const QString tab = openUploadTabs({name}).first();
        QCOMPARE(valueOf(await(session->resumeSigningPage())), signing);
        if (signing)
            QCOMPARE(session->targetID(), std::optional(tab));
    }

    void filesReachTheInputOrTheChooserBehindTheControl_data()
    {
        QTest::addColumn<bool>("byInput");
        QTest::newRow("input named by the page") << true;
        QTest::newRow("chooser of an input outside the slot") << false;
    }
    void filesReachTheInputOrTheChooserBehindTheControl()
    {
        QFETCH(bool, byInput);
        chromium->html.insert(QStringLiteral("slots"), QByteArrayLiteral(
            "<html><head><meta charset='utf-8'><title>loaded</title></head><body>"
            "<button id='ctl' style='margin:100px;width:200px;height:80px'>上传音频</button>"
            "<input type='file' id='outside' style='display:none'>"
            "<script>"
            "const outside = document.getElementById('outside');"
            "outside.onchange = () => { window.got = outside.files[0].name + ':' + outside.files[0].size; };"
            "document.getElementById('ctl').onclick = () => outside.click();"
            "window.hvUploader = {problem: '', byInput: false,"
            " fileInput(i, k) { return this.byInput ? outside : null; },"
            " uploadRect(i, k) { const r = document.getElementById('ctl').getBoundingClientRect();"
            "   return {x: r.x + r.width / 2, y: r.y + r.height / 2}; },"
            " openScope(i, k) { return true; }};"
            "</script></body></html>"));
        reset();
        const QString tab = openUploadTabs({QStringLiteral("slots")}).first();
        QVERIFY(!await(session->navigate(chromium->page(ReleaseSite::uploadPath, QStringLiteral("slots")))).error);
        // The navigation can be reported done before the page's script has run, and the next step
        // would then fail on a missing object.
        QTRY_VERIFY_WITH_TIMEOUT(await(session->evaluate(QStringLiteral("!!window.hvUploader"))).value.value_or(std::nullopt)
                                     == std::optional(QJsonValue(true)), 20000);
        Q_UNUSED(tab);
        QVERIFY(!await(session->evaluate(QStringLiteral("window.hvUploader.byInput = %1; 1").arg(byInput ? u"true" : u"false"))).error);
        // The name has a space and characters outside ASCII, to show that the path reaches the
        // browser undamaged.
        const QString file = home->path() + QStringLiteral("/夜空 1.mp3");
        writeFile(file, "12345");
        const auto attached = await(session->attach(file, 0, QStringLiteral("audio"), false));
        QVERIFY2(!attached.error, qPrintable(errorOf(attached.error)));
        // The five bytes written above give "夜空 1.mp3:5". The change event can come after attach()
        // has returned, so the value is polled.
        QTRY_COMPARE_WITH_TIMEOUT(await(session->evaluate(QStringLiteral("window.got"))).value.value_or(std::nullopt),
                                  std::optional(QJsonValue(QStringLiteral("夜空 1.mp3:5"))), 20000);
        // Whichever way the file went in, the session must not stay set to catch choosers, or it
        // would intercept one the user opens later.
        QVERIFY(!session->chooserArmed());
    }

    void newAndChangedSignPagesAreClosedAfterABaseline()
    {
        auto signUrl = [&](const QString &host, const QString &path) {
            return QStringLiteral("http://%1:%2%3").arg(host).arg(chromium->pages.port()).arg(path);
        };
        reset();
        // Opened before any baseline is taken; it plays the part of a signing page that was there
        // already and must survive to the end.
        const QString kept = openTab(QUrl(signUrl(QStringLiteral("esign.test"), QStringLiteral("/v2/open/sign/kept"))));
        QTRY_VERIFY_WITH_TIMEOUT(pages().contains(kept), 20000);

        // no baseline: nothing is closed
        QVERIFY(!await(session->closeNewElectronicSignPages()).error);
        QVERIFY(pages().contains(kept));
        QVERIFY(valueOf(await(session->electronicSignPageReady()))); // an empty baseline counts every sign page

        // Records the sign pages open now. From here on the kept page no longer counts as ready,
        // though nothing about it has changed.
        QVERIFY(!await(session->beginSigningObservation()).error);
        QCOMPARE(valueOf(await(session->electronicSignPageReady())), false);
        const QStringList opened{signUrl(QStringLiteral("esign.test"), QStringLiteral("/v2/open/sign/new")),
                                 signUrl(QStringLiteral("www.esign.test"), QStringLiteral("/v2/open/signature")),
                                 signUrl(QStringLiteral("other.test"), QStringLiteral("/v2/open/sign/x")),
                                 signUrl(QStringLiteral("esign.test"), QStringLiteral("/v2/open/sig")),
                                 signUrl(QStringLiteral("sub.esign.test"), QStringLiteral("/v2/open/sign/x"))};
        const int before = pages().size();
        for (const QString &url : opened) {
            const QString script = QStringLiteral("window.open(%1, '_blank'); 1").arg(QString::fromUtf8(QJsonDocument(QJsonArray{url}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
            QVERIFY(!await(session->evaluate(script)).error);
        }
        QTRY_COMPARE_WITH_TIMEOUT(pages().size(), before + int(opened.size()), 20000);
        // A new window lists its target before it commits its address: closing then would miss it.
        QTRY_VERIFY_WITH_TIMEOUT(containsAll(pageURLs(), opened), 20000);
        QVERIFY(valueOf(await(session->electronicSignPageReady())));
        QVERIFY(!await(session->closeNewElectronicSignPages()).error);
        // Two of the five new pages are expected to go, so the count falls from before + 5 to
        // before + 3.
        QTRY_COMPARE_WITH_TIMEOUT(pages().size(), before + int(opened.size()) - 2, 20000);
        QVERIFY(pages().contains(kept));
        // With the new signing pages closed, only the one from the baseline is left, and that does
        // not count as ready.
        QCOMPARE(valueOf(await(session->electronicSignPageReady())), false);
    }
};

QTEST_GUILESS_MAIN(TestChromiumPages)
#include "tst_chromiumpages.moc"
