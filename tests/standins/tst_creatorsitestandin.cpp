// The creator site's stand-in, probed in real headless Chromium with small probes of the tests' own:
// every element the release pages rely on is found, every scenario shows its effect, and probes that
// take the usual wrong turns fail where the right ones pass.
#include "ChromiumProbe.h"
#include "CreatorSiteStandin.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

using namespace hv::test;
using namespace Qt::StringLiterals;

namespace {

// Turns text into a JavaScript string literal by way of JSON: a one-item array is written
// compactly as ["晴天"], then mid(1) drops the opening bracket and chopped(1) the closing one, which
// leaves "晴天" with its quotes. Quotes and backslashes in the text come out escaped, so a title or
// selector can be put into an expression without ending the string early. It relies on the compact
// form, which adds no line break at the end; the indented form would break the trimming.
QString js(const QString &text) { return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).mid(1).chopped(1)); }

// Lower-case hex, the same form in which the site's state reports a file's digest, so the two
// compare as plain strings.
QString sha256(const QByteArray &bytes) { return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()); }

// What a release page script must do to see something, kept small and written from the page facts.
const QString formShown = QStringLiteral("!!document.querySelector('input[placeholder*=\"作品名称\"]')");
// All three texts must be in the rendered page in the same look. One of them alone could be met
// while the page is still changing over.
const QString authorizationShown = QStringLiteral(
    "['选择签约模式','非独家授权','录音授权比例'].every(t => document.body.innerText.includes(t))");
// Types into an input as a framework-bound field expects: the native setter, then input and change.
const QString typeInto = QStringLiteral("((el, v) => { const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;"
    " el.focus(); set.call(el, v); el.dispatchEvent(new Event('input', {bubbles: true})); el.dispatchEvent(new Event('change', {bubbles: true})); })");
// Finds the crop dialog by its text, whether it is visible or not: innerText of an element that is
// not rendered falls back to its plain text content. Callers that need it on screen must also ask
// for getClientRects().length. With no such dialog the expression is undefined, hence the !! or
// the !m test where it is used.
const QString cropModal = QStringLiteral("[...document.querySelectorAll('.arco-modal')].find(e => e.innerText.includes('裁剪'))");
// Confirms the crop once its image has loaded at full size and "确定" no longer loads.
const QString confirmCropWhenReady = QStringLiteral("(() => { const m = %1; if (!m || !m.getClientRects().length) return false;"
    " const i = m.querySelector('img'); const b = m.querySelector('button.arco-btn-primary');"
    " if (!i.complete || i.naturalWidth < 1440 || b.classList.contains('arco-btn-loading')) return false; b.click(); return true; })()").arg(cropModal);
// Clicks the first rendered button whose trimmed text is exactly the given one; true when clicked.
QString clickButton(const QString &text)
{
    // Meant to be polled: it gives false while the button is absent, not rendered or disabled, and
    // clicks in the very look that gives true, so nothing can change between the check and the
    // press. The text must match as a whole, so asking for "下一步" does not take a button with a
    // longer label. Only the first match is considered; if that one is disabled, no other is
    // tried.
    return QStringLiteral("(() => { const b = [...document.querySelectorAll('button')].find(b => b.getClientRects().length && b.textContent.trim() === %1);"
                          " if (!b || b.disabled) return false; b.click(); return true; })()").arg(js(text));
}
// Clicks the first rendered element matching the selector whose text includes the given one.
QString clickText(const QString &selector, const QString &text)
{
    // Both values go in with one arg() call, which fills %1 and %2 together. With two calls in a
    // row, a "%2" inside the selector would be replaced as well. Here the text only has to be
    // contained, unlike in clickButton, since a card holds more than its name, and no disabled
    // state is looked at.
    return QStringLiteral("(() => { const e = [...document.querySelectorAll(%1)].find(e => e.getClientRects().length && e.textContent.includes(%2));"
                          " if (!e) return false; e.click(); return true; })()").arg(js(selector), js(text));
}
// Stamps the time, so that a later step can ask for a quiet spell after it.
const QString stamp = QStringLiteral("(window.__stamp = performance.now(), true)");
// Shows that something does not happen, which no signal on the page can announce. The condition
// counts only once more than ms milliseconds have gone by since the stamp step: quietFor(1500, c)
// stays false for 1.5 s whatever c says, then gives c. The stamp step has to run first on the same
// page, because a comparison with an undefined stamp is false for good.
QString quietFor(int ms, const QString &condition)
{
    // The condition goes in last, so a percent sign in it is not taken for a place marker, and it
    // stands in parentheses so that an "or" inside it cannot escape the time test.
    return QStringLiteral("performance.now() - window.__stamp > %1 && (%2)").arg(ms).arg(condition);
}
// Tied to the first row. fillRow builds its own selectors from the row number instead.
const QString singerInput = QStringLiteral("document.querySelector('#songs_0_singer_id_list input')");
// Reads the chosen ids from the field's React props rather than from its text, because names on
// screen do not tell two singers of one name apart. React stores a node's props under a key with a
// random ending, so the key is found by its beginning. The form must already be shown: without the
// field there is nothing to take keys from.
const QString singerIDs = QStringLiteral("(() => { const f = document.getElementById('songs_0_singer_id_list');"
    " const k = Object.keys(f).find(k => k.startsWith('__reactProps$')); return f[k].value; })()");
// Ticks the singer option that the given test finds in the popup the input controls.
QString tickSinger(const QString &optionTest)
{
    // The option test is the source of a JavaScript function, called on each option in turn; the
    // first it accepts is ticked. The list is reached through the input's aria-controls, because
    // the popup lies outside the field. The checkbox is looked up from the wrapper around the
    // option, not inside the option itself. False while the list or the option is not there yet,
    // so it can be polled.
    return QStringLiteral("(() => { const i = %1; const list = document.getElementById(i.getAttribute('aria-controls')); if (!list) return false;"
                          " const o = [...list.querySelectorAll('.arco-select-option')].find(o => (%2)(o)); if (!o) return false;"
                          " o.closest('.arco-select-option-wrapper').querySelector('.arco-checkbox-mask').click(); return true; })()").arg(singerInput, optionTest);
}

} // namespace

// Qt Test runs the private slots in the order they are declared and fills the table of a test from
// the slot of the same name ending in _data. One browser and one site serve all the cases. init()
// puts the site back before each of them, but the browser keeps whatever page it had, so a case
// that looks at a page must open it first.
class TestCreatorSiteStandin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void controlEndpointsAnswerOverHttp();
    void unknownHostsAndPathsAreRefused();
    void scenarioEffects_data();
    void scenarioEffects();
    void scenarioSteps_data();
    void scenarioSteps();
    void chooserOpensOnlyWhenTheSiteSays_data();
    void chooserOpensOnlyWhenTheSiteSays();
    void filesReachTheStateByInputAndByChooser();
    void formToSignedContract();
    void noticesKeepTheFormUntilTheyGo();
    void worksListOpensTheBatchAuthorization();
    void artistPagesChangeLate();
    void loginGateAndLogin();
    void wrongProbesFail_data();
    void wrongProbesFail();

private:
    // Gives the scenario to the site first and only then loads the page. True means the navigation
    // went through, not that the content is there: the form, the rows and the cards can come
    // later, so callers go on with waitFor.
    bool open(const QString &path, const QJsonObject &scenario, const QString &host = QStringLiteral("www.fanqie.test"));
    // False when the expression finds no element. fillRow builds on that answer to fall back to
    // the chooser, and the chooser-mode test asserts it.
    bool setFileByInput(const QString &inputExpression, const QString &path);
    bool setFileByChooser(const QString &controlSelector, const QString &path);
    bool fillRow(int row, const QString &title, bool waitCrop = true);
    // One look, at once, with no waiting. Use it for actions and for values that must be read at
    // this very moment; anything the page shows in its own time belongs in waitFor.
    QJsonValue eval(const QString &expression) { return m_chrome.evaluate(expression); }
    // Runs one kind of probe, right or wrong, and tells whether it reached the effect it was
    // after. A wrong probe is therefore expected to give false.
    bool probe(const QString &kind, bool wrong);
    void artifact(const QString &name);

    std::unique_ptr<IsolatedHome> m_home; // made first, so it goes after the browser and the site
    CreatorSiteStandin m_site;
    // Declared after the site, so it is destroyed before it: members go in reverse order of
    // declaration.
    ChromiumProbe m_chrome;
    // Paths of the three upload files, made once in initTestCase inside the isolated home and only
    // read after that. Cases share them, so a test must not change the files.
    QString m_audio, m_lyric, m_cover;
};

// Runs once before all cases; if a check fails here, Qt Test skips the cases. The home comes first
// because the browser starts after it and the upload files are written into its folder.
void TestCreatorSiteStandin::initTestCase()
{
    m_home = std::make_unique<IsolatedHome>();
    QVERIFY2(m_chrome.start(), qPrintable(m_chrome.error()));
    const QString dir = m_home->path();
    m_audio = makeAudio(dir, QStringLiteral("晴天-1"), QStringLiteral("mp3"));
    QVERIFY(!m_audio.isEmpty());
    // The name holds a space and Chinese characters on purpose of the comparison in
    // filesReachTheStateByInputAndByChooser, which expects exactly this name back from the site.
    m_lyric = dir + QStringLiteral("/晴天 歌词.txt");
    writeFile(m_lyric, "[00:01]窗外的麻雀\n");
    // As wide as the 1440 pixels that confirmCropWhenReady asks of the crop image. The format has
    // no alpha channel, which JPEG could not store anyway.
    QImage cover(1440, 1440, QImage::Format_RGB32);
    cover.fill(Qt::darkCyan);
    m_cover = dir + QStringLiteral("/cover.jpg");
    // Checked, since Qt writes JPEG through an image plugin and save() gives false where that is
    // not available. Without the check the failure would surface much later, as a cover that
    // cannot be set.
    QVERIFY(cover.save(m_cover, "JPEG"));
}

// Qt Test calls this before each test function and also before each data row, so rows of one table
// do not see each other's works, events or settings. The login switch needs its own line:
// loginGateAndLogin turns it on and leaves it so, and later cases would otherwise land on the
// login page.
void TestCreatorSiteStandin::init()
{
    m_site.resetState();
    m_site.setScenario({});
    m_site.setRequireLogin(false);
}

