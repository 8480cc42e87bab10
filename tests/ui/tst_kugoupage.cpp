#include "../creative/CreativeFixture.h"
#include "WidgetLookup.h"
#include "PageShot.h"
#include "ui/creation/KugouPage.h"
#include "ui/creation/LazyRowView.h"
#include "ui/creation/ReferenceRow.h"
#include "ui/shell/PageState.h"
#include "ui/shell/Theme.h"
#include "ui/shell/WorkflowShell.h"

#include <QBuffer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {
const QString qrKey = QStringLiteral("GET /v2/qrcode");
const QString songSearchKey = QStringLiteral("GET /api/v3/search/song");
// A poll answer with nothing but a status. In the login test 2 leads to the "scanned" text and 3
// to the "expired" one, while 4 needs the account fields as well and is built there.
QJsonObject qrState(int status) { return QJsonObject{{QStringLiteral("status"), status}}; }
// A missing or non-numeric parameter converts to 0, which matches none of the ids or pages
// expected below.
qint64 rankOf(const StandinRequest &r) { return KugouStandin::paramsOf(r).value(QStringLiteral("rankid")).toLongLong(); }
qint64 pageOf(const StandinRequest &r) { return KugouStandin::paramsOf(r).value(QStringLiteral("page")).toLongLong(); }

// A code of black and white modules, as a data address.
QString checkerboardCode()
{
    QImage image(21, 21, QImage::Format_RGB32);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x)
            image.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(buffer.data().toBase64());
}
} // namespace

// QObject has to be the first base class, as moc requires. The lookups by name start from
// lookupRoot(), overridden below.
class TestKugouPage : public QObject, public NamedChildren
{
    Q_OBJECT
    std::unique_ptr<CreativeFixture> fx;
    std::unique_ptr<WorkflowShell> shell;

    // Three ranks: 1 with 100 songs, 2 with 101, and 3, which fails while the ranks load.
    void serveRanks()
    {
        fx->kugou.rankTree = QJsonArray{rankNode(1, QStringLiteral("飙升榜")), rankNode(2, QStringLiteral("新歌榜")),
                                        rankNode(3, QStringLiteral("热歌榜"))};
        fx->kugou.rankSongs[1] = rankSongs(100, QStringLiteral("a"));
        // One song more than the 100 a page holds, so this rank has a second page with a single
        // song, while rank 1 fills exactly one page.
        fx->kugou.rankSongs[2] = rankSongs(101, QStringLiteral("b"));
    }
    // The flag decides whether the model starts signed in to Kugou. The returned model belongs to
    // the fixture and is valid until cleanup().
    AppModel &open(bool kugouLogin)
    {
        AppModel &model = fx->makeModel(kugouLogin);
        shell = std::make_unique<WorkflowShell>(model);
        shell->resize(1400, 1100);
        shell->show();
        shell->pageState().setPage(QStringLiteral("kugou"));
        return model;
    }
    KugouPage *page() const { return qobject_cast<KugouPage *>(shell->currentPageView()); }
    // Asked again for each lookup, so it follows the shell's current page instead of a stored
    // pointer.
    QWidget *lookupRoot() const override { return shell->currentPageView(); }
    // Selects by the rank id stored as item data, not by position, so it keeps working when the
    // order of the ranks changes. An unknown id gives index -1 and clears the selection.
    void chooseRank(qint64 id) const
    {
        auto *picker = child<QComboBox>(QStringLiteral("rankPicker"));
        picker->setCurrentIndex(picker->findData(id));
    }

private slots:
    void initTestCase() { applyTheme(*qApp); }
    void init() { fx = std::make_unique<CreativeFixture>(); }
    void cleanup()
    {
        // The shell's widgets use the fixture's model, so they are destroyed while it still
        // exists.
        shell.reset();
        fx.reset();
    }

