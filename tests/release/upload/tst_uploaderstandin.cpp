// The uploader page script in real headless Chromium against the creator site's stand-in: song rows
// and credits through the page bridge, the road from the filled form to authorization, the contract.

#include "ChromiumProbe.h"
#include "CreatorSiteStandin.h"
#include "TestSupport.h"
#include "base/Errors.h"
#include "base/JsonWriter.h"
#include "release/upload/PageBridge.h"
#include "release/upload/PageScripts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

namespace {

// open() compares its path with this constant to decide what to wait for, so tests of the form
// must pass exactly this value.
const QString uploadPath = u"/creator/music/finished/ugc/uploadProduct"_s;
const QString selfID = u"7100000000001"_s;
// A JavaScript expression that turns true once a title input is on the page; the placeholder needs
// to contain 作品名称, not equal it.
const QString formShown = u"!!document.querySelector('input[placeholder*=\"作品名称\"]')"_s;
const QString authorizationShown = u"['选择签约模式','非独家授权','录音授权比例'].every(t => document.body.innerText.includes(t))"_s;

// Form data shared by the tests: 夜空 gives the job id job-夜空. With filesOnly set, prepare() looks
// for the row and leaves its fields alone.
UploadFormData job(const QString &title, bool filesOnly = false)
{
    UploadFormData d;
    d.jobID = u"job-"_s + title;
    d.title = title;
    d.artist = u"林晚星"_s;
    d.musicianID = u"7100000000100"_s;
    // The surrounding blanks are deliberate; the test of the full form expects the name without
    // them.
    d.producer = u"  澜禾制作 "_s;
    d.filesOnly = filesOnly;
    d.isAIWork = false;
    return d;
}

} // namespace

class TestUploaderStandin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void filesOnlyFindsTheRowAndTypesNothing();
    void fullPrepareBindsTitleCreditsProducerAndAI();
    void furtherSingersFollowTheMusician();
    void artistCheckSnapshotsTheBoundFields();
    void prepareFailures_data();
    void prepareFailures();
    void advanceFromFiles_data();
    void advanceFromFiles();
    void pageAlreadyAtAuthorizationIsNotPressed();
    void transientNoticesResubmitUntilTheThirdOne();
    void prepareContract_data();
    void prepareContract();
    void confirmContractRefusesAChangedIdentityAndSignsOnce();
    void resumeContractNeedsOnePendingRow_data();
    void resumeContractNeedsOnePendingRow();

private:
    bool open(const QString &path, const QJsonObject &scenario);
    // The limit is in milliseconds, two minutes by default, because the functions called here wait
    // for the page themselves.
    QJsonValue eval(const QString &expression, int timeoutMs = 120000) { return m_chrome.evaluate(expression, timeoutMs); }
    // The keys of the arguments object are the names the body uses: {expectedCount: 1} lets the
    // body read expectedCount. An error thrown in the page comes back as an object with an
    // exception entry.
    QJsonValue call(const QString &body, const QJsonObject &arguments)
    {
        return eval(PageBridge::asyncExpression(body, arguments));
    }
    // The page bridge over the probe's page.
    PageBridge bridge();
    bool reachAuthorization(const QJsonObject &scenario);
    // An empty button counts the events of the type whichever button they name.
    int events(const QString &type, const QString &button = {});

    // Declared before the browser and therefore destroyed after it, so the site is still there
    // while the browser shuts down.
    CreatorSiteStandin m_site;
    ChromiumProbe m_chrome;
};

#ifndef Q_MOC_RUN

void TestUploaderStandin::initTestCase() { QVERIFY2(m_chrome.start(), qPrintable(m_chrome.error())); }

// QtTest runs this before each test and each data row, so event counts start from zero and no row
// is left from the run before.
void TestUploaderStandin::init() { m_site.resetState(); }