bool TestCreatorSiteStandin::open(const QString &path, const QJsonObject &scenario, const QString &host)
{
    // Before the navigation, so that the page's very first load already runs under this scenario.
    // The other way round, early effects such as a late form or an expired login could be lost.
    m_site.setScenario(scenario);
    return m_chrome.navigate(m_site.url(path, host));
}

bool TestCreatorSiteStandin::setFileByInput(const QString &inputExpression, const QString &path)
{
    // returnByValue is false because the next command needs a handle to the live element, and only
    // a result kept in the page carries an objectId. A null result has none, so the string stays
    // empty and the function gives false.
    const QJsonObject found = m_chrome.command(QStringLiteral("Runtime.evaluate"),
        QJsonObject{{QStringLiteral("expression"), inputExpression}, {QStringLiteral("returnByValue"), false}});
    const QString objectID = found[u"result"][u"result"][u"objectId"].toString();
    if (objectID.isEmpty())
        return false;
    // Puts the file on the input through the DevTools protocol, with no dialog involved. A refused
    // command comes back with an "error" member, which is the only sign of failure looked at here.
    const QJsonObject set = m_chrome.command(QStringLiteral("DOM.setFileInputFiles"),
        QJsonObject{{QStringLiteral("files"), QJsonArray{path}}, {QStringLiteral("objectId"), objectID}});
    return !set.contains(u"error");
}

bool TestCreatorSiteStandin::setFileByChooser(const QString &controlSelector, const QString &path)
{
    // While interception is on, Chromium shows no native dialog and sends Page.fileChooserOpened
    // instead. A native dialog could not be answered from here.
    m_chrome.command(QStringLiteral("Page.setInterceptFileChooserDialog"), QJsonObject{{QStringLiteral("enabled"), true}});
    // Drops events of earlier presses. Otherwise an old fileChooserOpened would satisfy the wait
    // below and its node, perhaps long gone, would get the file.
    m_chrome.clearEvents();
    // A browser opens a file chooser only on a user gesture, which a click() from evaluated script
    // does not count as. That is why this goes through clickSelector and not eval().
    const bool clicked = m_chrome.clickSelector(controlSelector);
    // The click is tested first, so a control that could not be clicked fails at once instead of
    // costing the five seconds.
    const bool opened = clicked && m_chrome.waitForEvent(QStringLiteral("Page.fileChooserOpened"), 5000);
    bool set = false;
    if (opened) {
        // In chooser mode the slot holds no input that a selector could find. The event names the
        // input behind the chooser by its backend node id, and the file is set on that.
        const int node = m_chrome.events(QStringLiteral("Page.fileChooserOpened")).last()[u"params"][u"backendNodeId"].toInt();
        set = !m_chrome.command(QStringLiteral("DOM.setFileInputFiles"),
            QJsonObject{{QStringLiteral("files"), QJsonArray{path}}, {QStringLiteral("backendNodeId"), node}}).contains(u"error");
    }
    // Switched off on every way out, which is why the failures above are kept in flags and not
    // returned early. Interception belongs to the page session and would otherwise reach into the
    // cases that follow.
    m_chrome.command(QStringLiteral("Page.setInterceptFileChooserDialog"), QJsonObject{{QStringLiteral("enabled"), false}});
    return set;
}

// A right probe: every step waits for the site's own signal before the next.
bool TestCreatorSiteStandin::fillRow(int row, const QString &title, bool waitCrop)
{
    // The row number is the number in the ids, not a position on the page: row 1 means
    // songs_1_name, songs_1_songFile and so on. A form whose ids have a gap or are left out cannot
    // be filled through this.
    const QString p = QStringLiteral("songs_%1_").arg(row);
    if (!m_chrome.waitFor(QStringLiteral("!!document.getElementById('%1name')").arg(p)))
        return false;
    // typeInto is the source of a function, and the text after it is its argument list. The arg()
    // call applies to that second part only. js() keeps a title such as "晴天 (版本2)" one intact
    // string.
    eval(typeInto + QStringLiteral("(document.getElementById('%1name'), %2)").arg(p, js(title)));
    // The input in the slot is tried first, and the chooser only when there is none or it refuses
    // the file. One fillRow thus serves both slot modes, also when they are mixed in one form, as
    // in formToSignedContract, where only the cover uses the chooser.
    if (!setFileByInput(QStringLiteral("document.querySelector('#%1songFile input[type=file]')").arg(p), m_audio)
        && !setFileByChooser(QStringLiteral("#%1songFile .upload-input-container").arg(p), m_audio))
        return false;
    // "重新上传" in the slot is the site's sign that the upload is through. Having set the file is not
    // enough, because the upload takes its own time.
    if (!m_chrome.waitFor(QStringLiteral("document.getElementById('%1songFile').innerText.includes('重新上传')").arg(p)))
        return false;
    if (!setFileByInput(QStringLiteral("document.querySelector('#%1lyricFile input[type=file]')").arg(p), m_lyric)
        && !setFileByChooser(QStringLiteral("#%1lyricFile .upload-input-container").arg(p), m_lyric))
        return false;
    if (!m_chrome.waitFor(QStringLiteral("document.getElementById('%1lyricFile').innerText.includes('重新上传')").arg(p)))
        return false;
    if (!setFileByInput(QStringLiteral("document.querySelector('#%1coverImage_input input[type=file]')").arg(p), m_cover)
        && !setFileByChooser(QStringLiteral("#%1coverImage_input .image-upload-input-btn").arg(p), m_cover))
        return false;
    if (!waitCrop)
        return true;
    // Checks and click are one expression, so the dialog cannot change in between. The dialog must
    // be visible, every image in it loaded and at least 1000 pixels wide, and "确定" neither
    // disabled nor loading. The test for an empty image list is needed because some() on an empty
    // list gives false, and a dialog without its image would pass as ready.
    const QString cropReady = QStringLiteral("(() => { const m = [...document.querySelectorAll('.arco-modal')].find(e => e.getClientRects().length && e.innerText.includes('裁剪'));"
        " if (!m) return false; const imgs = [...m.querySelectorAll('img')];"
        " if (!imgs.length || imgs.some(i => !i.complete || i.naturalWidth < 1000)) return false;"
        " const b = [...m.querySelectorAll('button')].find(b => b.textContent.trim() === '确定');"
        " if (!b || b.disabled || b.classList.contains('arco-btn-loading')) return false; b.click(); return true; })()");
    if (!m_chrome.waitFor(cropReady))
        return false;
    // The press on "确定" only starts the cover's upload, so the end is read from the field's React
    // props: exactly one item, status success, percent 100, a uri and the stage "complete". The
    // preview must be decoded too. naturalWidth is asked for besides complete, since a broken
    // image also counts as complete.
    const QString coverDone = QStringLiteral("(() => { const s = document.getElementById('%1coverImage_input');"
        " const k = Object.keys(s).find(k => k.startsWith('__reactProps$')); const v = k && s[k].value;"
        " const img = s.querySelector('img'); return !!(v && v.length === 1 && v[0].status === 'success' && v[0].percent === 100 && v[0].uri"
        " && v[0].completeInfo.stage === 'complete' && img && img.complete && img.naturalWidth > 0); })()").arg(p);
    if (!m_chrome.waitFor(coverDone))
        return false;
    // Both credits take the account's own name through the add-self control: for row 0 the two
    // markers join to #songs_0_lyricist_id_list and #songs_0_composer_id_list. The wait for the
    // name keeps the second click from coming before the first has taken effect.
    for (const char *field : {"lyricist", "composer"}) {
        eval(QStringLiteral("document.querySelector('#%1%2_id_list .add-self-inside').click()").arg(p, QLatin1String(field)));
        if (!m_chrome.waitFor(QStringLiteral("document.querySelector('#%1%2_id_list').innerText.includes('澜禾演示')").arg(p, QLatin1String(field))))
            return false;
    }
    // Typing the name makes the popup offer its options; it does not choose one. The choice is the
    // tick that follows.
    eval(typeInto + QStringLiteral("(document.querySelector('#%1singer_id_list input'), '林晚星')").arg(p));
    // Picks the option by id, not by name, as several singers can share one. The pattern allows
    // spaces around "ID" and either an ASCII or a full-width colon. It gives false until the popup
    // and the option exist, so waitFor can repeat it.
    const QString tick = QStringLiteral("(() => { const i = document.querySelector('#%1singer_id_list input'); const list = document.getElementById(i.getAttribute('aria-controls'));"
        " if (!list) return false; const o = [...list.querySelectorAll('.arco-select-option')].find(o => /艺人\\s*ID\\s*[:：]\\s*7100000000100/.test(o.innerText));"
        " if (!o) return false; o.closest('.arco-select-option-wrapper').querySelector('.arco-checkbox-mask').click(); return true; })()").arg(p);
    // Two waits in order: first the tick itself, then the name in the field, which shows that the
    // tick was taken.
    if (!m_chrome.waitFor(tick) || !m_chrome.waitFor(QStringLiteral("document.querySelector('#%1singer_id_list').innerText.includes('林晚星')").arg(p)))
        return false;
    eval(QStringLiteral("document.body.dispatchEvent(new MouseEvent('mousedown', {bubbles: true})); document.body.click()"));
    eval(typeInto + QStringLiteral("(document.querySelector('#%1producers input'), '周制作')").arg(p));
    // The producer field holds tags. Text typed into it is no producer yet; Enter turns it into a
    // tag, and the check after this looks for that tag and not for the typed text.
    eval(QStringLiteral("document.querySelector('#%1producers input').dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true}))").arg(p));
    if (!m_chrome.waitFor(QStringLiteral("[...document.querySelectorAll('#%1producers .arco-tag')].some(t => t.textContent.trim() === '周制作')").arg(p), 2000))
        return false;
    eval(QStringLiteral("[...document.querySelectorAll('#%1ai_usage_type label.arco-radio')].find(l => l.textContent.trim() === '否').click()").arg(p));
    // The answer of the whole function: the row counts as filled only when the last choice shows
    // as checked, not merely clicked.
    return m_chrome.waitFor(QStringLiteral("[...document.querySelectorAll('#%1ai_usage_type label.arco-radio')].find(l => l.textContent.trim() === '否').classList.contains('arco-radio-checked')").arg(p), 2000);
}

