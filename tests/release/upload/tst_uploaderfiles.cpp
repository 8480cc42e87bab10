// The uploader page script's installation and file side, run in real headless Chromium over small
// pages of this test.

#include "ChromiumProbe.h"
#include "PageServer.h"
#include "release/upload/PageScripts.h"

#include <QtTest>

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

#ifndef Q_MOC_RUN
namespace {

// Counts the capture-phase click listeners added to the document, so a second install shows itself.
const QString kListenerProbe = QString::fromUtf8(R"(<script>
window.__captureClicks = 0;
const add = EventTarget.prototype.addEventListener;
EventTarget.prototype.addEventListener = function (type, fn, options) {
  if (this === document && type === 'click' && (options === true || (options && options.capture))) window.__captureClicks += 1;
  return add.call(this, type, fn, options);
};
function setProps(el, props) { el['__reactProps$t' + Math.random().toString(36).slice(2)] = props; }
</script>)");

// The row number is filled first and the title and content then go in together in one pass, so a
// percent sign inside a title is not read as a marker. Nothing is escaped: a title with a double
// quote would end the value attribute early.
QString row(int n, const QString &title = {}, const QString &content = {})
{
    return QString::fromUtf8(R"(<div class="row"><input id="songs_%1_name" placeholder="请输入作品名称" value="%2">%3</div>)")
        .arg(n).arg(title, content);
}

// Builds the id from index and field, so index 1 with songFile gives songs_1_songFile. The inner
// markup goes in raw, which lets a test pass either plain text or an input element.
QString fileSlot(int n, const QString &field, const QString &inner)
{
    return QString::fromUtf8(R"(<div id="songs_%1_%2">%3</div>)").arg(n).arg(field, inner);
}

// The two images differ in width only, 1440 against 999, so a different answer from
// confirmCoverCrop comes from the width. As inline data they need no request to the page server.
const QString kBigImage = QStringLiteral("data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='1440' height='1440'/%3E");
const QString kSmallImage = QStringLiteral("data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='999' height='1440'/%3E");

} // namespace
#endif

// Tests single functions of window.hvUploader against pages with just the markup the function
// reads. Browser and server are shared by the tests; a fresh page with a freshly installed script
// comes from open(), which has to run before call().
class TestUploaderFiles : public QObject
{
    Q_OBJECT

private:
    // One browser serves the whole run. Its sessionStorage can outlive a page load, so a test that
    // writes marks there has to remove them again.
    ChromiumProbe m_page;
    PageServer m_server;
    // Raised before use, so the first page asks for load=1 and the next for load=2; no two loads
    // share an address.
    int m_loads = 0;

    // Returns nothing because QVERIFY and QCOMPARE need a void function. The script is installed
    // after the navigation, since a new document starts without the old window.hvUploader.
    void open(const QString &body)
    {
        // The probe sits in the head so that it wraps addEventListener before the uploader
        // installs, and so that scripts in the body can already call setProps. The body is joined
        // with plus rather than filled in by arg(), which leaves the %3C sequences of the test
        // images untouched.
        m_server.setHtml(QStringLiteral("<!doctype html><html><head><meta charset=utf-8>") + kListenerProbe
                         + QStringLiteral("</head><body>") + body + QStringLiteral("</body></html>"));
        QVERIFY(m_page.navigate(QUrl(m_server.url(QStringLiteral("/creator/music/finished/ugc/uploadProduct?load=%1").arg(++m_loads)))));
        QCOMPARE(m_page.evaluate(pagescripts::uploader()), QJsonValue(true));
    }
    // The text is appended as it stands, so it may name a property (version), make a call
    // (commit(0)) or read on from a result (scope(1, 'audio').id).
    QJsonValue call(const QString &expression) { return m_page.evaluate(QStringLiteral("window.hvUploader.") + expression); }

private slots:
    // When this fails QtTest runs none of the tests, so they need not check for a running browser.
    void initTestCase() { QVERIFY2(m_page.start(), qPrintable(m_page.error())); }