// Gives false at the first step that fails. The order is fixed: the scenario must be set before
// the page is requested, and the script must go into the new document, as a navigation discards
// the earlier one.
bool TestUploaderStandin::open(const QString &path, const QJsonObject &scenario)
{
    m_site.setScenario(scenario);
    if (!m_chrome.navigate(m_site.url(path)))
        return false;
    // Two kinds of page are known: the upload form, and for other paths a page with the table of
    // works. A path leading to neither would end in a failed wait.
    if (!m_chrome.waitFor(path == uploadPath ? formShown : u"!!document.querySelector('table.arco-table')"_s))
        return false;
    return eval(pagescripts::uploader()) == QJsonValue(true);
}

// Runs the scripts of PageBridge in the probe's browser. The callback holds this, so the bridge
// must not outlive the test object; the tests keep it as a local variable.
PageBridge TestUploaderStandin::bridge()
{
    // Script and timeout are taken by value, so the coroutine owns its copies. There is no
    // co_await inside: evaluate() blocks until the answer is there.
    return PageBridge([this](QString script, std::chrono::milliseconds timeout) -> QCoro::Task<std::optional<QJsonValue>> {
        const QJsonValue value = m_chrome.evaluate(script, int(timeout.count()));
        // An error in the page becomes an HvError, so it travels through the task as an exception
        // instead of passing for an ordinary answer.
        if (value.isObject() && value.toObject().contains(u"exception"_s))
            throw HvError(value[u"exception"_s].toString());
        // Undefined means that the script gave no value and turns into nullopt; a JavaScript null
        // stays a value.
        co_return value.isUndefined() ? std::nullopt : std::optional<QJsonValue>(value);
    });
}

// Counts what the site recorded, independent of the script's own flags: events(press, next) is the
// number of presses on Next alone.
int TestUploaderStandin::events(const QString &type, const QString &button)
{
    int n = 0;
    for (const QJsonValue &e : m_site.events(type))
        if (button.isEmpty() || e[u"button"_s].toString() == button)
            ++n;
    return n;
}

// Takes the page from the form to the signing choices and is the starting point of the contract
// tests. It uses up one press on Next, which later counts must include.
bool TestUploaderStandin::reachAuthorization(const QJsonObject &scenario)
{
    QJsonObject s = scenario;
    // Lets the untouched form pass its checks, so no row has to be filled first. The insert
    // replaces a value the caller may have set.
    s.insert(u"validateRows"_s, false);
    if (!open(uploadPath, s))
        return false;
    const QJsonValue answer = call(u"return await window.hvUploader.advanceFromFiles(expectedCount)"_s, {{u"expectedCount"_s, 1}});
    // The answer alone is not enough: the card must also be on the page before a contract test can
    // use it.
    return answer == QJsonValue(u"authorization"_s) && m_chrome.waitFor(u"!!document.querySelector('.auth-type-card')"_s);
}

// The job does carry a title, so an empty title and an empty lyricist list on the site show that
// nothing was typed. Without bound fields there is no proof either.
void TestUploaderStandin::filesOnlyFindsTheRowAndTypesNothing()
{
    QVERIFY(open(uploadPath, {}));
    PageBridge page = bridge();
    const auto outcome = await(page.prepare(job(u"夜空"_s, true)), 60000);
    QVERIFY(!outcome.error);
    QCOMPARE(outcome.value->row, 0);
    QVERIFY(!outcome.value->proof);
    QTRY_COMPARE(m_site.row(0)[u"title"_s].toString(), QString());
    QCOMPARE(m_site.row(0)[u"lyricist"_s].toArray(), QJsonArray());
}