// A failed check in here leaves only this helper: the case is marked as failed, but the caller
// goes on with its next line.
void TestCreatorSiteStandin::artifact(const QString &name)
{
    const QString dir = qEnvironmentVariable("HV_ARTIFACTS");
    if (dir.isEmpty())
        return; // pictures go only where a run asked for them
    QDir().mkpath(dir);
    QVERIFY(m_chrome.screenshot(dir + u'/' + name));
}

void TestCreatorSiteStandin::controlEndpointsAnswerOverHttp()
{
    // Talks to the control addresses as an outside program would, then compares with the site
    // object directly. The QTRY macros keep the event loop running, without which the replies
    // could not finish. If a check returns early, the open reply goes with its manager, its
    // parent.
    QNetworkAccessManager nam;
    QNetworkRequest put(m_site.controlUrl(QStringLiteral("scenario")));
    put.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = nam.post(put, R"({"rows":3})");
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
    // The posted value must show up in the object in this process, which proves that the HTTP way
    // and the direct calls work on the same scenario.
    QCOMPARE(m_site.scenario()[u"rows"].toInt(), 3);
    reply->deleteLater();
    reply = nam.get(QNetworkRequest(m_site.controlUrl(QStringLiteral("state"))));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
    const QJsonObject state = QJsonDocument::fromJson(reply->readAll()).object();
    QVERIFY(state.contains(u"rows"));
    QVERIFY(state.contains(u"events"));
    QCOMPARE(state[u"scenario"][u"rows"].toInt(), 3);
    reply->deleteLater();
}

void TestCreatorSiteStandin::unknownHostsAndPathsAreRefused()
{
    // Each host has its own pages. The upload path on the e-sign host must give no input, and the
    // signing path on the creator host no signing text. The navigation itself still has to
    // succeed, so a refusal is seen by what the page lacks.
    QVERIFY(open(QStringLiteral("/creator/music/finished/ugc/uploadProduct"), {}, QStringLiteral("www.esign.test")));
    QCOMPARE(eval(QStringLiteral("!!document.querySelector('input')")).toBool(), false);
    QVERIFY(open(QStringLiteral("/v2/open/sign/x"), {}, QStringLiteral("fanqie.test")));
    QCOMPARE(eval(QStringLiteral("document.body.innerText.includes('电子签署')")).toBool(), false);
    // The look-alike serves the same pages, and its loads are told apart by host.
    QVERIFY(open(QStringLiteral("/creator/music/finished/ugc/uploadProduct"), {}, QStringLiteral("www.other.test")));
    QVERIFY(m_chrome.waitFor(formShown));
    QTRY_COMPARE_WITH_TIMEOUT(m_site.state()[u"loads"].toArray().last()[u"host"].toString(), u"other.test"_s, 10000);
}

// Each row opens a path under a scenario given as JSON and names one expression that must become
// true. The expression is polled from the moment the page opens, so it has to give false, not fail
// or pass, while the content is still on its way. That is the reason for the optional chaining and
// the early returns in the rows below.
void TestCreatorSiteStandin::scenarioEffects_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QString>("probe"); // must become true

    const QString upload = QStringLiteral("/creator/music/finished/ugc/uploadProduct");
    // An array of all title inputs, found by placeholder and not by id, so it also serves the rows
    // where ids have gaps or are gone. The rows append to it, for example ".length === 2".
    const QString titles = QStringLiteral("[...document.querySelectorAll('input[placeholder*=\"作品名称\"]')]");
    // One expression for everything a script may lean on in the default form. The nine ids come
    // first: while one of them is absent, every() is false and the && chain stops before any later
    // part touches an element that does not exist yet.
    QTest::newRow("form late, every field by id") << upload << QByteArray("{}") << QStringLiteral(
        "['name','songFile','lyricFile','coverImage_input','lyricist_id_list','composer_id_list','singer_id_list','producers','ai_usage_type']"
        ".every(f => document.getElementById('songs_0_' + f)) && document.querySelector('#songs_0_name').placeholder === '请输入作品名称'"
        " && !!document.querySelector('#songs_0_songFile .upload-input-container input[type=file]')"
        " && !!document.querySelector('#songs_0_coverImage_input .image-upload-input-btn input[type=file]')"
        " && document.querySelector('#songs_0_singer_id_list input').getAttribute('aria-controls').startsWith('pop')"
        " && !!document.querySelector('#songs_0_lyricist_id_list .add-self-inside')"
        " && document.querySelector('#songs_0_producers .arco-input-tag input').placeholder === '输入制作人'"
        " && document.querySelectorAll('#songs_0_ai_usage_type label.arco-radio').length === 2"
        " && [...document.querySelectorAll('button.arco-btn-primary')].some(b => b.textContent.includes('下一步'))"
        " && document.body.innerText.includes('点击添加歌曲')"
        " && getComputedStyle([...document.querySelectorAll('span')].find(s => s.textContent === '点击添加歌曲').parentElement).borderTopStyle === 'dashed'");
    // Rows 0 and 2 with nothing between them. Code that counts up from songs_0 until an id is
    // absent would lose the second song.
    QTest::newRow("id gap") << upload << QByteArray(R"({"rowIds":[0,2]})")
        << titles + QStringLiteral(".map(e => e.id).join() === 'songs_0_name,songs_2_name' && !document.getElementById('songs_1_name')");
    QTest::newRow("no songs_ ids") << upload << QByteArray(R"({"rows":2,"noIds":true})")
        << titles + QStringLiteral(".length === 2 && !document.querySelector('[id^=songs_]')");
    QTest::newRow("pre-filled draft") << upload << QByteArray(R"({"draftTitle":"旧草稿"})")
        << titles + QStringLiteral("[0]?.value === '旧草稿'");
    // An absent control also holds true on an empty page. formShown in front makes the row wait
    // for the real form before the absence counts; the chooser-mode row and the row without a next
    // button do the same.
    QTest::newRow("no add-song control") << upload << QByteArray(R"({"noAddSong":true})")
        << QStringLiteral("%1 && !document.body.innerText.includes('添加歌曲')").arg(formShown);
    QTest::newRow("chooser mode: no input in the slot") << upload << QByteArray(R"({"slotMode":"chooser"})")
        << QStringLiteral("%1 && !document.querySelector('#songs_0_songFile input, #songs_0_lyricFile input, #songs_0_coverImage_input input')"
                          " && !!document.querySelector('#songs_0_songFile .upload-input-container')").arg(formShown);
    QTest::newRow("control after 3 s") << upload << QByteArray(R"({"lateControlMs":3000})")
        << QStringLiteral("(window.__t0 = window.__t0 || performance.now(), !!document.querySelector('#songs_0_songFile .upload-input-container') && performance.now() - window.__t0 > 2000)");
    // The next button can be switched off in two ways that a script must tell apart. Here the
    // disabled property is set and the browser itself blocks clicks; in the following row only a
    // class marks it.
    QTest::newRow("next disabled by attribute") << upload << QByteArray(R"({"next":"disabled-attr"})")
        << QStringLiteral("[...document.querySelectorAll('button.arco-btn-primary')].find(b => b.textContent.includes('下一步'))?.disabled === true");
    QTest::newRow("next disabled by class") << upload << QByteArray(R"({"next":"disabled-class"})")
        << QStringLiteral("!![...document.querySelectorAll('button.arco-btn-primary.arco-btn-disabled')].find(b => b.textContent.includes('下一步'))");
    QTest::newRow("next missing") << upload << QByteArray(R"({"next":"missing"})")
        << QStringLiteral("%1 && ![...document.querySelectorAll('button')].some(b => b.textContent.includes('下一步'))").arg(formShown);
    QTest::newRow("add-self disabled") << upload << QByteArray(R"({"addSelf":"disabled"})")
        << QStringLiteral("document.querySelector('#songs_0_composer_id_list .add-self-inside')?.classList.contains('disabled') === true");
    // The same credit data can sit in another place: here in the memoizedProps of the React fiber
    // on the inner select, in the next row in the props on the field itself. Both keys end at
    // random and are found by their beginning.
    QTest::newRow("credit props on the fiber") << upload << QByteArray(R"({"propsHolder":"fiber","selfId":"7100000000009"})")
        << QStringLiteral("(() => { const f = document.querySelector('#songs_0_lyricist_id_list .arco-select'); if (!f) return false;"
                          " const k = Object.keys(f).find(k => k.startsWith('__reactFiber$')); return !!k && f[k].memoizedProps.selfInfo.id === '7100000000009'"
                          " && Array.isArray(f[k].memoizedProps.value); })()");
    QTest::newRow("credit props on the field") << upload << QByteArray("{}")
        << QStringLiteral("(() => { const f = document.getElementById('songs_0_singer_id_list'); if (!f) return false;"
                          " const k = Object.keys(f).find(k => k.startsWith('__reactProps$')); return !!k && Array.isArray(f[k].value); })()");
    QTest::newRow("login expired") << upload << QByteArray(R"({"login":"expired"})")
        << QStringLiteral("location.pathname === '/passport/web/login'");
    // Six works give seven rows: the one marked "twice" is listed two times, while the one with
    // two ids stays a single row holding both. The indexes follow the list order: rows[1] has the
    // disabled icon, rows[2] the two ids, rows[3] two cells with a state each. Reordering the
    // works means changing these indexes.
    QTest::newRow("works rows late, states and icons") << QStringLiteral("/creator/music/finished/ugc")
        << QByteArray(R"({"works":[{"id":"7300000000123","title":"甲","state":"待授权"},{"id":"730000000012","title":"乙","state":"已上架","icon":"disable"},)"
                      R"({"ids":["7300000000124","7300000000125"],"title":"丙","state":"审核中"},{"id":"7300000000126","title":"丁","states":["未通过","已下架"]},)"
                      R"({"id":"730000000","title":"戊","state":"已上架"},{"id":"7300000000127","title":"己","state":"待授权","twice":true}]})")
        << QStringLiteral("(() => { const rows = [...document.querySelectorAll('tr.arco-table-tr')].filter(r => /作品\\s*ID/.test(r.innerText));"
                          " return rows.length === 7 && rows.filter(r => r.innerText.includes('7300000000127')).length === 2"
                          " && !!rows[1].querySelector('.icon-general.icon-disable') && rows[2].innerText.match(/作品 ID：/g).length === 2"
                          " && [...rows[3].querySelectorAll('td')].filter(t => /^(未通过|已下架)$/.test(t.innerText.trim())).length === 2; })()");
    // Ten cards out of a total of 20, so the count in the pager is larger than what is on the
    // page. The pattern for the artist id asks for at least ten digits.
    QTest::newRow("artist page: cards, pager, nickname") << QStringLiteral("/creator/music/account/artist") << QByteArray("{}")
        << QStringLiteral("document.querySelectorAll('.artist-card img[alt]').length === 10 && document.querySelector('.arco-pagination').innerText.includes('共 20 条')"
                          " && document.querySelector('.arco-pagination-item-active')?.textContent === '1' && document.querySelector('.user-name')?.textContent === '澜禾音乐人'"
                          " && /艺人ID：\\d{10,}/.test(document.querySelector('.artist-card').innerText)");
    // The same facts in their other form: the current page is marked by aria-current and not by a
    // class, the next button is off by attribute, there is no nickname, and one artist's id is
    // found in a link. The card is asked for last, so the absent nickname is judged on a filled
    // page.
    QTest::newRow("artist page 2 by aria, no nickname, link") << QStringLiteral("/creator/music/account/artist")
        << QByteArray(R"({"startPage":2,"activeMark":"aria","nickname":"","nextDisabledBy":"attr","linkIds":["7100000000110"]})")
        << QStringLiteral("document.querySelector('.arco-pagination-item[aria-current=page]')?.textContent === '2' && !document.querySelector('.user-name')"
                          " && document.querySelector('.arco-pagination-item-next').hasAttribute('disabled') && !!document.querySelector('a[href*=\"music-author/7100000000110\"]')"
                          " && !!document.querySelector('.artist-card')");
    QTest::newRow("e-sign page moves on") << QStringLiteral("/v2/open/sign/flow-1") << QByteArray("{}")
        << QStringLiteral("document.body.innerText.includes('电子签署')");
}

