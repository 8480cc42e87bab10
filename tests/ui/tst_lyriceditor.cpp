#include "../creative/CreativeFixture.h"
#include "WidgetLookup.h"
#include "PageShot.h"
#include "ui/creation/LyricEditor.h"
#include "ui/creation/ReferencePage.h"
#include "ui/creation/ReferenceRow.h"
#include "ui/shell/PageState.h"
#include "ui/shell/Theme.h"
#include "ui/shell/WorkflowShell.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRawFont>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {
// Adds a balance to the given fields, so that a data row names only the fields it is about. The
// argument is copied first and stays as it was; a balance already in it would be replaced by 100.
QJsonObject draftAnswer(const QJsonObject &fields)
{
    QJsonObject o = fields;
    o.insert(QStringLiteral("balance"), 100);
    return o;
}
} // namespace

// The lyric editor and the reference page, driven in the workflow window against the maker's and
// Kugou stand-ins.
class TestLyricEditor : public QObject, public NamedChildren
{
    Q_OBJECT
    std::unique_ptr<CreativeFixture> fx;
    // Declared after fx and so destroyed before it, because the window works on a model obtained
    // from the fixture.
    std::unique_ptr<WorkflowShell> shell;

    // Makes the model first, then the window on it, and selects the page last. The returned
    // reference comes from the fixture, so it must not be used after cleanup().
    AppModel &open(const QString &page = QStringLiteral("copywrite"), bool kugouLogin = false)
    {
        AppModel &model = fx->makeModel(kugouLogin);
        shell = std::make_unique<WorkflowShell>(model);
        shell->resize(1400, 1000);
        shell->show();
        shell->pageState().setPage(page);
        return model;
    }
    // Asked anew for the current page, so a lookup after a page change searches the new page. It
    // needs open() to have run, since shell is null until then.
    QWidget *lookupRoot() const override { return shell->currentPageView(); }

private slots:
    void initTestCase() { applyTheme(*qApp); }
    void init() { fx = std::make_unique<CreativeFixture>(); }
    // Qt Test runs this after every test function and every data row, a failed one included, so no
    // window or logged request carries over into the next.
    void cleanup()
    {
        shell.reset();
        fx.reset();
    }

    // The first comparison must come before the refresh: it expects the loading text, which open()
    // alone leaves in place. Once the pricing is in, the caption names both prices, 2 for lyrics
    // and 10 for a song.
    void priceCaptionFollowsThePricing()
    {
        AppModel &model = open();
        QCOMPARE(text("priceCaption"), QStringLiteral("写词与歌曲生成分别计费，正在读取价格…"));
        await(model.refreshCreativePricing());
        QCOMPARE(text("priceCaption"), QStringLiteral("写词 2 积分 / 首 · 歌曲生成另扣 10 积分 / 次"));
    }

    void draftingDisablesBothButtonsAndFillsTheFields()
    {
        AppModel &model = open();
        model.setCreativeTopic(QStringLiteral("海边"));
        model.setDraftTitle(QStringLiteral("旧"));
        model.setDraftLyrics(QStringLiteral("旧词"));
        // Title and lyrics are both filled, so the button starts enabled. That makes the running
        // draft the only reason for it to be disabled further down.
        QVERIFY(button("submitSong")->isEnabled());

        button("writeLyrics")->click();
        // These checks run with no event loop turn after the click, so the busy state has to be
        // set within the click itself. Waiting first could let the draft finish and miss it.
        QCOMPARE(button("writeLyrics")->text(), QStringLiteral("正在创作…"));
        QVERIFY(!button("writeLyrics")->isEnabled());
        QVERIFY(!button("submitSong")->isEnabled());
        QTRY_VERIFY(!model.creativeBusy());

        QCOMPARE(fx->maker.received(lyricsKey).size(), 1);
        QCOMPARE(button("writeLyrics")->text(), QStringLiteral("生成歌词与编曲提示词"));
        QVERIFY(button("writeLyrics")->isEnabled());
        QCOMPARE(child<QLineEdit>(QStringLiteral("draftTitle"))->text(), model.draftTitle());
        // The old lyrics are replaced, not added to, and the topic 海边 appears in both sections,
        // which shows that it reached the maker.
        QCOMPARE(child<QPlainTextEdit>(QStringLiteral("draftLyrics"))->toPlainText(),
                 QStringLiteral("[Verse]\n海边\n[Chorus]\n海边"));
        QCOMPARE(child<QLineEdit>(QStringLiteral("draftStyle"))->text(), QStringLiteral("伤感情歌, piano"));
        QCOMPARE(text("creativeMessage"), QStringLiteral("歌词已生成，请检查后提交"));
    }