    void signedOutShowsOnlyTheLoginAndTheQRFollowsTheScan()
    {
        AppModel &model = open(false);
        QCOMPARE(text("kugouStatus"), QStringLiteral("请使用酷狗音乐 App 扫码登录"));
        QCOMPARE(button("kugouLogin")->text(), QStringLiteral("扫码登录酷狗"));
        QVERIFY(!shown("qrBox"));
        QVERIFY(!shown("songPart"));
        QVERIFY(!shown("referenceNotice"));
        QCOMPARE(text("markedCount"), QStringLiteral("已选 0 首，可跨榜单保留选择。"));

        fx->kugou.qrImage = checkerboardCode();
        // One answer per poll: scanned first, then expired.
        fx->kugou.qrStates = {qrState(2), qrState(3)};
        QStringList statuses;
        // The "scanned" text may be replaced before a waiting check looks at it, so each text is
        // recorded as the status changes. Slots run in connection order, and the page was built
        // before this connection.
        connect(&model, &AppModel::kugouLoginStatusChanged, this, [&] { statuses << text("kugouStatus"); });
        button("kugouLogin")->click();
        QTRY_COMPARE(text("kugouStatus"), QStringLiteral("二维码已过期，请刷新"));
        QVERIFY(statuses.contains(QStringLiteral("已扫码，请在手机上确认")));
        // The expired code stays on screen.
        QVERIFY(shown("qrBox"));
        auto *code = child<QLabel>(QStringLiteral("qrImage"));
        QCOMPARE(code->size(), QSize(170, 170));
        saveShot(shell.get(), QStringLiteral("kugou-page-qr.png"));
        // Scaled without smoothing: only the code's two colours.
        const QImage grabbed = code->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The mask drops the alpha byte, so an opaque white of 0xFFFFFFFF counts as 0xFFFFFF.
        // Every pixel of the label is collected, so a margin in a third colour would fail as well.
        QSet<QRgb> colours;
        for (int y = 0; y < grabbed.height(); ++y)
            for (int x = 0; x < grabbed.width(); ++x)
                colours.insert(grabbed.pixel(x, y) & 0xFFFFFF);
        QCOMPARE(colours, (QSet<QRgb>{0x000000, 0xFFFFFF}));

        // Pressing again fetches a new code, which is then confirmed.
        serveRanks();
        // Status 4 carries the token, the user id and the nickname, which ends up in the status
        // label. The ranks are served before this, since a confirmed login starts loading them.
        fx->kugou.qrStates = {QJsonObject{{QStringLiteral("status"), 4}, {QStringLiteral("token"), fx->kugou.token},
                                          {QStringLiteral("userid"), fx->kugou.userID.toLongLong()},
                                          {QStringLiteral("nickname"), QStringLiteral("听歌的人")}}};
        button("kugouLogin")->click();
        QTRY_COMPARE(text("kugouStatus"), QStringLiteral("酷狗已登录：听歌的人"));
        // One code per press of the button: the first, which expired, and this one.
        QCOMPARE(fx->kugou.received(qrKey).size(), 2);
        QVERIFY(!shown("qrBox"));
        QVERIFY(shown("songPart"));
        QCOMPARE(button("kugouLogin")->text(), QStringLiteral("退出酷狗"));
        // Lets the loading begun by the login finish before cleanup() takes the model away.
        QTRY_VERIFY(!model.rankLoading());
    }