void TestCreatorSiteStandin::scenarioEffects()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, scenario);
    QFETCH(QString, probe);
    // Signing paths live on a host of their own, so the host follows from the path and the table
    // needs no column for it.
    const QString host = path.startsWith(u"/v2/") ? QStringLiteral("esign.test") : QStringLiteral("www.fanqie.test");
    // A row's JSON has to be well formed. Text that does not parse gives an empty object, and the
    // row would run under the default scenario without saying so.
    QVERIFY(open(path, QJsonDocument::fromJson(scenario).object(), host));
    QVERIFY2(m_chrome.waitFor(probe, 10000), qPrintable(probe));
}

// Scenarios seen through a few steps each: a step "file:<slot field>:<kind>" sets that kind's file on
// the first row's slot input, any other step is an expression that must become true.
void TestCreatorSiteStandin::scenarioSteps_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QStringList>("steps");

    const QString upload = QStringLiteral("/creator/music/finished/ugc/uploadProduct");
    const QString works = QStringLiteral("/creator/music/finished/ugc");
    const QString slot = QStringLiteral("document.getElementById('songs_0_%1')");
    // The cover field's own list of items, read from its React props. It needs the form to be
    // there, which is why formShown is the first step of each row that uses it.
    const QString coverProps = QStringLiteral("(() => { const s = document.getElementById('songs_0_coverImage_input');"
        " return s[Object.keys(s).find(k => k.startsWith('__reactProps$'))].value; })()");
    const QString cropImage = QStringLiteral("(() => { const m = %1; return m && m.querySelector('img'); })()").arg(cropModal);
    // typeInto returns nothing, so the comma and true turn the typing into a step that counts as
    // met. Because it is met at the first look, the name is typed once and not again with each
    // poll. openIdentity uses the same device.
    const QString typeSinger = QStringLiteral("(%1(%2, '林晚星'), true)").arg(typeInto, singerInput);
    const QString artistDetail = QStringLiteral("[...document.querySelectorAll('.arco-modal')].find(m => m.getClientRects().length && m.innerText.includes('艺人详情'))");
    // What lies at the centre of the first row's audio control.
    const QString atAudioControl = QStringLiteral("(() => { const c = document.querySelector('#songs_0_songFile .upload-input-container');"
        " c.scrollIntoView({block: 'center'}); const r = c.getBoundingClientRect(); const e = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);"
        " return %1; })()");
    // The work id must match the one scenarioSteps adds before opening the page. The first step
    // clicks the row's icon as soon as the row exists, and the second waits for the authorization
    // page, so rows that begin with this list can go straight on to its controls.
    const QStringList openAuthorization{
        QStringLiteral("(() => { const r = [...document.querySelectorAll('tr.arco-table-tr')].find(r => r.innerText.includes('7300000000777'));"
                       " const i = r && r.querySelector('.icon-general:not(.icon-disable)'); if (!i) return false; i.click(); return true; })()"),
        authorizationShown};
    const QString openIdentity = QStringLiteral("(document.querySelector('input[placeholder=\"请选择签约身份\"]').click(), true)");
    // Searches the whole document, because the options render outside their field, and skips
    // options of popups that are closed but still in the page. The text must be equal: "企业" does
    // not pick "企业（未认证）".
    const auto pickOption = [](const QString &text) {
        return QStringLiteral("(() => { const o = [...document.querySelectorAll('.arco-select-option')].find(o => o.getClientRects().length && o.textContent === %1);"
                              " if (!o) return false; o.click(); return true; })()").arg(js(text));
    };
    // The way from the works list to the contract preview: mode, identity, next. The step that
    // reads "个人" back from the field stands before the press on next, so the choice has been taken
    // when the page is asked to go on. Rows add what they look for after the preview.
    const QStringList toContract = openAuthorization + QStringList{
        clickText(QStringLiteral(".auth-type-card"), QStringLiteral("非独家授权")), openIdentity, pickOption(QStringLiteral("个人")),
        QStringLiteral("document.querySelector('input[placeholder=\"请选择签约身份\"]').closest('.arco-select').innerText.trim() === '个人'"),
        clickButton(QStringLiteral("下一步")), QStringLiteral("!!document.querySelector('.contract-preview')")};
    // The test is an expression about b, which is undefined when the page has no such button. A
    // test must therefore allow for that, as in "!!b && b.disabled", or ask for it, as in "!b".
    const auto signButton = [](const QString &test) {
        return QStringLiteral("(() => { const b = [...document.querySelectorAll('button')].find(b => b.textContent.trim() === '确认签署'); return %1; })()").arg(test);
    };

    // The failure count is 1, so the first file fails and the second goes through. Between the two
    // the row checks that the slot still has its input, since the second file is set through the
    // same selector.
    QTest::newRow("audio upload fails once, then goes through") << upload << QByteArray(R"({"uploadFail":{"audio":1}})")
        << QStringList{formShown, QStringLiteral("file:songFile:audio"),
                       slot.arg(u"songFile"_s) + QStringLiteral(".innerText.includes('上传失败') && !!document.querySelector('#songs_0_songFile .upload-input-container input[type=file]')"),
                       QStringLiteral("file:songFile:audio"), slot.arg(u"songFile"_s) + QStringLiteral(".innerText.includes('重新上传')")};
    // The failure comes only after the crop is confirmed: a script that stops looking once the
    // dialog is confirmed would miss it. The row also checks that the cover control is back for
    // another try.
    QTest::newRow("cover upload fails after the crop") << upload << QByteArray(R"({"coverFail":true})")
        << QStringList{formShown, QStringLiteral("file:coverImage_input:cover"), confirmCropWhenReady,
                       QStringLiteral("%1.innerText.includes('上传失败') && %2[0]?.status === 'error' && !!document.querySelector('#songs_0_coverImage_input .image-upload-input-btn')")
                           .arg(slot.arg(u"coverImage_input"_s), coverProps)};
    // After the notice the crop is confirmed as usual, and then nothing must come of it. That can
    // only be seen by waiting: 1500 ms after the press the dialog is still visible and the cover
    // field still empty.
    QTest::newRow("crop error: notice shown, dialog kept") << upload << QByteArray(R"({"cropError":true})")
        << QStringList{formShown, QStringLiteral("file:coverImage_input:cover"),
                       QStringLiteral("/裁剪异常/.test(document.body.innerText) && !!") + cropModal, confirmCropWhenReady, stamp,
                       quietFor(1500, QStringLiteral("!!%1 && %1.getClientRects().length > 0 && %2.length === 0").arg(cropModal, coverProps))};
    // One pixel below the 1000 that the ready check in fillRow asks for, so with this image that
    // check would stay false however long it waits.
    QTest::newRow("a 999-pixel crop image") << upload << QByteArray(R"({"cropImageSize":999})")
        << QStringList{formShown, QStringLiteral("file:coverImage_input:cover"),
                       QStringLiteral("(() => { const i = %1; return !!i && i.complete && i.naturalWidth === 999; })()").arg(cropImage)};
    // The old node is kept in window so that it can be compared later. The scroll event is sent
    // and the result checked in one expression, which shows that the exchange is done by the time
    // dispatchEvent returns: the kept node is out of the page and a new one is in its place.
    QTest::newRow("controls replaced on scroll") << upload << QByteArray(R"({"replaceOnScroll":true})")
        << QStringList{formShown, QStringLiteral("(window.__old = document.querySelector('#songs_0_songFile .upload-input-container'), !!window.__old)"),
                       QStringLiteral("(window.dispatchEvent(new Event('scroll')), !window.__old.isConnected"
                                      " && !!document.querySelector('#songs_0_songFile .upload-input-container'))")};
    // The control is in the page all along, so a selector finds it; what matters is what a click
    // at its centre would hit. Before "知道了" that is something inside the dialog, afterwards the
    // control or a child of it.
    QTest::newRow("a dialog over the controls until dismissed") << upload << QByteArray(R"({"coveringDialog":true})")
        << QStringList{formShown, atAudioControl.arg(u"!!e && !c.contains(e) && !!e.closest('.arco-modal-wrapper')"_s),
                       clickButton(QStringLiteral("知道了")), atAudioControl.arg(u"!!e && c.contains(e)"_s)};
    // With this dialog the tick is only half of the choice. The row checks that the id is not in
    // the field's value while the dialog is open, and that it is there after "确认选择".
    QTest::newRow("artist-detail dialog confirms the singer") << upload << QByteArray(R"({"artistDetail":"confirm"})")
        << QStringList{formShown, typeSinger, tickSinger(u"o => /艺人\\s*ID\\s*[:：]\\s*7100000000100/.test(o.innerText)"_s),
                       QStringLiteral("!!%1 && !%2.includes('7100000000100')").arg(artistDetail, singerIDs), clickButton(QStringLiteral("确认选择")),
                       singerIDs + QStringLiteral(".includes('7100000000100')")};
    QTest::newRow("artist-detail confirmation disabled") << upload << QByteArray(R"({"artistDetail":"disabled"})")
        << QStringList{formShown, typeSinger, tickSinger(u"o => /7100000000100/.test(o.innerText)"_s),
                       QStringLiteral("[...%1.querySelectorAll('button')].find(b => b.textContent.trim() === '确认选择')?.disabled === true").arg(artistDetail),
                       stamp, quietFor(1200, singerIDs + QStringLiteral(".length === 0"))};
    // Five singers of one name, told apart only by where the id is: 901 shows it nowhere, 902 has
    // it in the option's props, 903 in those of its child, 904 in a link, 905 in the text. So the
    // text search finds 905 alone, and four checkboxes remain because 905 has none. The row then
    // ticks 903 through the child's props, and the field must hold just that id.
    QTest::newRow("same-name singers, the id in text, props, child props, a link or nowhere") << upload
        << QByteArray(R"({"singerOptions":[{"name":"林晚星","id":"7100000000901","idIn":"none"},{"name":"林晚星","id":"7100000000902","idIn":"props"},)"
                      R"({"name":"林晚星","id":"7100000000903","idIn":"childProps"},{"name":"林晚星","id":"7100000000904","idIn":"link"},)"
                      R"({"name":"林晚星","id":"7100000000905","checkbox":false}]})")
        << QStringList{formShown, typeSinger,
                       QStringLiteral("(() => { const l = document.getElementById(%1.getAttribute('aria-controls')); if (!l) return false;"
                                      " const os = [...l.querySelectorAll('.arco-select-option')]; const p = o => o[Object.keys(o).find(k => k.startsWith('__reactProps$'))];"
                                      " return os.length === 5 && os.every(o => o.querySelector('.option-name').textContent === '林晚星')"
                                      " && os.filter(o => /艺人\\s*ID/.test(o.innerText)).map(o => o.innerText.match(/\\d{10,}/)[0]).join() === '7100000000905'"
                                      " && !p(os[0]) && !os[0].querySelector('a') && p(os[1]).artist.id === '7100000000902' && p(os[2]).children.props.artist.id === '7100000000903'"
                                      " && os[3].querySelector('a').getAttribute('href') === '/music-author/7100000000904'"
                                      " && l.querySelectorAll('.arco-checkbox-mask').length === 4 && !os[4].closest('.arco-select-option-wrapper').querySelector('.arco-checkbox'); })()")
                           .arg(singerInput),
                       tickSinger(u"o => { const k = Object.keys(o).find(k => k.startsWith('__reactProps$')); return !!k && o[k].children?.props?.artist?.id === '7100000000903'; }"_s),
                       singerIDs + QStringLiteral(".join() === '7100000000903'")};
    // One song can carry two work ids in the same item. The global pattern has to find both while
    // the number of items stays 1, so ids must not be counted as songs.
    QTest::newRow("two work ids on one item") << works << QByteArray(R"({"authIds":2})")
        << openAuthorization + QStringList{QStringLiteral("(() => { const items = [...document.querySelectorAll('.auth-right-item')];"
                                                          " return items.length === 1 && [...items[0].innerText.matchAll(/作品\\s*ID\\s*[：:]\\s*(\\d{10,})/g)].length === 2; })()")};
    // The company field may be absent or merely hidden; the optional chaining gives undefined for
    // the one and 0 for the other, and the negation accepts both.
    QTest::newRow("uncertified company identity") << works << QByteArray(R"({"identity":"company-uncertified"})")
        << openAuthorization + QStringList{openIdentity, pickOption(QStringLiteral("企业（未认证）")),
                                           QStringLiteral("/该签约身份尚未认证/.test(document.body.innerText)"
                                                          " && !document.querySelector('input[placeholder=\"请选择公司主体\"]')?.getClientRects().length")};
    QTest::newRow("sign disabled") << works << QByteArray(R"({"sign":"disabled"})")
        << toContract + QStringList{signButton(u"!!b && b.disabled"_s)};
    // scenarioSteps sets the signing delay to 150 ms, so a button that were to come at all would
    // be there well before the 1000 ms are over. If that delay is raised, this spell has to grow
    // with it.
    QTest::newRow("sign never shown") << works << QByteArray(R"({"sign":"never"})")
        << toContract + QStringList{stamp, quietFor(1000, signButton(u"!b"_s))};
    QTest::newRow("signing ready to continue") << works << QByteArray(R"({"signOutcome":"ready","esign":false})")
        << toContract + QStringList{clickButton(QStringLiteral("确认签署")),
                                    QStringLiteral("document.body.innerText.includes('已跳转签约页') && [...document.querySelectorAll('button')].some(b => b.textContent.trim() === '跳转授权')")};
}