// The same song is prepared twice, first for its files and then in full, and both must land on row
// 0. The result is checked in the site's row and in the proof returned to the application.
void TestUploaderStandin::fullPrepareBindsTitleCreditsProducerAndAI()
{
    QVERIFY(open(uploadPath, {}));
    PageBridge page = bridge();
    QCOMPARE(await(page.prepare(job(u"夜空"_s, true)), 60000).value->row, 0);
    const auto outcome = await(page.prepare(job(u"夜空"_s)), 120000);
    QVERIFY2(!outcome.error, qPrintable(errorOf(outcome.error)));
    QCOMPARE(outcome.value->row, 0);
    const QJsonObject row = m_site.row(0);
    QCOMPARE(row[u"title"_s].toString(), u"夜空"_s);
    // Lyricist and composer are the account itself, while the singer is the musician id from
    // job().
    QCOMPARE(row[u"lyricist"_s].toArray(), QJsonArray{selfID});
    QCOMPARE(row[u"composer"_s].toArray(), QJsonArray{selfID});
    QCOMPARE(row[u"singer"_s].toArray(), QJsonArray{u"7100000000100"_s});
    QCOMPARE(row[u"producers"_s].toArray(), QJsonArray{u"澜禾制作"_s}); // typed trimmed, so its tag is found
    // isAIWork is false in job(), which must select 否 in the form.
    QCOMPARE(row[u"ai"_s].toString(), u"否"_s);
    // The proof maps a field name to the list of ids bound in it, so a singer of the same name
    // with another id would not pass.
    QCOMPARE(outcome.value->proof->value(u"singer_id_list"_s), QStringList{u"7100000000100"_s});
    QCOMPARE(outcome.value->proof->value(u"lyricist_id_list"_s), QStringList{selfID});
}

void TestUploaderStandin::furtherSingersFollowTheMusician()
{
    QVERIFY(open(uploadPath, {}));
    eval(u"window.hvUploader.fastMode = true"_s);
    PageBridge page = bridge();
    UploadFormData data = job(u"晚风"_s);
    // The list names the musician a second time, after the further singer. Expected is 100, 101 by
    // the last digits: the musician first, the repeat dropped.
    data.additionalSingersJSON = u"[{\"id\":\"7100000000101\",\"name\":\"周以南\"},{\"id\":\"7100000000100\",\"name\":\"林晚星\"}]"_s;
    const auto outcome = await(page.prepare(data), 120000);
    QVERIFY2(!outcome.error, qPrintable(errorOf(outcome.error)));
    QCOMPARE(m_site.row(0)[u"singer"_s].toArray(), (QJsonArray{u"7100000000100"_s, u"7100000000101"_s}));
    QCOMPARE(outcome.value->proof->value(u"singer_id_list"_s), (QStringList{u"7100000000100"_s, u"7100000000101"_s}));
}

// Reads the snapshot twice, on an untouched page and after a full prepare. The script returns JSON
// as text, which is why it is parsed before use.
void TestUploaderStandin::artistCheckSnapshotsTheBoundFields()
{
    // Without the uploader script the snapshot has no "problem".
    m_site.setScenario({});
    // Navigates directly, because open() would install the uploader script that this half must do
    // without.
    QVERIFY(m_chrome.navigate(m_site.url(uploadPath)) && m_chrome.waitFor(formShown));
    QJsonObject bare = QJsonDocument::fromJson(eval(pagescripts::artistBindingCheck()).toString().toUtf8()).object();
    QVERIFY(!bare.contains(u"problem"_s));
    QCOMPARE(bare[u"names"_s].toArray().at(0)[u"id"_s].toString(), u"songs_0_name"_s);

    QVERIFY(open(uploadPath, {}));
    eval(u"window.hvUploader.fastMode = true"_s);
    PageBridge page = bridge();
    QVERIFY(!await(page.prepare(job(u"夜空"_s)), 120000).error);
    const QJsonObject snapshot = QJsonDocument::fromJson(eval(pagescripts::artistBindingCheck()).toString().toUtf8()).object();
    QCOMPARE(snapshot[u"names"_s].toArray().at(0)[u"value"_s].toString(), u"夜空"_s);
    // Collects the field ids in the order of the snapshot, since the comparison below fixes the
    // order lyricist, composer, singer as well as the set.
    QStringList fieldIDs;
    bool singerListed = false;
    for (const QJsonValue &field : snapshot[u"fields"_s].toArray()) {
        fieldIDs.append(field[u"id"_s].toString());
        // The flag stays true once the musician id has been seen, but counts it in a singer field
        // only; the same id under lyricist would not do.
        for (const QJsonValue &v : field[u"values"_s].toArray())
            singerListed = singerListed || (field[u"id"_s].toString().endsWith(u"_singer_id_list") && v[u"id"_s].toString() == u"7100000000100");
    }
    QCOMPARE(fieldIDs, (QStringList{u"songs_0_lyricist_id_list"_s, u"songs_0_composer_id_list"_s, u"songs_0_singer_id_list"_s}));
    QVERIFY(singerListed);
    QCOMPARE(snapshot[u"covers"_s].toArray().size(), 1);
}