    void pagingFollowsTheRankSize()
    {
        serveRanks();
        AppModel &model = open(true);
        // Nothing was clicked: a signed-in model loads the ranks itself and selects the first one.
        QTRY_COMPARE(model.references().size(), 100);
        QCOMPARE(model.selectedRank(), 1);
        QVERIFY(shown("rankLine"));
        QCOMPARE(child<QComboBox>(QStringLiteral("rankPicker"))->count(), 3);
        QCOMPARE(child<QComboBox>(QStringLiteral("rankPicker"))->width(), 260);
        QCOMPARE(text("sourceLine"), QStringLiteral("飙升榜 · 已加载 100 首"));
        QVERIFY(!shown("pagingLine"));

        // Checked without waiting, because rank 2 was already fetched while the ranks loaded. Its
        // 101 songs make two pages, 100 songs on the first and 1 on the second.
        chooseRank(2);
        QCOMPARE(model.rankPage(), 1);
        QCOMPARE(model.references().size(), 100);
        QVERIFY(shown("pagingLine"));
        QCOMPARE(text("pageLine"), QStringLiteral("第 1 / 2 页"));
        QVERIFY(!button("previousPage")->isEnabled());
        QVERIFY(button("nextPage")->isEnabled());
        saveShot(shell.get(), QStringLiteral("kugou-page-rank.png"));
        button("nextPage")->click();
        QCOMPARE(text("pageLine"), QStringLiteral("第 2 / 2 页"));
        QCOMPARE(model.references().size(), 1);
        QVERIFY(!button("nextPage")->isEnabled());
        QVERIFY(button("previousPage")->isEnabled());

        // A rank that is not cached is asked for its first page, whatever page the last rank was on.
        fx->kugou.rankSongs[3] = rankSongs(150, QStringLiteral("c"));
        // Starts the count afresh, so the requests checked below come from choosing rank 3 and
        // paging in it.
        fx->kugou.clearLog();
        chooseRank(3);
        // The page number goes back to 1 at once, before the answer with the total arrives.
        // Without that, the page 2 left over from rank 2 would be requested.
        QCOMPARE(model.rankPage(), 1);
        QTRY_COMPARE(model.rankTotal(), 150);
        const QList<StandinRequest> asked = fx->kugou.received(rankSongKey);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(rankOf(asked.first()), 3);
        QCOMPARE(pageOf(asked.first()), 1);
        QCOMPARE(text("pageLine"), QStringLiteral("第 1 / 2 页"));
        button("nextPage")->click();
        // Unlike rank 2, this rank has only its first page loaded, so the second needs its own
        // request.
        QTRY_COMPARE(fx->kugou.received(rankSongKey).size(), 2);
        QCOMPARE(pageOf(fx->kugou.received(rankSongKey).last()), 2);

        // Busy work disables both paging buttons.
        model.setCreativeBusy(true);
        QVERIFY(!button("previousPage")->isEnabled());
        QVERIFY(!button("nextPage")->isEnabled());
        model.setCreativeBusy(false);
    }

    void refillingThePickerIsNoChoice()
    {
        serveRanks();
        AppModel &model = open(true);
        QTRY_COMPARE(model.references().size(), 100);
        chooseRank(2);
        button("nextPage")->click();
        QCOMPARE(model.rankPage(), 2);
        QList<ReferenceRank> ranks = model.referenceRanks();
        // Putting rank 9 in front moves rank 2 from index 1 to index 2. The picker must stay with
        // the id; keeping the index would select rank 1.
        ranks.prepend(ReferenceRank{9, QStringLiteral("新来的榜")});
        model.setReferenceRanks(ranks);
        auto *picker = child<QComboBox>(QStringLiteral("rankPicker"));
        QCOMPARE(picker->count(), 4);
        QCOMPARE(picker->currentData().toLongLong(), 2);
        QCOMPARE(model.selectedRank(), 2);
        // Had the refill counted as a choice, the page would have gone back to 1, as it does after
        // chooseRank().
        QCOMPARE(model.rankPage(), 2);

        // A change from no rank is the loader's first choice: the page leaves it to the loader.
        model.setSelectedRank(0);
        model.setRankPage(2);
        // The step from 0 to 1 must keep page 2, whereas a change between two real ranks starts
        // again at page 1.
        model.setSelectedRank(1);
        QCOMPARE(model.rankPage(), 2);
        QCOMPARE(picker->currentData().toLongLong(), 1);
    }

    void searchReplacesTheListAndHidesPaging()
    {
        serveRanks();
        fx->kugou.searchResults = {rankSong(1, QStringLiteral("s")), rankSong(2, QStringLiteral("s"))};
        AppModel &model = open(true);
        QTRY_COMPARE(model.references().size(), 100);
        // A rank with two pages makes the paging line visible first, so that its disappearance
        // after the search means something.
        chooseRank(2);
        QVERIFY(shown("pagingLine"));

        auto *field = child<QLineEdit>(QStringLiteral("referenceQuery"));
        // The text is sent as one key event carrying both characters, since they have no key code
        // of their own.
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QStringLiteral("晴天"), Qt::NoModifier);
        QCOMPARE(model.referenceQuery(), QStringLiteral("晴天"));
        // Return searches also while "搜索" is disabled.
        model.setCreativeBusy(true);
        QVERIFY(!button("search")->isEnabled());
        QTest::keyClick(field, Qt::Key_Return);
        // The test set the busy flag and never clears it, so this wait ends only if the search ran
        // and cleared it on finishing.
        QTRY_VERIFY(!model.creativeBusy());
        QCOMPARE(fx->kugou.received(songSearchKey).size(), 1);
        QCOMPARE(text("sourceLine"), QStringLiteral("搜索：晴天 · 已加载 2 首"));
        QVERIFY(!shown("pagingLine"));
        // The total of the chosen rank outlives the search; it is not replaced by the 2 results
        // found.
        QCOMPARE(model.rankTotal(), 101);