void TestCreatorSiteStandin::scenarioSteps()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, scenario);
    QFETCH(QStringList, steps);
    // Short delays: the order of the site's effects is what these cases look at.
    QJsonObject s{{QStringLiteral("formDelayMs"), 100}, {QStringLiteral("uploadMs"), 150}, {QStringLiteral("cropImageDelayMs"), 150},
                  {QStringLiteral("worksDelayMs"), 100}, {QStringLiteral("previewDelayMs"), 150}, {QStringLiteral("signDelayMs"), 150}};
    // The row's own keys go in last. insert() replaces a value that is already there, so a row can
    // set one of these delays to something else.
    const QJsonObject own = QJsonDocument::fromJson(scenario).object();
    for (auto it = own.begin(); it != own.end(); ++it)
        s.insert(it.key(), it.value());
    // Added for the rows that open the works list; the rows on the upload form do not look at it.
    // It must come after init(), which has just reset the state, and before open(), so that the
    // list is loaded with it.
    m_site.addWork(QStringLiteral("7300000000777"), QStringLiteral("晴天"), QStringLiteral("待授权"), QStringLiteral("b-7"));
    QVERIFY(open(path, s));
    const QHash<QString, QString> files{{QStringLiteral("audio"), m_audio}, {QStringLiteral("lyric"), m_lyric}, {QStringLiteral("cover"), m_cover}};
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QString &step = steps[i];
        if (step.startsWith(u"file:")) {
            // "file:songFile:audio" splits into "file", "songFile" and "audio": the second part
            // goes into the selector, the third picks the path from the table above. Unlike the
            // other steps this one is tried once, so the step before it has to make sure that the
            // input exists.
            const QStringList part = step.split(u':');
            QVERIFY2(setFileByInput(QStringLiteral("document.querySelector('#songs_0_%1 input[type=file]')").arg(part[1]), files.value(part[2])),
                     qPrintable(step));
        } else {
            QVERIFY2(m_chrome.waitFor(step, 10000), qPrintable(QStringLiteral("step %1: %2").arg(i).arg(step)));
        }
    }
}

// A trusted click on a chooser-mode control: the chooser opens at the click the scenario says, or never.
void TestCreatorSiteStandin::chooserOpensOnlyWhenTheSiteSays_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<int>("openingClick"); // 0: none of three
    QTest::newRow("at the first click") << QByteArray("{}") << 1;
    QTest::newRow("first click opens nothing") << QByteArray(R"({"firstClickNoop":true})") << 2;
    QTest::newRow("never opens") << QByteArray(R"({"neverOpens":["lyric"]})") << 0;
}

// Tries up to three clicks and notes the one that opened the chooser, 0 if none did, which is also
// how the table writes "never".
void TestCreatorSiteStandin::chooserOpensOnlyWhenTheSiteSays()
{
    QFETCH(QByteArray, scenario);
    QFETCH(int, openingClick);
    QJsonObject s = QJsonDocument::fromJson(scenario).object();
    s.insert(QStringLiteral("slotMode"), QStringLiteral("chooser"));
    s.insert(QStringLiteral("formDelayMs"), 100);
    QVERIFY(open(QStringLiteral("/creator/music/finished/ugc/uploadProduct"), s));
    QVERIFY(m_chrome.waitFor(formShown));
    m_chrome.command(QStringLiteral("Page.setInterceptFileChooserDialog"), QJsonObject{{QStringLiteral("enabled"), true}});
    int openedAt = 0;
    // The events are cleared before each click, so an opening is counted for the click that caused
    // it. The expected click gets 10 s, the others 1.5 s: for the second row that is 1.5 s for the
    // first click and up to 10 s for the second, and where nothing opens about 4.5 s in all. A
    // chooser that opens too early still ends the loop and then fails the comparison.
    for (int click = 1; click <= 3 && !openedAt; ++click) {
        m_chrome.clearEvents();
        QVERIFY(m_chrome.clickSelector(QStringLiteral("#songs_0_lyricFile .upload-input-container")));
        if (m_chrome.waitForEvent(QStringLiteral("Page.fileChooserOpened"), click == openingClick ? 10000 : 1500))
            openedAt = click;
    }
    // Before the comparison, since a failing QCOMPARE leaves the function and would keep
    // interception on.
    m_chrome.command(QStringLiteral("Page.setInterceptFileChooserDialog"), QJsonObject{{QStringLiteral("enabled"), false}});
    QCOMPARE(openedAt, openingClick);
    // The site logs each press, also one that opens nothing. So the count equals the opening
    // click, 1 or 2, and is 3 when all clicks were used up in vain.
    QTRY_COMPARE_WITH_TIMEOUT(m_site.events(QStringLiteral("slot-press")).size(), openingClick ? openingClick : 3, 10000);
}