// Each scenario breaks one thing the form needs. The number in the row name groups the kinds of
// failure, and the expected text tells the user which one it was.
void TestUploaderStandin::prepareFailures_data()
{
    QTest::addColumn<QJsonObject>("scenario");
    QTest::addColumn<QString>("expected"); // the start of the error text

    // The one row is taken by another title and no further row can be added, so there is nowhere
    // to put the song.
    QTest::newRow("-1: no free row, no add-song control")
        << QJsonObject{{u"draftTitle"_s, u"旧草稿"_s}, {u"noAddSong"_s, true}} << u"找不到番茄歌曲上传表单；请登录并打开‘上传作品’页面"_s;
    // The draft now has the job's own title. It must neither be reused nor bypassed with a new
    // row, since it may hold another version of the song.
    QTest::newRow("-4: a draft row with this title")
        << QJsonObject{{u"draftTitle"_s, u"夜空"_s}} << u"网页已有同名草稿，请先核对，避免覆盖另一版本或重复上传"_s;
    QTest::newRow("-3: the AI choice never shows") << QJsonObject{{u"aiNever"_s, true}} << u"番茄表单的 AI 作品选项与发行设置不一致"_s;
    // The text after the second semicolon names the field and the page's own reason, so the user
    // can find the spot in the form.
    QTest::newRow("-2: add-self disabled")
        << QJsonObject{{u"addSelf"_s, u"disabled"_s}}
        << u"词曲、制作人或歌手未在番茄表单中选中；lyricist_id_list：本人署名入口不可用：songs_0_lyricist_id_list"_s;
    // Two artists share the wanted name, with ids ending in 900 and 901, while the job asks for
    // 100. The name alone must not decide, so preparation fails instead of choosing one.
    const QJsonArray sameNames{QJsonObject{{u"id"_s, u"7100000000900"_s}, {u"name"_s, u"林晚星"_s}, {u"idIn"_s, u"fans"_s}},
                               QJsonObject{{u"id"_s, u"7100000000901"_s}, {u"name"_s, u"林晚星"_s}, {u"idIn"_s, u"fans"_s}}};
    QTest::newRow("-2: same-name singers without the id")
        << QJsonObject{{u"singerOptions"_s, sameNames}}
        << u"词曲、制作人或歌手未在番茄表单中选中；singer_id_list：同名艺人有多个候选，未找到指定 ID 7100000000100"_s;
    // The tag of the producer appears after 1.5 seconds, later than the script waits for it in
    // this mode, and a name that does not show counts as not entered.
    QTest::newRow("-2: producer not echoed")
        << QJsonObject{{u"producerDelayMs"_s, 1500}} << u"词曲、制作人或歌手未在番茄表单中选中；制作人未回显："_s;
}

void TestUploaderStandin::prepareFailures()
{
    QFETCH(QJsonObject, scenario);
    QFETCH(QString, expected);
    QVERIFY(open(uploadPath, scenario));
    eval(u"window.hvUploader.fastMode = true"_s);
    PageBridge page = bridge();
    const auto outcome = await(page.prepare(job(u"夜空"_s)), 120000);
    QVERIFY(outcome.error);
    // Compares the beginning only, as details may follow the fixed part of the message.
    QVERIFY2(errorOf(outcome.error).startsWith(expected), qPrintable(errorOf(outcome.error)));
}