        // Blanks only search nothing.
        fx->kugou.clearLog();
        field->clear();
        QTest::keyClicks(field, QStringLiteral("   "));
        button("search")->click();
        QVERIFY(settle());
        // The whole log must be empty, not just its search entries.
        QVERIFY(fx->kugou.requests().isEmpty());
    }

    void handOffWritesModeSourceAndPageInOrder_data()
    {
        // "name" is the object name of the button, "mode", "source" and "page" are the values
        // expected after the click, and "writes" lists the change signals in order. A source of
        // "quotes" belongs to the buttons that leave the source alone.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("writes");
        QTest::newRow("同名原创") << "sameTitleOriginal" << "original" << "rank" << "original"
                              << QStringList{"mode", "source", "page"};
        QTest::newRow("用于仿写") << "useForCopywrite" << "copywrite" << "quotes" << "copywrite" << QStringList{"mode", "page"};
        QTest::newRow("用于超级仿写") << "useForParody" << "parody" << "quotes" << "parody" << QStringList{"mode", "page"};
        QTest::newRow("前往批量流水线") << "openPipeline" << "copywrite" << "quotes" << "pipeline" << QStringList{"page"};
    }
    void handOffWritesModeSourceAndPageInOrder()
    {
        QFETCH(QString, name);
        QFETCH(QString, mode);
        QFETCH(QString, source);
        QFETCH(QString, page);
        QFETCH(QStringList, writes);
        AppModel &model = open(false);
        // Set before the signals are connected, so it is not recorded. The "用于仿写" row still
        // expects "mode" although the value is already "copywrite": the signal is expected for a
        // write of an equal value too.
        model.setCreativeMode(QStringLiteral("copywrite"));
        QStringList seen;
        connect(&model, &AppModel::creativeModeChanged, this, [&] { seen << QStringLiteral("mode"); });
        connect(&model, &AppModel::originalSourceChanged, this, [&] { seen << QStringLiteral("source"); });
        connect(&shell->pageState(), &PageState::pageChanged, this, [&] { seen << QStringLiteral("page"); });
        child<QPushButton>(name)->click();
        // The page change comes last in each row, so the target page opens with its mode and
        // source already set.
        QCOMPARE(seen, writes);
        QCOMPARE(model.creativeMode(), mode);
        QCOMPARE(model.originalSource(), source);
        QCOMPARE(shell->pageState().page(), page);
    }

    void logoutDropsTheMarksAndTheList()
    {
        serveRanks();
        AppModel &model = open(true);
        QTRY_COMPARE(model.references().size(), 100);
        for (int row : {0, 1}) {
            QWidget *w = nullptr;
            // Row widgets are made lazily and rowWidget() is null until then, hence the retry. The
            // extra parentheses mark the assignment as intended.
            QTRY_VERIFY((w = page()->songList()->rowWidget(row)));
            w->findChild<QPushButton *>(QStringLiteral("batchToggle"))->click();
        }
        QCOMPARE(text("markedCount"), QStringLiteral("已选 2 首，可跨榜单保留选择。"));
        // Rank 2 replaces the list, yet the marks set in rank 1 must survive; only the logout
        // below drops them.
        chooseRank(2);
        QCOMPARE(text("markedCount"), QStringLiteral("已选 2 首，可跨榜单保留选择。"));

        button("kugouLogin")->click();
        QTRY_COMPARE(text("kugouStatus"), QStringLiteral("已退出酷狗"));
        QCOMPARE(text("markedCount"), QStringLiteral("已选 0 首，可跨榜单保留选择。"));
        QVERIFY(!shown("songPart"));
        QCOMPARE(page()->songList()->model()->rowCount(), 0);
        QCOMPARE(button("kugouLogin")->text(), QStringLiteral("扫码登录酷狗"));
    }

    void outsideTextsShowLiterally()
    {
        AppModel &model = open(true);
        const QString title = QStringLiteral("<b>粗</b>&amp;");
        const ReferenceSong s = song(u'd', title);
        model.setReferences({s});
        model.setReferenceSource(QStringLiteral("搜索：<i>q</i>"));
        model.setSelectedReference(s);
        model.setReferenceLyrics(QStringLiteral("词"));
        model.setRankLoadMessage(QStringLiteral("<img src=file:///etc/hosts>"));
        QWidget *row = nullptr;
        QTRY_VERIFY((row = page()->songList()->rowWidget(0)));
        QCOMPARE(row->findChild<QLabel *>(QStringLiteral("songTitle"))->text(), title);
        QCOMPARE(text("referenceNotice"), QStringLiteral("已读取《") + title + QStringLiteral("》的参考歌词，仅用于创作分析。"));
        QCOMPARE(text("sourceLine"), QStringLiteral("搜索：<i>q</i> · 已加载 1 首"));
        // text() returns the raw string whether or not the label renders markup, so comparing
        // texts is not enough. A label left on automatic detection would render tags such as <b>;
        // the plain format is what makes them appear literally.
        for (const char *name : {"referenceNotice", "sourceLine", "rankLoadMessage", "kugouStatus", "markedCount"})
            QCOMPARE(child<QLabel>(QString::fromLatin1(name))->textFormat(), Qt::PlainText);
        for (QLabel *label : row->findChildren<QLabel *>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    // A message that names the settings file and its keys wraps within the panel: the login button
    // stays on screen and the page grows no wider than its window.
    void longStatusWrapsWithinThePanel()
    {
        AppModel &model = open(false);
        model.setKugouLoginStatus(QStringLiteral("未设置可用的酷狗服务地址：请在 /home/用户/.config/Halvora/HalvoraMusic.ini 中填写 "
                                                 "kugouLoginHost、kugouMobileWebHost（非本机地址须使用 https）"));
        QWidget *panel = child<QWidget>(QStringLiteral("kugouPanel"));
        // At the window's default size.
        shell->resize(1280, 820);
        // Maps the panel's right edge into shell coordinates, where it may be at most 1280. The
        // wait covers the layout pass that follows the resize.
        QTRY_VERIFY(panel->mapTo(shell.get(), QPoint(panel->width(), 0)).x() <= shell->width());
        QTRY_VERIFY(button("kugouLogin")->isVisible());
        // Taken in panel coordinates, after the waits above have let the layout settle, so that it
        // can be compared with the panel's own rectangle.
        const QRect login(button("kugouLogin")->mapTo(panel, QPoint()), button("kugouLogin")->size());
        QTRY_VERIFY(panel->rect().contains(login));
    }

    void tenThousandSongsKeepFewRowWidgets()
    {
        AppModel &model = open(true);
        QList<ReferenceSong> many;
        many.reserve(10000);
        // The number padded to 32 digits gives each song a different id; row 12 gets thirty zeros
        // followed by 12.
        for (int i = 0; i < 10000; ++i)
            many.append(ReferenceSong{QStringLiteral("%1").arg(i, 32, 10, QChar(u'0')), QStringLiteral("歌 %1").arg(i),
                                      QStringLiteral("歌手")});
        model.setReferences(many);
        LazyRowView *list = page()->songList();
        QTRY_VERIFY(list->liveRowCount() > 0);
        // Rows that fit the viewport, plus two for the rows cut at its edges. A viewport of 900
        // with rows of 90 would give 12, and the check allows two more, 14 in all.
        const int visible = list->viewport()->height() / ReferenceRow::estimatedHeight() + 2;
        QVERIFY2(list->liveRowCount() <= visible + 2, qPrintable(QString::number(list->liveRowCount())));
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        // Jumping to the end must create the last row, and the repeated limit then shows that the
        // rows from the top were released instead of piling up.
        QTRY_VERIFY(list->rowWidget(9999) != nullptr);
        QVERIFY2(list->liveRowCount() <= visible + 2, qPrintable(QString::number(list->liveRowCount())));
    }
};

// Creates the application object before the tests run, which the theme call in initTestCase()
// needs. The moc include below is required because a class with Q_OBJECT is defined in this source
// file.
QTEST_MAIN(TestKugouPage)
#include "tst_kugoupage.moc"
