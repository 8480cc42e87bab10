// The page-script bridge, upload-page readiness and the artist check over a scripted page evaluator.

#include "TestClock.h"
#include "TestSupport.h"
#include "base/Clock.h"
#include "base/JsonWriter.h"
#include "release/upload/ArtistBindingCheck.h"
#include "release/upload/PageBridge.h"
#include "release/upload/PageScripts.h"
#include "release/model/FanqieUploadManager.h"
#include "release/upload/UploadPageReadiness.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <deque>
#include <sys/stat.h>

using namespace hv;
using namespace hv::test;
using namespace std::chrono_literals;

namespace {

// Answers evaluations in order from a script; an answer may be a page failure. Logs what it got.
struct ScriptedPage
{
    // One scripted reply. A non-empty failure is thrown and the value ignored; an empty value
    // means the evaluation returned nothing, which is distinct from a JSON null.
    struct Answer
    {
        std::optional<QJsonValue> value;
        QString failure;
    };
    std::deque<Answer> answers;
    // Used once the queue is empty. Left at its default it gives no value and no failure, so an
    // unplanned extra evaluation shows up in the script count, not as a crash.
    Answer fallback;
    QStringList scripts;
    // Runs parallel to scripts: timeouts.at(i) belongs to scripts.at(i).
    QList<std::chrono::milliseconds> timeouts;

    void answer(std::optional<QJsonValue> value) { answers.push_back({std::move(value), {}}); }
    void fail(const QString &text) { answers.push_back({std::nullopt, text}); }

    // The lambda captures this, so the page must stay in place and outlive the bridge made from
    // it.
    PageBridge bridge()
    {
        return PageBridge([this](QString script, std::chrono::milliseconds timeout) -> QCoro::Task<std::optional<QJsonValue>> {
            // Logged before the reply is chosen, so an evaluation that fails is counted as well.
            scripts.append(script);
            timeouts.append(timeout);
            Answer a = fallback;
            if (!answers.empty()) {
                // The reply is copied and removed before a failure is thrown, so a failure uses up
                // its place and the next evaluation gets the next reply.
                a = answers.front();
                answers.pop_front();
            }
            if (!a.failure.isEmpty())
                throw HvError(a.failure);
            co_return a.value;
        });
    }
};

// The title holds a quote and a line break so that the escaping shows in the script text. The
// musician id is also the first singer id expected in the full prepare below.
UploadFormData formData(bool filesOnly)
{
    UploadFormData d;
    d.jobID = QStringLiteral("job-1");
    d.title = QStringLiteral("夜\"空\n");
    d.musicianID = QStringLiteral("7000000001");
    d.filesOnly = filesOnly;
    return d;
}

} // namespace

class TestPageBridge : public QObject
{
    Q_OBJECT

private slots:
    // QJsonObject keeps its keys sorted, so parameters and values come out in the same order:
    // company, identity, knownMode, mode. The body refers to them by name, so that order need not
    // match the call inside it.
    void asyncExpressionSortsNamesAndPassesValuesAsJson()
    {
        const QString expression = PageBridge::asyncExpression(
            QStringLiteral("return await window.hvUploader.prepareContract(mode, knownMode, identity, company)"),
            QJsonObject{{QStringLiteral("mode"), QStringLiteral("exclusive")}, {QStringLiteral("knownMode"), QString()},
                        {QStringLiteral("identity"), QStringLiteral("company")}, {QStringLiteral("company"), QStringLiteral("甲\"乙')")}});
        QCOMPARE(expression, QStringLiteral("(async (company,identity,knownMode,mode) => {return await window.hvUploader.prepareContract(mode, knownMode, identity, company)})"
                                            "(...[\"甲\\\"乙')\",\"company\",\"\",\"exclusive\"])"));
        // Without arguments the list is still spread, as an empty array, so the expression keeps
        // one shape.
        QCOMPARE(PageBridge::asyncExpression(QStringLiteral("return 1"), {}), QStringLiteral("(async () => {return 1})(...[])"));
        QCOMPARE(json::jsString(QStringLiteral("a\"b\nc")), QStringLiteral("\"a\\\"b\\nc\""));
    }