// The pressed column separates refusals before the press, with a missing or disabled button, from
// answers that come after it.
void TestUploaderStandin::advanceFromFiles_data()
{
    QTest::addColumn<QJsonObject>("scenario");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("pressed");

    QTest::newRow("missing Next") << QJsonObject{{u"next"_s, u"missing"_s}} << u"next-button-missing"_s << false;
    QTest::newRow("disabled Next") << QJsonObject{{u"next"_s, u"disabled-attr"_s}} << u"next-button-disabled"_s << false;
    QTest::newRow("Next disabled by class") << QJsonObject{{u"next"_s, u"disabled-class"_s}} << u"next-button-disabled"_s << false;
    QTest::newRow("confirmation dialog, then authorization") << QJsonObject{{u"validateRows"_s, false}} << u"authorization"_s << true;
    // The form reports this problem after Next, so the button has been pressed although the page
    // does not move on.
    QTest::newRow("validation message")
        << QJsonObject{{u"validation"_s, u"请选择演唱者"_s}} << u"form-validation-failed"_s << true;
}

void TestUploaderStandin::advanceFromFiles()
{
    QFETCH(QJsonObject, scenario);
    QFETCH(QString, expected);
    QFETCH(bool, pressed);
    QVERIFY(open(uploadPath, scenario));
    const QJsonValue answer = call(u"return await window.hvUploader.advanceFromFiles(expectedCount)"_s, {{u"expectedCount"_s, 1}});
    QCOMPARE(answer.toString(), expected);
    QCOMPARE(eval(u"window.hvUploader.materialNextClicked"_s), QJsonValue(pressed));
    // The press is checked on both sides, by the script's flag and by the site's events. The event
    // is polled for, as it may reach the site a moment later.
    QTRY_COMPARE(events(u"press"_s, u"next"_s), pressed ? 1 : 0);
    if (expected == u"authorization")
        QCOMPARE(events(u"confirm"_s), 1);
}

// reachAuthorization() has already pressed Next and set the flag to true on the same object. The
// second call must see where the page is, answer at once and put the flag back to false.
void TestUploaderStandin::pageAlreadyAtAuthorizationIsNotPressed()
{
    QVERIFY(reachAuthorization({}));
    const QJsonValue answer = call(u"return await window.hvUploader.advanceFromFiles(expectedCount)"_s, {{u"expectedCount"_s, 1}});
    QCOMPARE(answer, QJsonValue(u"authorization"_s));
    QCOMPARE(eval(u"window.hvUploader.materialNextClicked"_s), QJsonValue(false));
    QCOMPARE(events(u"press"_s, u"next"_s), 1); // only the press that led here
}

void TestUploaderStandin::transientNoticesResubmitUntilTheThirdOne()
{
    // One notice: the mark is set, the form is submitted again and that press clears the mark.
    QVERIFY(open(uploadPath, {{u"validateRows"_s, false}, {u"notices"_s, 1}}));
    // The mark holds the batch id, so an id has to be present before the first notice. An older
    // mark is removed because sessionStorage survives page loads.
    eval(u"sessionStorage.setItem('hvReleaseBatchID', 'BATCH-1'); sessionStorage.removeItem('hvMaterialRejectedBatch')"_s);
    QJsonValue answer = call(u"return await window.hvUploader.advanceFromFiles(expectedCount)"_s, {{u"expectedCount"_s, 1}});
    QCOMPARE(answer, QJsonValue(u"authorization"_s));
    // One press for the first submission and one for the repeat after the notice.
    QCOMPARE(events(u"press"_s, u"next"_s), 2);
    QCOMPARE(eval(u"sessionStorage.getItem('hvMaterialRejectedBatch')"_s), QJsonValue(QJsonValue::Null));

    // Three notices: the third submission ends in the rejection and the mark stays.
    m_site.resetState();
    // The batch id stored in the first half is still in this tab's sessionStorage, so it is not
    // set again.
    QVERIFY(open(uploadPath, {{u"validateRows"_s, false}, {u"notices"_s, 3}, {u"noticeMs"_s, 1500}}));
    answer = eval(PageBridge::asyncExpression(u"return await window.hvUploader.advanceFromFiles(expectedCount)"_s, {{u"expectedCount"_s, 1}}));
    // Two repeats after the first submission make three, and the third notice ends the run with an
    // exception carrying the site's text 网络异常. The answer is wrapped in an array for the failure
    // message because a JSON document needs an array or object at its top.
    QVERIFY2(answer[u"exception"_s].toString().contains(u"HV_SUBMISSION_RETRY_EXHAUSTED: 作品信息提交重试两次仍失败；素材及页面已保留：网络异常"_s),
             qPrintable(QString::fromUtf8(QJsonDocument(QJsonArray{answer}).toJson())));
    // No press follows the third notice, so nothing clears the mark and it still names the batch.
    QCOMPARE(eval(u"sessionStorage.getItem('hvMaterialRejectedBatch')"_s), QJsonValue(u"BATCH-1"_s));
    QCOMPARE(events(u"press"_s, u"next"_s), 3);
}