    void installsOnceAndReplacesOtherVersionsWithoutNewListeners();

    // QtTest calls a slot ending in _data first and then runs the slot of the same name once for
    // each row it added.
    void rowsAndSlots_data();

    void rowsAndSlots();

    void scopeStatus_data();

    void scopeStatus();

    void uploadRectGivesTheVisibleCentre();

    void uploadRectWaitsForALateControl();

    void uploadRectUnderACoveringDialog();

    void confirmCoverCrop();

    void coverCompatibilityRefusesAPng();
};

#ifndef Q_MOC_RUN
// Checks that a second install keeps an object of the same version, that another version is
// replaced, and that the document's click listeners are added a single time in both cases. The
// second half presses the three elements to see which marks each press removes.
void TestUploaderFiles::installsOnceAndReplacesOtherVersionsWithoutNewListeners()
{
    open(QString::fromUtf8(R"(<button id="next">下一步</button><button id="sign">确认签署</button>
        <div class="arco-select-option" id="opt">个人</div>)"));
    // The expected number has to move together with the version in the page script, here and after
    // the replacement below.
    QCOMPARE(call(QStringLiteral("version")), QJsonValue(46));
    QCOMPARE(m_page.evaluate(QStringLiteral("window.__captureClicks")), QJsonValue(2));

    // A property of the test's own on the installed object: it would be gone if the second install
    // built a new object.
    m_page.evaluate(QStringLiteral("window.hvUploader.marker = 1"));
    QCOMPARE(m_page.evaluate(pagescripts::uploader()), QJsonValue(true));
    QCOMPARE(call(QStringLiteral("marker")), QJsonValue(1)); // same object kept

    // Puts a bare object with another version number in place, so the next install has to replace
    // it while the listeners of the first install are still on the document.
    m_page.evaluate(QStringLiteral("window.hvUploader = {version: 45}"));
    QCOMPARE(m_page.evaluate(pagescripts::uploader()), QJsonValue(true));
    QCOMPARE(call(QStringLiteral("version")), QJsonValue(46));
    // Still two, as after the first install. Listeners belong to the document and not to
    // hvUploader, so replacing the object does not remove them and adding them again would give
    // four.
    QCOMPARE(m_page.evaluate(QStringLiteral("window.__captureClicks")), QJsonValue(2));

    // The listeners clear the marks on any press, the script's or the user's.
    m_page.evaluate(QStringLiteral("sessionStorage.setItem('hvMaterialRejectedBatch','b'); sessionStorage.setItem('hvSignNotClickedBatch','b');"
                                "sessionStorage.setItem('hvSigningIdentity','personal'); sessionStorage.setItem('hvSigningCompany','c')"));
    // A press on 下一步 removes the mark of the rejected material and leaves the signing mark, which
    // the next two checks tell apart.
    m_page.evaluate(QStringLiteral("document.getElementById('next').click()"));
    QCOMPARE(m_page.evaluate(QStringLiteral("sessionStorage.getItem('hvMaterialRejectedBatch')")), QJsonValue(QJsonValue::Null));
    QCOMPARE(m_page.evaluate(QStringLiteral("sessionStorage.getItem('hvSignNotClickedBatch')")), QJsonValue(u"b"_s));
    // A press on 确认签署 removes the signing mark but keeps the chosen identity.
    m_page.evaluate(QStringLiteral("document.getElementById('sign').click()"));
    QCOMPARE(m_page.evaluate(QStringLiteral("sessionStorage.getItem('hvSignNotClickedBatch')")), QJsonValue(QJsonValue::Null));
    QCOMPARE(m_page.evaluate(QStringLiteral("sessionStorage.getItem('hvSigningIdentity')")), QJsonValue(u"personal"_s));
    // Choosing a drop-down option drops identity and company together, so a choice made by hand
    // cannot stay paired with an older record. The event must bubble like a real click.
    m_page.evaluate(QStringLiteral("document.getElementById('opt').dispatchEvent(new MouseEvent('click', {bubbles: true}))"));
    QCOMPARE(m_page.evaluate(QStringLiteral("sessionStorage.getItem('hvSigningIdentity')")), QJsonValue(QJsonValue::Null));
    QCOMPARE(m_page.evaluate(QStringLiteral("sessionStorage.getItem('hvSigningCompany')")), QJsonValue(QJsonValue::Null));
    // Later pages of this tab would otherwise start with the marks left from here.
    m_page.evaluate(QStringLiteral("sessionStorage.clear()"));
}

// Each row gives a page body, an expression to append to window.hvUploader and the JSON value it
// must yield.
void TestUploaderFiles::rowsAndSlots_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QJsonValue>("expected");

    // Title inputs carry the numbers 0 and 2, while number 1 exists as an audio slot alone. This
    // separates the number in an id from the place on the page.
    const QString gap = row(0, QStringLiteral("甲")) + row(2, QStringLiteral("乙"))
        + fileSlot(1, QStringLiteral("songFile"), QStringLiteral("<input type=file>"));
    QTest::newRow("id gap: no row 1") << gap << "inspect(1, {}, '')" << QJsonValue(u"release-title-mismatch"_s);
    // The slot is found by its own id, although no title input with number 1 exists.
    QTest::newRow("id gap: slot 1 by index") << gap << "scope(1, 'audio').id" << QJsonValue(u"songs_1_songFile"_s);
    // songs_2_name is the second title input on the page, place 1 when counting from 0, yet it
    // answers to 2: where ids exist their number decides.
    QTest::newRow("id gap: row 2 is the second input") << gap << "inspect(2, {}, '乙')" << QJsonValue(u"waiting-for-platform-upload"_s);

    // Without ids the place on the page counts from 0, so 乙 is row 1. The cover slot does have an
    // id and is found through it.
    const QString bare = QString::fromUtf8(R"(<div><input placeholder="作品名称" value="甲"></div><div><input placeholder="作品名称" value="乙"></div>
        <div id="songs_1_coverImage_input"></div>)");
    QTest::newRow("no ids: row 1 by position") << bare << "inspect(1, {}, '乙')" << QJsonValue(u"waiting-for-platform-upload"_s);
    QTest::newRow("no ids: cover slot by index") << bare << "scope(1, 'cover').id" << QJsonValue(u"songs_1_coverImage_input"_s);

    // A lyrics panel without its own input never borrows another one; a cover may take the next image input.
    const QString loose = QString::fromUtf8(R"(<div id="g0"><input id="songs_0_name" placeholder="作品名称">
          <div id="songs_0_lyricFile"><div class="upload-input-container">上传歌词</div></div></div>
        <div id="g1"><input id="songs_1_name" placeholder="作品名称"></div>
        <input type="file" accept=".txt" id="stray"><div class="image-upload-input-btn"><input type="file" accept="image/png" id="img"></div>)");
    // The panel of row 0 holds text but no input, and #stray accepts .txt. The answer must still
    // be null, or the lyrics could go into an input that belongs to something else.
    QTest::newRow("lyric without own input") << loose << "fileInput(0, 'lyric')" << QJsonValue(QJsonValue::Null);
    // Row 0 has no cover slot at all; #img comes later in the document and outside the row, and is
    // accepted because it takes images.
    QTest::newRow("cover takes a following image input") << loose << "fileInput(0, 'cover').id" << QJsonValue(u"img"_s);
    QTest::newRow("audio by id pattern") << row(0, {}, fileSlot(0, QStringLiteral("songFile"), QStringLiteral("<input type=file id=a>")))
                                     << "fileInput(0, 'audio').id" << QJsonValue(u"a"_s);

    // The title matches after trimming. The cover is named in the expected files but has no slot
    // on the page, and the answer is still the waiting state.
    QTest::newRow("inspect ignores blanks around the title")
        << row(0, QStringLiteral("  夜空 "), fileSlot(0, QStringLiteral("songFile"), QStringLiteral("夜空.mp3 重新上传"))
                                                + fileSlot(0, QStringLiteral("lyricFile"), QStringLiteral("夜空.txt")))
        << "inspect(0, {audio: '夜空.mp3', lyric: '夜空.txt', cover: '封面.jpg'}, '夜空')" << QJsonValue(u"waiting-for-platform-upload"_s);
    // 重新上传 counts as done in scopeStatus, so a finished slot is present here; the title has the
    // last word, which keeps files from being credited to another song.
    QTest::newRow("inspect refuses another title whatever the slots show")
        << row(0, QStringLiteral("别的歌"), fileSlot(0, QStringLiteral("songFile"), QStringLiteral("重新上传")))
        << "inspect(0, {}, '夜空')" << QJsonValue(u"release-title-mismatch"_s);
    // No begin() has run on this fresh page. Both calls must report that rather than throw: commit
    // with a reason, part with false.
    QTest::newRow("commit without begin") << QString() << "commit(0)" << QJsonValue(u"no-file"_s);
    QTest::newRow("part without begin") << QString() << "part('AAAA')" << QJsonValue(false);
}