    // Argument names become part of the script text, unlike the values, which go in as JSON. A
    // name that is no identifier must therefore be refused before anything is evaluated.
    void asyncJavaScriptRefusesANameThatIsNoIdentifier()
    {
        ScriptedPage page;
        PageBridge bridge = page.bridge();
        const auto outcome = await(bridge.asyncJavaScript(QStringLiteral("return 1"), QJsonObject{{QStringLiteral("a);alert(1"), 1}}));
        QVERIFY(outcome.error);
        QVERIFY(page.scripts.isEmpty());
    }

    // A row number of 0 or more is success, and negative codes become messages. Unlisted negatives
    // such as -5 share the message of -1, and a null or a fraction such as 1.5 counts as no
    // result.
    void prepareCodes_data()
    {
        QTest::addColumn<bool>("filesOnly");
        QTest::addColumn<QJsonValue>("code");
        QTest::addColumn<QString>("problemRead"); // "fail" makes the read fail
        QTest::addColumn<QString>("expected");    // the row, or the error text

        QTest::newRow("row with files only") << true << QJsonValue(3) << "" << "3";
        QTest::newRow("no value") << true << QJsonValue() << "" << "番茄上传表单没有返回结果";
        QTest::newRow("not an integer") << true << QJsonValue(1.5) << "" << "番茄上传表单没有返回结果";
        QTest::newRow("-1") << true << QJsonValue(-1) << "" << "找不到番茄歌曲上传表单；请登录并打开‘上传作品’页面";
        QTest::newRow("-5 as -1") << true << QJsonValue(-5) << "" << "找不到番茄歌曲上传表单；请登录并打开‘上传作品’页面";
        QTest::newRow("-3") << false << QJsonValue(-3) << "" << "番茄表单的 AI 作品选项与发行设置不一致";
        QTest::newRow("-4") << false << QJsonValue(-4) << "" << "网页已有同名草稿，请先核对，避免覆盖另一版本或重复上传";
        QTest::newRow("-2 with problem") << false << QJsonValue(-2) << "singer_id_list：未找到艺人"
                                         << "词曲、制作人或歌手未在番茄表单中选中；singer_id_list：未找到艺人";
        // When the reason cannot be read, the message ends after its separator; the failed read
        // must not replace the main error.
        QTest::newRow("-2, problem unreadable") << false << QJsonValue(-2) << "fail" << "词曲、制作人或歌手未在番茄表单中选中；";
    }

    void prepareCodes()
    {
        QFETCH(bool, filesOnly);
        QFETCH(QJsonValue, code);
        QFETCH(QString, problemRead);
        QFETCH(QString, expected);
        ScriptedPage page;
        // The replies follow the order of evaluation: the uploader script, the prepare call, then
        // the problem text. The last one stays unused unless the code is -2.
        page.answer(QJsonValue(true));
        page.answer(code.isUndefined() ? std::nullopt : std::optional<QJsonValue>(code));
        if (problemRead == QStringLiteral("fail"))
            page.fail(QStringLiteral("页面已关闭"));
        else
            page.answer(QJsonValue(problemRead));
        PageBridge bridge = page.bridge();
        const auto outcome = await(bridge.prepare(formData(filesOnly)));
        // The expected column holds either an error text or a row number, so a wrong kind of
        // outcome fails the comparison too.
        if (outcome.error)
            QCOMPARE(errorOf(outcome.error), expected);
        else
            QCOMPARE(QString::number(outcome.value->row), expected);
        QCOMPARE(page.scripts.first(), pagescripts::uploader());
        // The title reaches the page only inside the JSON argument list.
        QVERIFY(page.scripts.at(1).startsWith(QStringLiteral("(async (metadata) => {return await window.hvUploader.prepare(metadata)})(...[{")));
        QVERIFY(page.scripts.at(1).contains(QStringLiteral("\"title\":\"夜\\\"空\\n\"")));
        // Code -2 costs a third evaluation to fetch the reason. The files-only success with row 3
        // stops at two, so it reads no binding proof.
        QCOMPARE(page.scripts.size(), code == QJsonValue(-2) ? 3 : 2);
    }