// Columns are the scenario, the signing identity, the company and the answer. Rows that end in a
// preview go through the further checks in the test.
void TestUploaderStandin::prepareContract_data()
{
    QTest::addColumn<QJsonObject>("scenario");
    QTest::addColumn<QString>("identity");
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("expected");

    const QJsonArray two{u"澜禾文化传媒有限公司"_s, u"晚星唱片有限公司"_s};
    QTest::newRow("personal") << QJsonObject{} << u"personal"_s << QString() << u"contract-preview"_s;
    // With two companies and no name the script must ask rather than sign for the first one.
    QTest::newRow("two companies, no name") << QJsonObject{{u"companies"_s, two}} << u"company"_s << QString() << u"company-selection-required"_s;
    // The blanks around the name check trimming; apart from them the name has to match one company
    // of the list.
    QTest::newRow("an exact company name") << QJsonObject{{u"companies"_s, two}} << u"company"_s << u" 晚星唱片有限公司 "_s << u"contract-preview"_s;
    QTest::newRow("uncertified company") << QJsonObject{{u"identity"_s, u"company-uncertified"_s}} << u"company"_s << QString()
                                         << u"signing-identity-not-certified"_s;
    // The site offers a sync dialog on the way; it must be dismissed through its cancel button,
    // which the test counts.
    QTest::newRow("sync dialog cancelled") << QJsonObject{{u"syncModal"_s, true}} << u"soleproprietor"_s << QString() << u"contract-preview"_s;
    QTest::newRow("unknown identity") << QJsonObject{} << u"partner"_s << QString() << u"invalid-signing-identity"_s;
}

void TestUploaderStandin::prepareContract()
{
    QFETCH(QJsonObject, scenario);
    QFETCH(QString, identity);
    QFETCH(QString, company);
    QFETCH(QString, expected);
    QVERIFY(reachAuthorization(scenario));
    const QString body = u"return await window.hvUploader.prepareContract(mode, knownMode, identity, company)"_s;
    // An empty knownMode stands for an application that has not recorded a mode yet.
    const QJsonObject arguments{{u"mode"_s, u"nonexclusive"_s}, {u"knownMode"_s, QString()}, {u"identity"_s, identity}, {u"company"_s, company}};
    QCOMPARE(call(body, arguments).toString(), expected);
    // The checks below need an open contract preview, which the refused cases do not have.
    if (expected != u"contract-preview")
        return;
    // Identity and mode are recorded in sessionStorage during preparation; confirmContract later
    // relies on the identity matching.
    QCOMPARE(eval(u"sessionStorage.getItem('hvSigningIdentity')"_s).toString(), identity);
    QCOMPARE(eval(u"sessionStorage.getItem('hvAuthorizationMode')"_s).toString(), u"nonexclusive"_s);
    if (identity == u"company")
        QCOMPARE(eval(u"sessionStorage.getItem('hvSigningCompany')"_s).toString(), company.trimmed());
    if (scenario.contains(u"syncModal"_s))
        QCOMPARE(events(u"press"_s, u"sync-cancel"_s), 1);
    // An open preview is vouched for only with the mode the application recorded.
    QCOMPARE(call(body, arguments).toString(), u"contract-mode-unverified"_s);
    QJsonObject known = arguments;
    known.insert(u"knownMode"_s, u"nonexclusive"_s);
    // The preview stays open between the calls. The same request fails with an empty knownMode and
    // passes once the mode is supplied, although sessionStorage held it both times.
    QCOMPARE(call(body, known).toString(), u"contract-preview"_s);
}