void TestCreatorSiteStandin::filesReachTheStateByInputAndByChooser()
{
    QVERIFY(open(QStringLiteral("/creator/music/finished/ugc/uploadProduct"), QJsonObject{{QStringLiteral("slotModes"), QJsonObject{{QStringLiteral("lyric"), QStringLiteral("chooser")}}}}));
    QVERIFY(m_chrome.waitFor(formShown));
    QVERIFY(setFileByInput(QStringLiteral("document.querySelector('#songs_0_songFile input[type=file]')"), m_audio));
    // The negated check is the point: only the lyric slot is in chooser mode, so it has no input
    // to find, and the same file must then go in through the chooser.
    QVERIFY(!setFileByInput(QStringLiteral("document.querySelector('#songs_0_lyricFile input[type=file]')"), m_lyric));
    QVERIFY(setFileByChooser(QStringLiteral("#songs_0_lyricFile .upload-input-container"), m_lyric));
    QVERIFY(m_chrome.waitFor(QStringLiteral("['songFile','lyricFile'].every(f => document.getElementById('songs_0_' + f).innerText.includes('重新上传'))")));
    // The slots can already show the upload as done while the site's state is still to hear of it,
    // so the state is polled until it has both files.
    QTRY_VERIFY_WITH_TIMEOUT(m_site.row(0)[u"files"].toObject().size() == 2, 10000);
    const QJsonObject files = m_site.row(0)[u"files"].toObject();
    QCOMPARE(files[u"audio"][u"name"].toString(), QFileInfo(m_audio).fileName());
    QCOMPARE(files[u"audio"][u"size"].toInt(), QFileInfo(m_audio).size());
    QCOMPARE(files[u"audio"][u"sha256"].toString(), sha256(readFile(m_audio)));
    QCOMPARE(files[u"lyric"][u"name"].toString(), u"晴天 歌词.txt"_s);
    QCOMPARE(files[u"lyric"][u"sha256"].toString(), sha256(readFile(m_lyric)));
    // Names only: nothing of the local folder reaches the state.
    QVERIFY(!QJsonDocument(m_site.state()).toJson().contains(m_home->path().toUtf8()));
}