    void fullPrepareReadsTheProofWithATimeOutForEverySinger()
    {
        ScriptedPage page;
        page.answer(QJsonValue(true));
        page.answer(QJsonValue(0));
        page.answer(QJsonValue(QStringLiteral(R"({"lyricist_id_list":["1"],"composer_id_list":["1"],"singer_id_list":["7000000001","7000000002"]})")));
        PageBridge bridge = page.bridge();
        UploadFormData data = formData(false);
        // The second entry repeats the job's own musician id and must count once. Two distinct ids
        // give 60 + 2 × 25 = 110 s, where counting all three would give 135 s.
        data.additionalSingersJSON = QStringLiteral(R"([{"id":"7000000002","name":"乙"},{"id":"7000000001","name":"重复"}])");
        const auto outcome = await(bridge.prepare(data));
        QVERIFY(!outcome.error);
        QCOMPARE(outcome.value->proof->value(QStringLiteral("singer_id_list")), (QStringList{QStringLiteral("7000000001"), QStringLiteral("7000000002")}));
        QCOMPARE(page.timeouts.at(1), 110s); // 60 s + 25 s for each of the two singer ids
        QCOMPARE(page.scripts.at(2), QStringLiteral("JSON.stringify(window.hvUploader.bindingProof)"));
    }