    void answerGapsShowInTheFields_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("submitEnabled");
        // With title and lyrics present the song can be submitted even without a style from the
        // answer; the style field then shows 伤感情歌.
        QTest::newRow("no stylePrompt") << draftAnswer({{"title", "海"}, {"lyrics", "词"}}) << "海"
                                        << "伤感情歌" << true;
        // A missing title empties the field instead of leaving the earlier one, and without a
        // title the submit button is disabled although lyrics and style arrived.
        QTest::newRow("no title") << draftAnswer({{"lyrics", "词"}, {"stylePrompt", "民谣"}}) << "" << "民谣" << false;
    }
    void answerGapsShowInTheFields()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, title);
        QFETCH(QString, style);
        QFETCH(bool, submitEnabled);
        AppModel &model = open();
        // An earlier title is needed to tell a field that was cleared from one that was never
        // touched.
        model.setDraftTitle(QStringLiteral("原来的歌名"));
        // The answer has to be in place before the click that asks for it.
        fx->maker.script(lyricsKey, StandinReply::json(answer));
        button("writeLyrics")->click();
        QTRY_VERIFY(!model.creativeBusy());
        QCOMPARE(child<QLineEdit>(QStringLiteral("draftTitle"))->text(), title);
        QCOMPARE(child<QLineEdit>(QStringLiteral("draftStyle"))->text(), style);
        QCOMPARE(button("submitSong")->isEnabled(), submitEnabled);
    }

    void refusedSubmissionsSendNothing_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("outputFolder");
        QTest::addColumn<QString>("message");
        // Three spaces are not an empty text, so they pass the button's check and fail only at
        // submission.
        QTest::newRow("title of spaces") << "   " << true << "请先生成或填写歌名和歌词";
        QTest::newRow("no output folder") << "晚风" << false << "请先在文件夹生成页选择成品文件夹";
    }
    void refusedSubmissionsSendNothing()
    {
        QFETCH(QString, title);
        QFETCH(bool, outputFolder);
        QFETCH(QString, message);
        AppModel &model = open();
        // Just the second row clears the folder. The first keeps the one the model came with, so
        // that its refusal is due to the title.
        if (!outputFolder)
            model.setOutputFolder(QString());
        model.setDraftTitle(title);
        model.setDraftLyrics(QStringLiteral("词"));
        // The button tests the texts as they are; the submission refuses.
        QVERIFY(button("submitSong")->isEnabled());
        button("submitSong")->click();
        // Read straight after the click: a refusal is reported at once, without a round trip to
        // the maker.
        QCOMPARE(text("creativeMessage"), message);
        QVERIFY(!model.creativeBusy());
        // Lets pending events run before the log is read. Without it an empty log could merely
        // mean that a request had not gone out yet.
        QVERIFY(settle());
        QVERIFY(fx->maker.received(generationsKey).isEmpty());
    }

    void submissionReportsItsJobAndTasksStayReachable()
    {
        AppModel &model = open(QStringLiteral("parody"));
        model.setDraftTitle(QStringLiteral("T"));
        model.setDraftLyrics(QStringLiteral("[Verse]\n词"));
        button("submitSong")->click();
        QVERIFY(model.creativeBusy());
        QTRY_VERIFY(!model.creativeBusy());
        QCOMPARE(fx->maker.received(generationsKey).size(), 1);
        QCOMPARE(fx->maker.jobs.size(), 1);
        // The size check above returns from the test on failure, so firstKey() is never called on
        // an empty map, and with one job the first key is the submitted one.
        QCOMPARE(text("creativeMessage"), QStringLiteral("《T》已提交，任务号：") + fx->maker.jobs.firstKey());
        // The draft stays after a submission.
        QCOMPARE(child<QLineEdit>(QStringLiteral("draftTitle"))->text(), QStringLiteral("T"));

        // "查看任务中心" works while a draft runs.
        button("writeLyrics")->click();
        QVERIFY(model.creativeBusy());
        QPushButton *tasks = button("openTasks");
        QVERIFY(tasks->isEnabled());
        tasks->click();
        QCOMPARE(shell->pageState().page(), QStringLiteral("tasks"));
        // Lets the draft finish before cleanup() takes down the window and the fixture it is
        // using.
        QTRY_VERIFY(!model.creativeBusy());
    }

    void typingKeepsTheCursorWhereItIs()
    {
        AppModel &model = open();
        model.setDraftTitle(QStringLiteral("abcdef"));
        model.setDraftLyrics(QStringLiteral("line one\nline two"));
        auto *title = child<QLineEdit>(QStringLiteral("draftTitle"));
        title->setFocus();
        // Typing XY at position 2 of abcdef gives abXYcdef with the cursor at 4. If each keystroke
        // were written back with a plain setText(), the cursor would jump to the end and Y would
        // land after f.
        title->setCursorPosition(2);
        QTest::keyClicks(title, QStringLiteral("XY"));
        QCOMPARE(model.draftTitle(), QStringLiteral("abXYcdef"));
        QCOMPARE(title->cursorPosition(), 4);
        // A write from elsewhere while the field is being typed in keeps the cursor.
        model.setDraftTitle(QStringLiteral("abXYcdefgh"));
        QCOMPARE(title->text(), QStringLiteral("abXYcdefgh"));
        // The new text is ten characters long; setText() alone would leave the cursor at 10
        // instead of 4.
        QCOMPARE(title->cursorPosition(), 4);

        auto *lyrics = child<QPlainTextEdit>(QStringLiteral("draftLyrics"));
        lyrics->setFocus();
        QTextCursor c = lyrics->textCursor();
        // Position 5 lies just before "one", so Z gives "line Zone" and the cursor moves to 6.
        // textCursor() returns a copy, which is why it has to be set back on the editor before
        // typing.
        c.setPosition(5);
        lyrics->setTextCursor(c);
        QTest::keyClicks(lyrics, QStringLiteral("Z"));
        QCOMPARE(model.draftLyrics(), QStringLiteral("line Zone\nline two"));
        QCOMPARE(lyrics->textCursor().position(), 6);
        model.setDraftLyrics(QStringLiteral("line Zone\nline two\nthree"));
        // Here a plain setPlainText() would send the cursor back to the start, position 0.
        QCOMPARE(lyrics->textCursor().position(), 6);

        // What the user sees, not fontconfig's fixed-pitch flag (which CJK and Noto monospace fonts do
        // not set): the system's fixed font, every Latin glyph one cell wide and a Han glyph two.
        // Where that font has no Han, the glyph comes from a fallback of its own width: wider than
        // one cell, not wider than two.
        const QFont shown = lyrics->font();
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // Both fonts get the same pixel size, and QFontInfo then compares the families really in
        // use, not the names that were asked for.
        fixed.setPixelSize(shown.pixelSize());
        QCOMPARE(QFontInfo(shown).family(), QFontInfo(fixed).family());
        const QFontMetricsF metrics(shown);
        // The narrow i serves as the unit: in a proportional font W and m would measure well over
        // one cell and fail the loop below.
        const qreal cell = metrics.horizontalAdvance(u'i');
        QVERIFY(cell > 0);
        const auto cells = [&](const QString &glyph) { return metrics.horizontalAdvance(glyph) / cell; };
        for (const QString &latin : {QStringLiteral("W"), QStringLiteral("0"), QStringLiteral("."), QStringLiteral("m")})
            QVERIFY2(qAbs(cells(latin) - 1) < 0.01, qPrintable(latin + u' ' + QString::number(cells(latin))));
        const QString han = QStringLiteral("中");
        // QRawFont looks at this one font without fallback, whereas the metrics also measure
        // glyphs borrowed from other fonts. So it decides which of the two width rules applies.
        if (QRawFont::fromFont(shown).supportsCharacter(han.at(0)))
            QVERIFY2(qAbs(cells(han) - 2) < 0.01, qPrintable(QString::number(cells(han))));
        else
            QVERIFY2(cells(han) > 1 && cells(han) < 2.01, qPrintable(QString::number(cells(han))));
    }

    void referencePageTitleFollowsThePageAndTheViewStays()
    {
        open(QStringLiteral("parody"));
        QWidget *page = shell->currentPageView();
        QVERIFY(qobject_cast<ReferencePage *>(page));
        QCOMPARE(text("referenceTitle"), QStringLiteral("超级仿写参考"));
        // With no song chosen, the hint stands in place of the song title and the lyrics, which
        // are both hidden.
        QVERIFY(shown("referenceEmpty"));
        QCOMPARE(child<QLabel>(QStringLiteral("referenceEmpty"))->text(), QStringLiteral("先选择参考歌曲，再生成新的歌词。"));
        QVERIFY(!shown("referenceLyrics"));
        QVERIFY(!shown("referenceSongTitle"));
        QCOMPARE(text("batchCount"), QStringLiteral("批量已选 0 首"));

        shell->pageState().setPage(QStringLiteral("copywrite"));
        // Both pages share one widget, so the pointer must stay the same and only the heading
        // changes. A second view would lose what the user sees in the first.
        QCOMPARE(shell->currentPageView(), page);
        QCOMPARE(text("referenceTitle"), QStringLiteral("仿写参考"));
    }

    void navigationButtonsChangeOnlyThePage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("page");
        QTest::newRow("kugou") << "openKugou" << "kugou";
        QTest::newRow("pipeline") << "openPipeline" << "pipeline";
    }
    void navigationButtonsChangeOnlyThePage()
    {
        QFETCH(QString, name);
        QFETCH(QString, page);
        AppModel &model = open(QStringLiteral("parody"));
        // The mode is set explicitly so that the last check can show that moving to another page
        // did not reset it.
        model.setCreativeMode(QStringLiteral("parody"));
        child<QPushButton>(name)->click();
        QCOMPARE(shell->pageState().page(), page);
        QCOMPARE(model.creativeMode(), QStringLiteral("parody"));
    }

    void readingAReferenceShowsItAndAFailedReadKeepsIt()
    {
        AppModel &model = open(QStringLiteral("copywrite"), true);
        model.setCreativeMode(QStringLiteral("copywrite"));
        const ReferenceSong first = song(u'a', QStringLiteral("晚风"), QStringLiteral("歌手甲"));
        // No lyrics are served for this song, which is what makes its read fail later on.
        const ReferenceSong second = song(u'b', QStringLiteral("无词"), QStringLiteral("歌手乙"));
        fx->serveLyrics(first, QStringLiteral("第一句\n第二句"));
        // The rows have no parent and live on the stack, so they go before cleanup() removes the
        // model. They lie outside the page too, so their buttons are looked up on the row itself.
        ReferenceRow firstRow(model, first);
        ReferenceRow secondRow(model, second);
        auto *read = firstRow.findChild<QPushButton *>(QStringLiteral("readLyrics"));
        QCOMPARE(read->text(), QStringLiteral("读取歌词"));

        read->click();
        QVERIFY(!read->isEnabled());
        // The batch button is never disabled.
        QVERIFY(firstRow.findChild<QPushButton *>(QStringLiteral("batchToggle"))->isEnabled());
        QTRY_VERIFY(!model.creativeBusy());
        QCOMPARE(text("creativeMessage"), QStringLiteral("已读取《晚风》参考歌词，可开始仿写"));
        QCOMPARE(read->text(), QStringLiteral("已读取"));
        // The label depends on the song whose lyrics were read: the other row on the same model
        // still offers to read its own.
        QCOMPARE(secondRow.findChild<QPushButton *>(QStringLiteral("readLyrics"))->text(), QStringLiteral("读取歌词"));
        QCOMPARE(text("referenceSongTitle"), QStringLiteral("晚风"));
        QCOMPARE(text("referenceSongArtist"), QStringLiteral("歌手甲"));
        QVERIFY(shown("referenceLyrics"));
        QCOMPARE(child<QPlainTextEdit>(QStringLiteral("referenceLyrics"))->toPlainText(), QStringLiteral("第一句\n第二句"));
        QCOMPARE(child<QPlainTextEdit>(QStringLiteral("referenceLyrics"))->height(), 320);
        QVERIFY(child<QPlainTextEdit>(QStringLiteral("referenceLyrics"))->isReadOnly());

        // The draft is filled only to give the saved picture some content; nothing below checks
        // it.
        model.setDraftTitle(QStringLiteral("新歌"));
        model.setDraftLyrics(QStringLiteral("[Verse]\n新的一句\n[Chorus]\n新的副歌"));
        model.setDraftStyle(QStringLiteral("伤感情歌, piano"));
        saveShot(shell.get(), QStringLiteral("reference-page.png"));

        // Kugou has no lyrics for the second song: the page keeps the first.
        secondRow.findChild<QPushButton *>(QStringLiteral("readLyrics"))->click();
        QTRY_VERIFY(!model.creativeBusy());
        // The wording of the failure is left open; what matters is that success is not claimed for
        // the second song.
        QVERIFY(text("creativeMessage") != QStringLiteral("已读取《无词》参考歌词，可开始仿写"));
        QCOMPARE(text("referenceSongTitle"), QStringLiteral("晚风"));
        QCOMPARE(child<QPlainTextEdit>(QStringLiteral("referenceLyrics"))->toPlainText(), QStringLiteral("第一句\n第二句"));
        QCOMPARE(read->text(), QStringLiteral("已读取"));
    }

    void originalRankRowsTakeTheTitleAndMarksCollect()
    {
        AppModel &model = open(QStringLiteral("copywrite"), true);
        // Mode and source together change what the row's first button does: it takes the song's
        // title for the draft instead of reading lyrics.
        model.setCreativeMode(QStringLiteral("original"));
        model.setOriginalSource(QStringLiteral("rank"));
        const ReferenceSong a = song(u'a', QStringLiteral("晚风"));
        const ReferenceSong b = song(u'b', QStringLiteral("星河"));
        ReferenceRow rowA(model, a);
        ReferenceRow rowB(model, b);
        auto *readA = rowA.findChild<QPushButton *>(QStringLiteral("readLyrics"));
        QCOMPARE(readA->text(), QStringLiteral("用作原创歌名"));
        // Emptied right before the click, so that the check for no requests below speaks of this
        // click alone.
        fx->kugou.clearLog();
        readA->click();
        QCOMPARE(model.draftTitle(), QStringLiteral("晚风"));
        // The chosen song still offers itself as a title.
        QCOMPARE(readA->text(), QStringLiteral("用作原创歌名"));
        QCOMPARE(text("referenceSongTitle"), QStringLiteral("晚风"));
        QVERIFY(!shown("referenceLyrics"));
        QVERIFY(settle());
        QVERIFY(fx->kugou.requests().isEmpty());

        // Marks from two ranks collect; a second press unmarks, a third appends at the end.
        auto *markA = rowA.findChild<QPushButton *>(QStringLiteral("batchToggle"));
        auto *markB = rowB.findChild<QPushButton *>(QStringLiteral("batchToggle"));
        markA->click();
        markB->click();
        QCOMPARE(text("batchCount"), QStringLiteral("批量已选 2 首"));
        QCOMPARE(markA->text(), QStringLiteral("批量已选"));
        markA->click();
        QCOMPARE(markA->text(), QStringLiteral("加入批量"));
        markA->click();
        // Marking A and B, then unmarking and marking A again, leaves B before A. Had A kept its
        // old place, 晚风 would come first.
        QCOMPARE(titlesOf(model.selectedReferences()), (QStringList{QStringLiteral("星河"), QStringLiteral("晚风")}));

        // Busy work disables the read button only.
        model.setCreativeBusy(true);
        QVERIFY(!readA->isEnabled());
        QVERIFY(markA->isEnabled());
        model.setCreativeBusy(false);
    }

    void markupInTitlesShowsLiterally()
    {
        AppModel &model = open(QStringLiteral("copywrite"), true);
        // As rich text this would show a bold 粗 and a bare ampersand, so the tags and the entity
        // both reveal any interpretation.
        const QString title = QStringLiteral("<b>粗</b>&amp;");
        const ReferenceSong s = song(u'c', title, QStringLiteral("<i>艺人</i>"));
        ReferenceRow row(model, s);
        model.setSelectedReference(s);
        model.setReferenceLyrics(QStringLiteral("<img src=file:///etc/passwd>"));
        model.setCreativeMessage(QStringLiteral("<u>消息</u>"));
        // text() returns the raw string whatever the format, so the format is what proves that a
        // label does not render markup. QLabel's default would guess from the content.
        for (QLabel *label : row.findChildren<QLabel *>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(row.findChild<QLabel *>(QStringLiteral("songTitle"))->text(), title);
        for (const char *name : {"referenceSongTitle", "referenceSongArtist", "creativeMessage"})
            QCOMPARE(child<QLabel>(QString::fromLatin1(name))->textFormat(), Qt::PlainText);
        QCOMPARE(text("referenceSongTitle"), title);
        QCOMPARE(child<QPlainTextEdit>(QStringLiteral("referenceLyrics"))->toPlainText(),
                 QStringLiteral("<img src=file:///etc/passwd>"));
    }
};

QTEST_MAIN(TestLyricEditor)
#include "tst_lyriceditor.moc"