void TestUploaderFiles::rowsAndSlots()
{
    QFETCH(QString, body);
    QFETCH(QString, expression);
    QFETCH(QJsonValue, expected);
    // A new page for each row, so no state of hvUploader passes from one row to the next.
    open(body);
    QCOMPARE(call(expression), expected);
}

// Columns are the page body, the slot kind, the file name to look for and the expected state.
// Several rows put two signs on one page to fix which of them wins.
void TestUploaderFiles::scopeStatus_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("filename");
    QTest::addColumn<QString>("expected");

    // Hidden with display:none on purpose: the same dialog serves the row that expects crop and
    // the row in which a failure outranks it.
    const QString crop = QString::fromUtf8(R"(<div class="arco-modal" style="display:none">裁剪图片</div>)");
    // React keeps an element's props under a key with a random tail, and setProps imitates that,
    // so the key can be found by its prefix only. The script follows the div because the element
    // must exist when it runs.
    auto cover = [](const QString &inner, const QString &props) {
        return QString::fromUtf8(R"(<div id="songs_0_coverImage_input">%1</div><script>setProps(document.getElementById('songs_0_coverImage_input'), %2)</script>)")
            .arg(inner, props);
    };
    // The upload value in its finished form. The rows below pair it with a loaded and an unloaded
    // image, and one row lowers percent to 99.
    const QString complete = QString::fromUtf8(R"({value: [{status: 'success', percent: 100, uri: 'tos/abc', completeInfo: {stage: 'complete'}}]})");

    QTest::newRow("no slot") << QString() << "audio" << "" << "missing";
    // Failure text and crop dialog are both present, and the failure wins; otherwise a failed
    // cover would look as if it waited for cropping.
    QTest::newRow("failure before crop") << cover(QStringLiteral("上传失败"), QStringLiteral("{}")) + crop << "cover" << "" << "failed";
    QTest::newRow("hidden crop dialog still counts") << cover({}, QStringLiteral("{}")) + crop << "cover" << "" << "crop";
    QTest::newRow("spinner") << fileSlot(0, QStringLiteral("songFile"), QStringLiteral("<i class=arco-spin-loading>x</i>")) << "audio" << "" << "uploading";
    // Visibility matters for the spinner, unlike for the crop dialog above: a hidden one leaves
    // the slot empty.
    QTest::newRow("hidden spinner ignored") << fileSlot(0, QStringLiteral("songFile"), QStringLiteral("<i class=arco-spin-loading style=display:none>x</i>")) << "audio" << "" << "empty";
    // The value alone is not enough for a cover. As long as its image has not loaded the state
    // stays uploading.
    QTest::newRow("complete cover, image loading")
        << cover(QStringLiteral("<img src=\"/never-loads.png\">"), complete) << "cover" << "" << "uploading";
    QTest::newRow("complete cover, image loaded")
        << cover(QStringLiteral("<img src=\"%1\">").arg(kSmallImage), complete) << "cover" << "" << "done";
    // The image does load here, so the answer uploading can only come from the value with its 99
    // percent.
    QTest::newRow("cover value incomplete")
        << cover(QStringLiteral("<img src=\"%1\">").arg(kSmallImage), QStringLiteral("{value: [{status: 'success', percent: 99, uri: 'x', completeInfo: {stage: 'complete'}}]}"))
        << "cover" << "" << "uploading";
    // A slot without content is empty, while a page without the slot is missing.
    QTest::newRow("empty cover") << cover({}, QStringLiteral("{}")) << "cover" << "" << "empty";
    // The file name showing in the slot is enough for done; no 重新上传 text is needed.
    QTest::newRow("lyric name shown") << fileSlot(0, QStringLiteral("lyricFile"), QStringLiteral("夜空.txt")) << "lyric" << "夜空.txt" << "done";
    QTest::newRow("lyric, no name and no done text") << fileSlot(0, QStringLiteral("lyricFile"), QStringLiteral("上传歌词")) << "lyric" << "" << "empty";
    QTest::newRow("audio reupload text") << fileSlot(0, QStringLiteral("songFile"), QStringLiteral("重新上传")) << "audio" << "" << "done";
}