    // The proof must arrive as a text holding a JSON object whose lists contain texts. An empty
    // object still decodes, so a decoded proof does not by itself show that a singer was bound.
    void proofDecoding_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("empty object") << QJsonValue(QStringLiteral("{}")) << true;
        QTest::newRow("not a text") << QJsonValue(QJsonObject{}) << false;
        QTest::newRow("undefined proof") << QJsonValue() << false;
        QTest::newRow("not JSON") << QJsonValue(QStringLiteral("{")) << false;
        QTest::newRow("a list of numbers") << QJsonValue(QStringLiteral(R"({"singer_id_list":[1]})")) << false;
    }

    void proofDecoding()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, decodes);
        QCOMPARE(PageBridge::decodeProof(value.isUndefined() ? std::nullopt : std::optional<QJsonValue>(value)).has_value(), decodes);
    }

    // One attempt reads the address and then the probe. A ready page takes 2 evaluations, a login
    // address ends the wait after 1, and a page that does not get ready takes 45 attempts, or 90
    // evaluations.
    void readiness_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<QJsonValue>("probe");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("evaluations");
        QTest::addColumn<bool>("marked");

        const QString upload = QStringLiteral("https://www.fanqie.test/creator/music/finished/ugc/uploadProduct");
        QTest::newRow("ready") << upload << QJsonValue(true) << "" << 2 << false;
        QTest::newRow("login at the first attempt") << "https://www.fanqie.test/passport/web/login" << QJsonValue(true)
                                                    << "番茄登录已过期，请在专属 Chrome 重新登录；队列已保留" << 1 << true;
        QTest::newRow("another origin with the upload path")
            << "https://www.other.test/creator/music/finished/ugc/uploadProduct" << QJsonValue(true)
            << "Chrome 番茄上传页未就绪，请检查网络或官网状态" << 90 << false;
        // The path must match exactly, so even one extra slash keeps the page from counting as
        // ready.
        QTest::newRow("trailing slash") << upload + u'/' << QJsonValue(true) << "Chrome 番茄上传页未就绪，请检查网络或官网状态" << 90 << false;
        // The probe must be the boolean true; the number 1 is not accepted in its place.
        QTest::newRow("probe not true") << upload << QJsonValue(1) << "Chrome 番茄上传页未就绪，请检查网络或官网状态" << 90 << false;
    }

    void readiness()
    {
        QFETCH(QString, href);
        QFETCH(QJsonValue, probe);
        QFETCH(QString, expected);
        QFETCH(int, evaluations);
        QFETCH(bool, marked);
        TestClock testClock;
        ScriptedPage page;
        // Enough pairs for the full 45 attempts. The probe is queued after the address because it
        // is read in that order, even when the address is wrong.
        for (int i = 0; i < 45; ++i) {
            page.answer(QJsonValue(href));
            page.answer(probe);
        }
        PageBridge bridge = page.bridge();
        // Records whether the login callback ran, which is expected for the login address and not
        // for a page that is merely not ready.
        bool loginMarked = false;
        ReleaseSite site;
        // The bare host is given while the accepted address starts with www, so the check has to
        // allow for that prefix.
        site.host = QStringLiteral("fanqie.test");
        const auto outcome = await(uploadpage::waitUntilReady(bridge, site, [&] { loginMarked = true; }), 60000);
        QVERIFY(outcome.done);
        QCOMPARE(errorOf(outcome.error), expected);
        QCOMPARE(page.scripts.size(), evaluations);
        QCOMPARE(loginMarked, marked);
    }

    // A page that returns null still yields a file, holding an empty object, and the same closing
    // message as a real snapshot.
    void artistCheckWritesAPrivateSnapshot_data()
    {
        QTest::addColumn<QJsonValue>("snapshot");
        QTest::addColumn<QString>("written");
        QTest::newRow("page text") << QJsonValue(QStringLiteral(R"({"names":[]})")) << R"({"names":[]})";
        QTest::newRow("no text") << QJsonValue(QJsonValue::Null) << "{}";
    }

    void artistCheckWritesAPrivateSnapshot()
    {
        QFETCH(QJsonValue, snapshot);
        QFETCH(QString, written);
        QTemporaryDir folder;
        ScriptedPage page;
        page.answer(snapshot);
        PageBridge bridge = page.bridge();
        const auto outcome = await(artistcheck::run(bridge, folder.path()));
        QCOMPARE(*outcome.value, QStringLiteral("艺人选择状态已核对；词曲需为本人署名标签，歌手需绑定指定 ID。"));
        const QString path = folder.filePath(artistcheck::fileName);
        QCOMPARE(QString::fromUtf8(readFile(path)), written);
        struct stat info{};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        // The mask leaves just the permission bits. The expected value is unsigned because
        // QCOMPARE needs both sides to have the same type.
        QCOMPARE(info.st_mode & 0777, 0600u);
        QCOMPARE(page.scripts, QStringList{pagescripts::artistBindingCheck()});
    }

    // Failures come back as the returned message and not as an exception, so the value is read
    // directly. The first run fails in the page; the second gets a snapshot but has no folder to
    // write it to.
    void artistCheckFailures()
    {
        QTemporaryDir folder;
        ScriptedPage page;
        page.fail(QStringLiteral("发行浏览器已关闭或页面已刷新，本批上传中断，可重新开始"));
        page.answer(QJsonValue(QStringLiteral("{}")));
        PageBridge bridge = page.bridge();
        // An existing snapshot must survive a failed evaluation, so nothing may be written or
        // cleared before the page has answered.
        writeFile(folder.filePath(artistcheck::fileName), "old");
        QCOMPARE(*await(artistcheck::run(bridge, folder.path())).value,
                 QStringLiteral("艺人选择核对失败：发行浏览器已关闭或页面已刷新，本批上传中断，可重新开始"));
        QCOMPARE(readFile(folder.filePath(artistcheck::fileName)), QByteArray("old"));
        const QString missing = *await(artistcheck::run(bridge, folder.filePath(QStringLiteral("gone")))).value;
        // The prefix is 9 characters long, so a greater size means that a reason follows it. The
        // reason's wording is left open.
        QVERIFY2(missing.startsWith(QStringLiteral("艺人选择核对失败：")) && missing.size() > 9, qPrintable(missing));
    }
};

QTEST_GUILESS_MAIN(TestPageBridge)
#include "tst_pagebridge.moc"