// The whole way through the site in one go. Each action waits for the effect of the one before, so
// a failure points to the first step that did not answer. Later parts rely on choices made here at
// the start: the companies, the disabled one and the cover slot in chooser mode.
void TestCreatorSiteStandin::formToSignedContract()
{
    QVERIFY(open(QStringLiteral("/creator/music/finished/ugc/uploadProduct"),
                 QJsonObject{{QStringLiteral("slotModes"), QJsonObject{{QStringLiteral("cover"), QStringLiteral("chooser")}}},
                             {QStringLiteral("syncModal"), true}, {QStringLiteral("companies"), QJsonArray{u"甲公司"_s, u"乙公司"_s}},
                             {QStringLiteral("disabledCompanies"), QJsonArray{u"乙公司"_s}}}));
    QVERIFY(fillRow(0, QStringLiteral("晴天")));
    // The second row appears some time after the click, so its title input is waited for before
    // fillRow goes on with row 1.
    eval(QStringLiteral("document.querySelector('.add-song span').click()"));
    QVERIFY(m_chrome.waitFor(QStringLiteral("!!document.getElementById('songs_1_name')")));
    QVERIFY(fillRow(1, QStringLiteral("晴天 (版本2)")));
    artifact(QStringLiteral("creator-site-filled-form.png"));

    eval(QStringLiteral("[...document.querySelectorAll('button.arco-btn-primary')].find(b => b.textContent.includes('下一步')).click()"));
    QVERIFY(m_chrome.waitFor(QStringLiteral("(() => { const m = [...document.querySelectorAll('.arco-modal')].find(m => m.innerText.includes('确认上传'));"
        " const b = m && [...m.querySelectorAll('button')].find(b => b.textContent.includes('确认上传')); if (b) b.click(); return !!b; })()"), 3000));
    QVERIFY(m_chrome.waitFor(QStringLiteral("!document.querySelector('input[placeholder*=\"作品名称\"]')"), 2000));
    QVERIFY(m_chrome.waitFor(authorizationShown, 6000));
    // Takes each item's title and all its work ids in one look. The pattern wants at least ten
    // digits with no digit following, so an id is taken whole.
    const QJsonArray items = eval(QStringLiteral("[...document.querySelectorAll('.auth-right-item')].map(e => ({title: e.querySelector('.song-name').textContent.trim(),"
        " ids: [...e.innerText.matchAll(/作品\\s*ID\\s*[：:]\\s*(\\d{10,})(?!\\d)/gi)].map(m => m[1])}))")).toArray();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0][u"title"].toString(), u"晴天"_s);
    QCOMPARE(items[0][u"ids"].toArray().size(), 1);
    artifact(QStringLiteral("creator-site-authorization.png"));

    eval(QStringLiteral("[...document.querySelectorAll('.auth-type-card')].find(c => c.innerText.includes('非独家授权')).click()"));
    eval(QStringLiteral("document.querySelector('input[placeholder=\"请选择签约身份\"]').click()"));
    // The options render outside the field, and the popup hides after the choice.
    QVERIFY(m_chrome.waitFor(QStringLiteral("(() => { const o = [...document.querySelectorAll('.arco-select-option')].find(o => o.getClientRects().length && o.textContent === '企业');"
        " if (o) o.click(); return !!o && !document.querySelector('.identity-select .arco-select-option'); })()"), 3000));
    QVERIFY(m_chrome.waitFor(QStringLiteral("document.querySelector('input[placeholder=\"请选择签约身份\"]').closest('.arco-select').innerText.trim() === '企业'"
        " && !!document.querySelector('input[placeholder=\"请选择公司主体\"]').getClientRects().length"), 3000));
    eval(QStringLiteral("document.querySelector('input[placeholder=\"请选择公司主体\"]').click()"));
    // The identity options are hidden by now but may still be in the page; the filter on rendered
    // boxes leaves only the two companies. An option counts as disabled by class or by
    // aria-disabled, so "乙公司" drops out and exactly one choice remains.
    QVERIFY(m_chrome.waitFor(QStringLiteral("(() => { const all = [...document.querySelectorAll('.arco-select-option')].filter(o => o.getClientRects().length);"
        " const ok = all.filter(o => !o.classList.contains('arco-select-option-disabled') && o.getAttribute('aria-disabled') !== 'true');"
        " if (all.length !== 2 || ok.length !== 1 || ok[0].textContent !== '甲公司') return false; ok[0].click(); return true; })()"), 3000));
    QVERIFY(m_chrome.waitFor(QStringLiteral("document.querySelector('input[placeholder=\"请选择公司主体\"]').closest('.arco-select').innerText.trim() === '甲公司'"), 3000));
    eval(QStringLiteral("[...document.querySelectorAll('button')].find(b => b.getClientRects().length && b.textContent.trim() === '下一步').click()"));
    // "取消" answers only the question about publishing elsewhere as well. It does not stop the
    // signing: the contract step follows all the same.
    QVERIFY(m_chrome.waitFor(QStringLiteral("(() => { const m = [...document.querySelectorAll('.arco-modal')].find(m => m.getClientRects().length && m.innerText.includes('是否同步发布至番茄畅听'));"
        " const b = m && [...m.querySelectorAll('button')].find(b => b.textContent.trim() === '取消'); if (b) b.click(); return !!b; })()"), 3000));
    const QString signButton = QStringLiteral("[...document.querySelectorAll('button')].find(b => b.getClientRects().length && b.textContent.trim() === '确认签署')");
    QVERIFY(m_chrome.waitFor(QStringLiteral("!!") + signButton, 8000));
    eval(signButton + QStringLiteral(".click()"));
    QVERIFY(m_chrome.waitFor(QStringLiteral("[...document.querySelectorAll('button')].some(b => b.getClientRects().length && b.textContent.trim() === '合同生成中')"), 5000));

    // Exactly one, so a press must not have been counted twice. From here on the site's own record
    // is compared with what was chosen on the page.
    QTRY_COMPARE_WITH_TIMEOUT(m_site.events(QStringLiteral("sign")).size(), 1, 10000);
    const QJsonObject sign = m_site.events(QStringLiteral("sign")).first().toObject();
    QCOMPARE(sign[u"mode"].toString(), u"nonexclusive"_s);
    QCOMPARE(sign[u"identity"].toString(), u"company"_s);
    QCOMPARE(sign[u"company"].toString(), u"甲公司"_s);
    QCOMPARE(m_site.batches().size(), 1);
    const QJsonArray rows = m_site.batches().first()[u"rows"].toArray();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[1][u"title"].toString(), u"晴天 (版本2)"_s);
    // The id behind the name that add-self put into the field. The state holds ids for credits and
    // singers, while producers are kept as the text that was typed.
    QCOMPARE(rows[0][u"lyricist"].toArray(), QJsonArray{u"7100000000001"_s});
    QCOMPARE(rows[0][u"singer"].toArray(), QJsonArray{u"7100000000100"_s});
    QCOMPARE(rows[0][u"producers"].toArray(), QJsonArray{u"周制作"_s});
    QCOMPARE(rows[0][u"ai"].toString(), u"否"_s);
    QCOMPARE(rows[1][u"files"][u"cover"][u"sha256"].toString(), sha256(readFile(m_cover)));
    QCOMPARE(m_site.works().first()[u"state"].toString(), u"审核中"_s);
    // The site opens the e-sign page in a window of its own.
    const auto esignOpen = [this] {
        for (const QJsonValue &t : m_chrome.targets()) {
            const QUrl url(t[u"url"].toString());
            if (url.host() == u"esign.test" && url.path().startsWith(u"/v2/open/sign"))
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(esignOpen(), 15000);
    // Closes every target but the one this probe is attached to, so that the following cases do
    // not find the e-sign window still open. Closing the attached one would leave them without a
    // page to drive.
    for (const QJsonValue &t : m_chrome.targets())
        if (t[u"id"].toString() != m_chrome.attachedTarget())
            m_chrome.command(QStringLiteral("Target.closeTarget"), QJsonObject{{QStringLiteral("targetId"), t[u"id"]}});
}

// One notice is set, so the first confirmation ends in an error with the form still open and the
// second goes through. Row validation is off, which lets the empty form be sent. The error has to
// be gone before the second try, or it could be mistaken for an answer to it. The two logged
// confirmations show that both tries reached the site.
void TestCreatorSiteStandin::noticesKeepTheFormUntilTheyGo()
{
    QVERIFY(open(QStringLiteral("/creator/music/finished/ugc/uploadProduct"),
                 QJsonObject{{QStringLiteral("notices"), 1}, {QStringLiteral("validateRows"), false}, {QStringLiteral("noticeKind"), QStringLiteral("notification")}}));
    QVERIFY(m_chrome.waitFor(formShown));
    const QString pressNext = QStringLiteral("[...document.querySelectorAll('button.arco-btn-primary')].find(b => b.textContent.includes('下一步')).click()");
    const QString confirm = QStringLiteral("(() => { const m = [...document.querySelectorAll('.arco-modal')].find(m => m.innerText.includes('确认上传'));"
        " const b = m && [...m.querySelectorAll('button')].find(b => b.textContent.includes('确认上传')); if (b) b.click(); return !!b; })()");
    eval(pressNext);
    QVERIFY(m_chrome.waitFor(confirm, 3000));
    QVERIFY(m_chrome.waitFor(QStringLiteral("[...document.querySelectorAll('.arco-notification-error')].some(e => e.getClientRects().length && e.innerText.includes('网络异常'))"), 3000));
    QCOMPARE(eval(formShown).toBool(), true);
    QVERIFY(m_chrome.waitFor(QStringLiteral("!document.querySelector('.arco-notification-error')"), 8000));
    eval(pressNext);
    QVERIFY(m_chrome.waitFor(confirm, 3000));
    QVERIFY(m_chrome.waitFor(authorizationShown, 6000));
    QCOMPARE(m_site.events(QStringLiteral("confirm")).size(), 2);
}

void TestCreatorSiteStandin::worksListOpensTheBatchAuthorization()
{
    m_site.addWork(QStringLiteral("7300000000555"), QStringLiteral("晴天"), QStringLiteral("待授权"), QStringLiteral("b-1"));
    QVERIFY(open(QStringLiteral("/creator/music/finished/ugc"), {}));
    const QString row = QStringLiteral("[...document.querySelectorAll('tr.arco-table-tr')].filter(r => r.innerText.includes('7300000000555'))");
    QVERIFY(m_chrome.waitFor(row + QStringLiteral(".length === 1")));
    // The event must bubble, because React listens at the root of its tree and not on the icon
    // itself.
    eval(row + QStringLiteral("[0].querySelector('.icon-general:not(.icon-disable)').dispatchEvent(new MouseEvent('click', {bubbles: true}))"));
    // The path is part of the check: the authorization opens in place, so a script cannot wait for
    // a change of address.
    QVERIFY(m_chrome.waitFor(QStringLiteral("document.body.innerText.includes('选择签约模式') && document.body.innerText.includes('录音授权比例')"
        " && location.pathname === '/creator/music/finished/ugc'"), 5000));
}

void TestCreatorSiteStandin::artistPagesChangeLate()
{
    QVERIFY(open(QStringLiteral("/creator/music/account/artist"), QJsonObject{{QStringLiteral("deadNext"), true}}));
    // The ids of all cards joined into one string, as a mark of which page is showing. Comparing
    // it with an earlier reading tells whether the list has changed, which the number of cards
    // would not.
    const QString ids = QStringLiteral("[...document.querySelectorAll('.artist-card')].map(c => c.innerText.match(/艺人ID：(\\d+)/)[1]).join()");
    QVERIFY(m_chrome.waitFor(QStringLiteral("document.querySelectorAll('.artist-card').length === 10")));
    const QString first = eval(ids).toString();
    // Counted beforehand, so that later only the presses made from here on matter.
    const qsizetype presses = m_site.events(QStringLiteral("press")).size();
    eval(QStringLiteral("document.querySelector('.arco-pagination-item-next').click()"));
    QCOMPARE(eval(ids).toString(), first);
    // A dead next changes nothing. The page button pressed after it is the sentinel: once its page
    // shows, a press of the next button would have been logged before its own.
    eval(QStringLiteral("[...document.querySelectorAll('.arco-pagination-item')].find(li => li.textContent === '2').click()"));
    QVERIFY(m_chrome.waitFor(ids + QStringLiteral(" !== ") + js(first)));
    QTRY_COMPARE_WITH_TIMEOUT(m_site.events(QStringLiteral("press")).size(), presses + 1, 10000);
    QCOMPARE(m_site.events(QStringLiteral("press")).last()[u"page"].toInt(), 2);

    QVERIFY(open(QStringLiteral("/creator/music/account/artist"), QJsonObject{{QStringLiteral("total"), 30}}));
    QVERIFY(m_chrome.waitFor(QStringLiteral("document.querySelectorAll('.artist-card').length === 10")));
    eval(QStringLiteral("document.querySelector('.arco-pagination-item-next').click()"));
    // Right after the click the old cards are still there. A script that reads at once would take
    // the first page for the second, so the next step waits for the ids to differ.
    QCOMPARE(eval(ids).toString(), first); // still the old list right after the click
    QVERIFY(m_chrome.waitFor(ids + QStringLiteral(" !== ") + js(first)));
    QVERIFY(m_chrome.waitFor(QStringLiteral("document.querySelector('.arco-pagination-item-next').classList.contains('arco-pagination-item-disabled')"
        " && document.querySelector('.arco-pagination').innerText.includes('共 30 条')")));
    QVERIFY(open(QStringLiteral("/creator/music/account/artist"), {}));
    QVERIFY(m_chrome.waitFor(QStringLiteral("document.querySelectorAll('.artist-card').length === 10")));
    artifact(QStringLiteral("creator-site-artists.png"));
}

void TestCreatorSiteStandin::loginGateAndLogin()
{
    m_site.setRequireLogin(true);
    QVERIFY(open(QStringLiteral("/creator/music/account/artist"), {}));
    QVERIFY(m_chrome.waitFor(QStringLiteral("location.pathname.includes('login') && !!document.querySelector('input[type=password]')")));
    // Fills both fields through the native setter and presses the button in one expression. It
    // sends no input or change event, unlike typeInto.
    const QString login = QStringLiteral("((a, p) => { const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;"
        " set.call(document.querySelector('input[name=account]'), a); set.call(document.querySelector('input[type=password]'), p);"
        " [...document.querySelectorAll('button')].find(b => b.textContent === '登录').click(); })");
    eval(login + QStringLiteral("('13800000000', 'wrong')"));
    QVERIFY(m_chrome.waitFor(QStringLiteral("document.body.innerText.includes('账号或密码错误')")));
    // The message alone would not prove the refusal; the site must also hold no session.
    QVERIFY(!m_site.hasSession());
    eval(login + QStringLiteral("('13800000000', 'demo-password')"));
    // After the login the site returns to the page that was asked for first, so the test checks
    // the path and the cards there, not just that the login page is gone.
    QVERIFY(m_chrome.waitFor(QStringLiteral("location.pathname === '/creator/music/account/artist' && document.querySelectorAll('.artist-card').length === 10"), 10000));
    QVERIFY(m_site.hasSession());
}

// Each kind: the right probe reaches the site's effect; the wrong one misses it.
void TestCreatorSiteStandin::wrongProbesFail_data()
{
    QTest::addColumn<QString>("kind");
    // The text is more than a label: probe() chooses what to run from the words in it, so
    // rewording a kind can change which code runs.
    for (const char *kind : {"crop before its image loads", "crop while confirm loads", "singer options inside the field",
                             "identity options inside the field", "hidden crop dialog taken as gone", "disabled next clicked",
                             "row read right after add-song", "title inputs at authorization", "stale control after scroll",
                             "singer id sought in the text only"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void TestCreatorSiteStandin::wrongProbesFail()
{
    QFETCH(QString, kind);
    // The right probe goes first. Only when it passes does the failure of the wrong one say
    // anything, since a site that did not work would fail both.
    QVERIFY2(probe(kind, false), "the right probe failed");
    QVERIFY2(!probe(kind, true), "the wrong probe passed");
}

bool TestCreatorSiteStandin::probe(const QString &kind, bool wrong)
{
    // init() runs once per row, but a row calls this twice. Without the reset, events from the
    // right run would still be in the log and would answer the waits of the wrong one.
    m_site.resetState();
    const QString upload = QStringLiteral("/creator/music/finished/ugc/uploadProduct");
    const QString coverDone = QStringLiteral("(() => { const s = document.getElementById('songs_0_coverImage_input'); const k = Object.keys(s).find(k => k.startsWith('__reactProps$'));"
        " return s[k].value.length === 1 && s[k].value[0].status === 'success'; })()");
    const QString cropModal = QStringLiteral("[...document.querySelectorAll('.arco-modal')].find(e => e.innerText.includes('裁剪'))");
    const QString confirmButton = cropModal + QStringLiteral("?.querySelector('button.arco-btn-primary')");
    if (kind.startsWith(u"crop") || kind.startsWith(u"hidden crop")) {
        // Both "crop" kinds contain "loads" and get a confirm button that loads for 1500 ms, long
        // enough to press it too early. The kind with the hidden dialog gets 300 ms there and, in
        // the next lines, a spell during which the dialog is hidden.
        QJsonObject scenario{{QStringLiteral("cropImageDelayMs"), 1500}, {QStringLiteral("confirmLoadingMs"), kind.contains(u"loads") ? 1500 : 300}};
        if (kind.startsWith(u"hidden"))
            scenario.insert(QStringLiteral("cropHiddenMs"), 2500);
        if (!open(upload, scenario) || !m_chrome.waitFor(formShown))
            return false;
        setFileByInput(QStringLiteral("document.querySelector('#songs_0_coverImage_input input[type=file]')"), m_cover);
        if (!m_chrome.waitFor(QStringLiteral("!!") + cropModal, 3000))
            return false;
        if (kind.startsWith(u"hidden")) {
            // Wrong: no visible crop dialog is taken to mean the cover is through.
            const QString gone = wrong ? QStringLiteral("![...document.querySelectorAll('.arco-modal')].some(e => e.getClientRects().length && e.innerText.includes('裁剪'))")
                                       : QStringLiteral("!") + cropModal;
            if (!wrong) {
                const QString confirmWhenReady = QStringLiteral("(() => { const m = %1; if (!m || !m.getClientRects().length) return false;"
                    " const i = m.querySelector('img'); const b = m.querySelector('button.arco-btn-primary');"
                    " if (!i.complete || i.naturalWidth < 1000 || b.classList.contains('arco-btn-loading')) return false; b.click(); return true; })()").arg(cropModal);
                if (!m_chrome.waitFor(confirmWhenReady, 10000))
                    return false;
            }
            if (!m_chrome.waitFor(gone, 8000))
                return false;
            if (!wrong)
                return m_chrome.waitFor(coverDone, 10000);
            // The page's own answer: the dialog comes back, the cover not through.
            return m_chrome.waitFor(QStringLiteral("(() => { const m = %1; return !!m && m.getClientRects().length > 0; })()").arg(cropModal), 10000)
                && eval(coverDone).toBool();
        }
        // A wrong press is one the page refuses: it says so, and the cover is then looked at once.
        const auto refused = [&] {
            eval(confirmButton + QStringLiteral(".click()"));
            return QTest::qWaitFor([this] { return !m_site.events(QStringLiteral("crop-confirm-ignored")).isEmpty(); }, 10000)
                && eval(coverDone).toBool();
        };
        if (kind.contains(u"before its image")) {
            if (wrong)
                return refused();
            if (!m_chrome.waitFor(QStringLiteral("(() => { const i = %1.querySelector('img'); const b = %2;"
                         " if (!i.complete || i.naturalWidth < 1000 || b.classList.contains('arco-btn-loading')) return false; b.click(); return true; })()").arg(cropModal, confirmButton), 8000))
                return false;
        } else {
            // Both probes wait for the image here, so the loading button is the only thing left
            // that can go wrong. The wrong probe then presses at once, the right one when the
            // loading class has gone.
            const QString loaded = QStringLiteral("(() => { const i = %1.querySelector('img'); return i.complete && i.naturalWidth >= 1000; })()").arg(cropModal);
            if (!m_chrome.waitFor(loaded, 8000))
                return false;
            if (wrong)
                return refused();
            if (!m_chrome.waitFor(QStringLiteral("(() => { const b = %1; if (b.classList.contains('arco-btn-loading')) return false; b.click(); return true; })()").arg(confirmButton), 8000))
                return false;
        }
        return m_chrome.waitFor(coverDone, 10000);
    }
    if (kind.startsWith(u"singer")) {
        if (!open(upload, {}) || !m_chrome.waitFor(formShown))
            return false;
        eval(QStringLiteral("(() => { const i = document.querySelector('#songs_0_singer_id_list input'); const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;"
                            " i.focus(); set.call(i, '周以南'); i.dispatchEvent(new Event('input', {bubbles: true})); })()"));
        // The options are found through aria-controls, in a popup outside the field. The wrong
        // probe searches the field's own subtree instead.
        const QString popup = QStringLiteral("document.getElementById(document.querySelector('#songs_0_singer_id_list input').getAttribute('aria-controls'))");
        const QString list = wrong ? QStringLiteral("document.getElementById('songs_0_singer_id_list')") : popup;
        const QString found = QStringLiteral("(() => { const l = %1; return !!l && [...l.querySelectorAll('.arco-select-option')].some(o => o.innerText.includes('7100000000101')); })()");
        // The options show in the popup; the probe then looks where it looks, once.
        return m_chrome.waitFor(found.arg(popup), 10000) && eval(found.arg(list)).toBool();
    }
    if (kind.startsWith(u"identity")) {
        // resetState at the top has emptied the site, so the work has to be added anew for both
        // runs, and before the page is opened.
        m_site.addWork(QStringLiteral("7300000000901"), QStringLiteral("甲"), QStringLiteral("待授权"), QStringLiteral("b-9"));
        if (!open(QStringLiteral("/creator/music/finished/ugc"), {}) || !m_chrome.waitFor(QStringLiteral("!!document.querySelector('.icon-general')")))
            return false;
        eval(QStringLiteral("document.querySelector('.icon-general').click()"));
        if (!m_chrome.waitFor(QStringLiteral("!!document.querySelector('input[placeholder=\"请选择签约身份\"]')"), 5000))
            return false;
        eval(QStringLiteral("document.querySelector('input[placeholder=\"请选择签约身份\"]').click()"));
        const QString scope = wrong ? QStringLiteral("document.querySelector('input[placeholder=\"请选择签约身份\"]').closest('.arco-select')") : QStringLiteral("document");
        const QString found = QStringLiteral("[...%1.querySelectorAll('.arco-select-option')].some(o => o.textContent === '个人')");
        // Both runs first wait until the option exists somewhere in the document. When the wrong
        // probe then finds nothing inside the field, the place is to blame and not the timing.
        return m_chrome.waitFor(found.arg(QStringLiteral("document")), 10000) && eval(found.arg(scope)).toBool();
    }
    if (kind.startsWith(u"disabled next")) {
        if (!open(upload, QJsonObject{{QStringLiteral("next"), wrong ? QStringLiteral("disabled-class") : QString()}, {QStringLiteral("validateRows"), false}})
            || !m_chrome.waitFor(formShown))
            return false;
        // A class does not stop the browser from delivering a click, so the press reaches the page
        // even on the button that only looks disabled. Whether it is taken is the page's decision,
        // which it logs as "press" or "press-ignored".
        m_chrome.clickSelector(QStringLiteral("button.next-btn"));
        // The page answers every press, taken or ignored.
        if (!QTest::qWaitFor([this] { return !m_site.events(QStringLiteral("press")).isEmpty() || !m_site.events(QStringLiteral("press-ignored")).isEmpty(); }, 10000))
            return false;
        return !m_site.events(QStringLiteral("press")).isEmpty();
    }
    if (kind.startsWith(u"row read")) {
        if (!open(upload, {}) || !m_chrome.waitFor(formShown))
            return false;
        const QString count = QStringLiteral("document.querySelectorAll('input[placeholder*=\"作品名称\"]').length === 2");
        // Click and count are joined by a comma into one evaluation, so the count is taken before
        // the new row has appeared and is still 1. The right probe uses the same count but waits
        // for it.
        if (wrong)
            return eval(QStringLiteral("document.querySelector('.add-song span').click(), ") + count).toBool();
        eval(QStringLiteral("document.querySelector('.add-song span').click()"));
        return m_chrome.waitFor(count, 10000);
    }
    if (kind.startsWith(u"stale control")) {
        // The lyric chooser is set not to open, so the press has no other effect than its log
        // entry, and that entry is what both probes are judged by.
        if (!open(upload, QJsonObject{{QStringLiteral("replaceOnScroll"), true}, {QStringLiteral("slotMode"), QStringLiteral("chooser")},
                                      {QStringLiteral("neverOpens"), QJsonArray{u"lyric"_s}}})
            || !m_chrome.waitFor(formShown))
            return false;
        // Wrong: the node found before the scroll is clicked after it.
        eval(QStringLiteral("window.__control = document.querySelector('#songs_0_lyricFile .upload-input-container');"
                            " window.dispatchEvent(new Event('scroll'))"));
        // A control answers a press at once, in the page's own log; the state hears of it after.
        const QString press = wrong ? QStringLiteral("window.__control.click()")
                                    : QStringLiteral("document.querySelector('#songs_0_lyricFile .upload-input-container').click()");
        // Press and look at the page's log happen in one evaluation. A press on the node that was
        // replaced leaves no entry, so the wrong probe ends here at once; the right one goes on to
        // see that the press also reaches the site's state.
        if (!eval(press + QStringLiteral(", window.__standinLog.includes('slot-press')")).toBool())
            return false;
        return QTest::qWaitFor([this] { return !m_site.events(QStringLiteral("slot-press")).isEmpty(); }, 10000);
    }
    if (kind.startsWith(u"singer id sought")) {
        if (!open(upload, QJsonObject{{QStringLiteral("singerOptions"), QJsonArray{
                                           QJsonObject{{u"name"_s, u"林晚星"_s}, {u"id"_s, u"7100000000901"_s}, {u"idIn"_s, u"none"_s}},
                                           QJsonObject{{u"name"_s, u"林晚星"_s}, {u"id"_s, u"7100000000902"_s}, {u"idIn"_s, u"props"_s}}}}})
            || !m_chrome.waitFor(formShown))
            return false;
        eval(QStringLiteral("%1(%2, '林晚星')").arg(typeInto, singerInput));
        const QString byText = u"o => /艺人\\s*ID\\s*[:：]\\s*7100000000902/.test(o.innerText)"_s;
        const QString byProps = u"o => { const k = Object.keys(o).find(k => k.startsWith('__reactProps$')); return !!k && o[k].artist?.id === '7100000000902'; }"_s;
        // Both options shown, the probe's test picks one or none, once.
        const QString bothShown = QStringLiteral("(() => { const l = document.getElementById(%1.getAttribute('aria-controls'));"
                                                 " return !!l && l.querySelectorAll('.arco-select-option').length === 2; })()").arg(singerInput);
        return m_chrome.waitFor(bothShown, 10000) && eval(tickSinger(wrong ? byText : byProps)).toBool()
            && m_chrome.waitFor(singerIDs + QStringLiteral(".join() === '7100000000902'"), 10000);
    }
    if (kind.startsWith(u"title inputs")) {
        if (!open(upload, QJsonObject{{QStringLiteral("validateRows"), false}, {QStringLiteral("confirmModal"), false}}) || !m_chrome.waitFor(formShown))
            return false;
        eval(QStringLiteral("document.querySelector('button.next-btn').click()"));
        if (!m_chrome.waitFor(authorizationShown, 6000))
            return false;
        // The right probe reads the song names from the authorization list.
        const QString names = wrong ? QStringLiteral("[...document.querySelectorAll('input[placeholder*=\"作品名称\"]')].map(e => e.value)")
                                    : QStringLiteral("[...document.querySelectorAll('.auth-right-item .song-name')].map(e => e.textContent.trim())");
        // Only the number of names counts, not their text, because the form was sent without a
        // title. The title inputs are gone once the authorization shows, so the wrong probe gets
        // an empty list, while the authorization list has one item for the one row.
        return eval(names).toArray().size() == 1;
    }
    // Reached by a kind that no branch above recognises. The answer false makes wrongProbesFail
    // stop at its first check, so a mistyped kind shows up as a failure.
    return false;
}

// Supplies main() with a Qt application and the test run. The include after it is needed because
// the class with Q_OBJECT is defined in a source file, so its generated code has to be compiled in
// here.
QTEST_MAIN(TestCreatorSiteStandin)
#include "tst_creatorsitestandin.moc"