void TestUploaderFiles::scopeStatus()
{
    QFETCH(QString, body);
    QFETCH(QString, kind);
    QFETCH(QString, filename);
    QFETCH(QString, expected);
    open(body);
    // Polls for up to five seconds, since an image may finish loading after the script is
    // installed. The index is 0 for all rows, so their slots must be numbered 0.
    QTRY_COMPARE_WITH_TIMEOUT(call(QStringLiteral("scopeStatus(0, '%1', '%2')").arg(kind, filename)).toString(), expected, 5000);
}

// The control lies 2000 pixels down, between two tall blocks, so it has to be scrolled into view
// before its centre can be pressed.
void TestUploaderFiles::uploadRectGivesTheVisibleCentre()
{
    open(QString::fromUtf8(R"(<div style="height:2000px"></div>
        <div id="songs_0_songFile"><div class="upload-input-container" style="width:200px;height:100px">上传</div></div>
        <div style="height:2000px"></div>)"));
    // Set on the installed object, so it is lost with the page and must follow open().
    m_page.evaluate(QStringLiteral("window.hvUploader.fastMode = true"));
    const QJsonObject point = call(QStringLiteral("uploadRect(0, 'audio')")).toObject();
    // elementFromPoint takes viewport coordinates and finds nothing outside the viewport, so
    // getting the control back proves that the point is on screen and uncovered. A null answer
    // from uploadRect would turn into the point 0, 0 and fail here.
    QCOMPARE(m_page.evaluate(QStringLiteral("document.elementFromPoint(%1, %2).className").arg(point[u"x"].toDouble()).arg(point[u"y"].toDouble())),
             QJsonValue(u"upload-input-container"_s));
    QCOMPARE(call(QStringLiteral("problem")), QJsonValue(u""_s));
}

void TestUploaderFiles::uploadRectWaitsForALateControl()
{
    // The slot exists from the start but gets its control after 1.5 seconds, so a single look at
    // the page would find nothing to press.
    open(QString::fromUtf8(R"(<div id="songs_0_lyricFile"></div>
        <script>setTimeout(() => { document.getElementById('songs_0_lyricFile').innerHTML =
          '<div class="common-file-upload-wrapper" style="width:100px;height:40px">上传</div>'; }, 1500)</script>)"));
    QVERIFY(call(QStringLiteral("uploadRect(0, 'lyric')")).isObject());
}

void TestUploaderFiles::uploadRectUnderACoveringDialog()
{
    // The fixed mask with inset 0 spans the whole viewport, so a press at the centre of the
    // control would land on the mask.
    open(QString::fromUtf8(R"(<div id="songs_0_songFile"><div class="upload-input-container" style="width:200px;height:100px">上传</div></div>
        <div class="arco-modal-mask cover-all" style="position:fixed;inset:0;background:#0003"></div>)"));
    m_page.evaluate(QStringLiteral("window.hvUploader.fastMode = true"));
    QCOMPARE(call(QStringLiteral("uploadRect(0, 'audio')")), QJsonValue(QJsonValue::Null));
    // The problem text ends with the class names of the covering element, which tells the user
    // what is in the way.
    QCOMPARE(call(QStringLiteral("problem")), QJsonValue(u"上传点击被遮挡：arco-modal-mask cover-all"_s));
}

void TestUploaderFiles::confirmCoverCrop()
{
    // The button counts its presses in window.__confirms, which starts undefined and becomes 1 on
    // the first press. The count begins anew with each open().
    const QString dialog = QString::fromUtf8(R"(<div class="arco-modal" id="crop"><p>裁剪封面</p><img src="%1"><button>确定</button></div>
        <script>document.querySelector('#crop button').onclick = () => { window.__confirms = (window.__confirms || 0) + 1; };</script>)");
    open(dialog.arg(kSmallImage));
    // Until it has loaded an image reports no natural size, and the refusal below could then come
    // from that instead of the width of 999.
    QTRY_VERIFY(m_page.evaluate(QStringLiteral("document.querySelector('#crop img').complete")).toBool());
    QCOMPARE(call(QStringLiteral("confirmCoverCrop()")), QJsonValue(false));

    open(dialog.arg(kBigImage));
    QTRY_VERIFY(m_page.evaluate(QStringLiteral("document.querySelector('#crop img').complete")).toBool());
    // Both calls share one expression, so hardly any time passes between them and the second meets
    // a fresh mark. Array items are evaluated from left to right, so the counter is read last and
    // shows one press for two calls.
    QCOMPARE(m_page.evaluate(QStringLiteral("[window.hvUploader.confirmCoverCrop(), window.hvUploader.confirmCoverCrop(), window.__confirms]")),
             QJsonValue(QJsonArray{true, false, 1}));
    // Once the mark is older than 1.5 s the same images may be confirmed again.
    m_page.evaluate(QStringLiteral("document.getElementById('crop').dataset.hvCropConfirmedAt = String(Date.now() - 1600)"));
    QCOMPARE(call(QStringLiteral("confirmCoverCrop()")), QJsonValue(true));

    // With the mark set to 0 its age is no obstacle, which leaves the loading class on the button
    // as the reason for the refusal.
    m_page.evaluate(QStringLiteral("document.querySelector('#crop button').classList.add('arco-btn-loading');"
                                "document.getElementById('crop').dataset.hvCropConfirmedAt = '0'"));
    QCOMPARE(call(QStringLiteral("confirmCoverCrop()")), QJsonValue(false));
    m_page.evaluate(QStringLiteral("document.getElementById('crop').style.display = 'none'"));
    QCOMPARE(call(QStringLiteral("confirmCoverCrop()")), QJsonValue(false));
}

void TestUploaderFiles::coverCompatibilityRefusesAPng()
{
    // The chunk list is created empty before the script is installed, so anything
    // prepareCoverCompatibility pushed onto it would show in the length.
    open(QStringLiteral("<script>window['@novel-fe/changting:chunks'] = [];</script>"));
    QCOMPARE(call(QStringLiteral("prepareCoverCompatibility('data:image/png;base64,AAAA')")), QJsonValue(false));
    // The refusal has to come before the page is touched: a false answer with an entry left in the
    // list would fail here.
    QCOMPARE(m_page.evaluate(QStringLiteral("window['@novel-fe/changting:chunks'].length")), QJsonValue(0));
}
#endif

// The browser runs as a process of its own, so a core application without a GUI is enough. The
// class is declared in this .cpp, which is why its moc output is included after it.
QTEST_GUILESS_MAIN(TestUploaderFiles)
#include "tst_uploaderfiles.moc"