// Signing cannot be taken back, so the test counts the site's sign events: none after a mismatch,
// and one after two confirmations.
void TestUploaderStandin::confirmContractRefusesAChangedIdentityAndSignsOnce()
{
    QVERIFY(reachAuthorization({}));
    const QString body = u"return await window.hvUploader.prepareContract(mode, knownMode, identity, company)"_s;
    QCOMPARE(call(body, {{u"mode"_s, u"exclusive"_s}, {u"knownMode"_s, QString()}, {u"identity"_s, u"personal"_s}, {u"company"_s, QString()}}),
             QJsonValue(u"contract-preview"_s));
    // The arguments are identity, company and mode, in that order. jsString turns each into a
    // JavaScript literal, so quotes in a name cannot break the expression.
    const QString confirm = u"window.hvUploader.confirmContract("_s + json::jsString(u"personal"_s) + u","_s + json::jsString(QString())
        + u","_s + json::jsString(u"exclusive"_s) + u")"_s;

    // A choice made by hand in any drop-down discards the recorded identity.
    eval(u"sessionStorage.setItem('hvSavedIdentity', sessionStorage.getItem('hvSigningIdentity'));"
         "document.querySelector('.arco-select-option').dispatchEvent(new MouseEvent('click', {bubbles: true}))"_s);
    // The click on the option removed hvSigningIdentity, so personal no longer agrees with the
    // record, and nothing may be signed.
    QCOMPARE(eval(confirm), QJsonValue(u"contract-identity-mismatch"_s));
    QCOMPARE(events(u"sign"_s), 0);

    // Puts back the copy saved before the click, as the listener had deleted the original. The
    // same expression must now go through.
    eval(u"sessionStorage.setItem('hvSigningIdentity', sessionStorage.getItem('hvSavedIdentity'))"_s);
    QCOMPARE(eval(confirm), QJsonValue(u"signing"_s));
    QVERIFY(m_chrome.waitFor(u"window.hvUploader.contractSubmissionState() === 'contract-generating'"_s));
    // The contract is already being generated, so this call reports the signing under way without
    // pressing again; the count below stays at one.
    QCOMPARE(eval(confirm), QJsonValue(u"signing"_s));
    QCOMPARE(events(u"sign"_s), 1);
}

void TestUploaderStandin::resumeContractNeedsOnePendingRow_data()
{
    QTest::addColumn<QJsonArray>("works");
    QTest::addColumn<QString>("expected");
    const auto work = [](const QString &state, bool twice) {
        return QJsonObject{{u"id"_s, u"7300000000077"_s}, {u"title"_s, u"夜空"_s}, {u"state"_s, state}, {u"twice"_s, twice}};
    };
    // Both rows are pending and carry the right id, yet the answer is the same as for none:
    // resuming needs exactly one match.
    QTest::newRow("two rows") << QJsonArray{work(u"待授权"_s, true)} << u"pending-work-not-found"_s;
    // The id matches but the state is 审核中, so there is nothing left to authorize.
    QTest::newRow("under review") << QJsonArray{work(u"审核中"_s, false)} << u"pending-work-not-found"_s;
    QTest::newRow("not listed") << QJsonArray{} << u"pending-work-not-found"_s;
    QTest::newRow("one pending row") << QJsonArray{work(u"待授权"_s, false)} << u"authorization"_s;
}

void TestUploaderStandin::resumeContractNeedsOnePendingRow()
{
    QFETCH(QJsonArray, works);
    QFETCH(QString, expected);
    // This path is not uploadPath, so open() waits for the table of works; the table must appear
    // even when the list is empty.
    QVERIFY(open(u"/creator/music/finished/ugc"_s, {{u"works"_s, works}}));
    QCOMPARE(call(u"return await window.hvUploader.resumeContract(workID)"_s, {{u"workID"_s, u"7300000000077"_s}}).toString(), expected);
}

#endif

QTEST_GUILESS_MAIN(TestUploaderStandin)
#include "tst_uploaderstandin.moc"
