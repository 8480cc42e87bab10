// File attachment against the DevTools stand-in: the input path, the chooser path, the failures and
// their page captures.
#include "DevToolsStandin.h"
#include "TestSupport.h"
#include "base/Settings.h"
#include "release/browser/ChromeUploadSession.h"

#include <QDir>
#include <QJsonArray>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {
const QString account = QStringLiteral("2a3b4c5d-6e7f-4081-92a3-b4c5d6e7f809");
const QString sitePage = QStringLiteral("https://www.fanqie.test/creator/music/finished/ugc/uploadProduct");
// The two capture scripts get different replies, so the text left on disk shows which capture was
// written last.
const QString general = QStringLiteral("{\"from\":\"general\"}");
const QString locating = QStringLiteral("{\"from\":\"locating\"}");
// A 1×1 PNG, as Chromium sends a screenshot.
const QByteArray png = QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");

// Matches the text anywhere in the expression, not just at its start, so a call wrapped in a
// longer script still counts. Other DevTools methods never match.
bool isExpression(const DevToolsFrame &f, const QString &start)
{
    return f.method() == u"Runtime.evaluate" && f.params().value(u"expression").toString().contains(start);
}
} // namespace

class TestFileAttach : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;
    std::unique_ptr<DevToolsStandin> peer;
    std::unique_ptr<ChromeUploadSession> session;
    QString file;
    bool chooserOnClick = false;       // a chooser event follows the click on the slot
    bool chooserOnScope = false;       // … or only the openScope call
    QJsonValue rect = QJsonObject{{u"x"_qs, 640}, {u"y"_qs, 212.5}};
    std::optional<QString> objectId;   // what fileInput returns

    QStringList methods() const
    {
        QStringList out;
        for (const DevToolsFrame &f : peer->frames())
            out << (f.method() == u"Runtime.evaluate" ? f.params().value(u"expression").toString().section(u'(', 0, 0).left(40) : f.method());
        return out;
    }

private slots:
    void init()
    {
        home = std::make_unique<IsolatedHome>();
        QDir().mkpath(home->dataHome() + QStringLiteral("/澜禾音乐"));
        peer = std::make_unique<DevToolsStandin>();
        ReleaseSite site;
        site.host = QStringLiteral("fanqie.test");
        session = std::make_unique<ChromeUploadSession>(account, site);
        peer->addPage(u"P1"_qs, sitePage);
        // The page and the port file have to exist before the connect at the end of init. The file
        // goes into the profile directory of the same account id that the session was built with.
        peer->writePortFile(ChromeUploadSession::profileDirectory(account));
        // The space, the quotes and the non-ASCII characters check that the path reaches the
        // browser unaltered through JSON.
        file = home->path() + QStringLiteral("/夜空 \"1\".txt");
        writeFile(file, "歌词");
        // Qt Test runs every test function and data row on one object, so settings from the
        // previous run have to be undone here.
        chooserOnClick = chooserOnScope = false;
        rect = QJsonObject{{u"x"_qs, 640}, {u"y"_qs, 212.5}};
        objectId.reset();
        // The lambda reads the members when a command arrives, so a test can still change them
        // after init. The first matching branch answers.
        peer->respond([this](const DevToolsFrame &f) -> std::optional<DevToolsReply> {
            if (f.method() == u"Runtime.evaluate" && f.params().value(u"expression").toString().startsWith(u"window.hvUploader.fileInput(")) {
                // Without a handle the reply has the shape DevTools gives a JavaScript null: type
                // object, subtype null and no objectId. That is what sends attach on to the
                // chooser path.
                QJsonObject result{{u"type"_qs, u"object"_qs}};
                if (objectId)
                    result.insert(u"objectId"_qs, *objectId);
                else
                    result.insert(u"subtype"_qs, u"null"_qs);
                return DevToolsReply::ok(QJsonObject{{u"result"_qs, result}});
            }
            if (isExpression(f, u"hvUploader.uploadRect("_qs))
                return DevToolsReply::value(rect);
            if (isExpression(f, u"hvUploader.openScope("_qs)) {
                // The event is sent before the reply is returned, so the session has to be
                // listening for a chooser before it calls openScope.
                if (chooserOnScope)
                    peer->sendEvent(u"Page.fileChooserOpened"_qs, QJsonObject{{u"backendNodeId"_qs, 77}, {u"mode"_qs, u"selectSingle"_qs}});
                return DevToolsReply::value(true);
            }
            if (isExpression(f, u"hvUploader.problem"_qs))
                return DevToolsReply::value(u"上传点击被遮挡：div.modal"_qs);
            if (isExpression(f, u"JSON.stringify({problem:"_qs))
                return DevToolsReply::value(general);
            if (isExpression(f, u"JSON.stringify({url:"_qs))
                return DevToolsReply::value(locating);
            if (f.method() == u"Page.captureScreenshot")
                return DevToolsReply::ok(QJsonObject{{u"data"_qs, QString::fromLatin1(png.toBase64())}});
            // The corner click at (2, 2) is released first and must not open a chooser. Only a
            // release elsewhere, such as (640, 212.5), does. The event here carries no mode,
            // unlike the one above.
            if (f.method() == u"Input.dispatchMouseEvent" && f.params().value(u"type") == u"mouseReleased"_qs
                && f.params().value(u"x").toDouble() != 2 && chooserOnClick)
                peer->sendEvent(u"Page.fileChooserOpened"_qs, QJsonObject{{u"backendNodeId"_qs, 77}});
            return std::nullopt;
        });
        QVERIFY(!await(session->connect()).error);
        peer->http().clearLog();
    }
    void cleanup()
    {
        session.reset();
        peer.reset();
        home.reset();
    }

    void missingFileFailsBeforeAnyCommand()
    {
        // Connecting may already have recorded frames, so the count is compared with this starting
        // value rather than with zero.
        const int before = int(peer->frames().size());
        QCOMPARE(errorOf(await(session->attach(home->path() + u"/none.mp3"_qs, 0, u"audio"_qs, false)).error), u"上传文件不存在"_qs);
        QCOMPARE(int(peer->frames().size()), before);
    }

    void inputNamedByThePageTakesTheFile()
    {
        objectId = u"handle-1"_qs;
        QVERIFY(!await(session->attach(file, 3, u"lyric"_qs, true)).error);
        const QList<DevToolsFrame> mouse = peer->frames(u"Input.dispatchMouseEvent"_qs);
        QCOMPARE(mouse.size(), 2);
        QCOMPARE(mouse[0].params(), (QJsonObject{{u"type"_qs, u"mousePressed"_qs}, {u"x"_qs, 2}, {u"y"_qs, 2},
                                                 {u"button"_qs, u"left"_qs}, {u"clickCount"_qs, 1}}));
        QCOMPARE(mouse[1].params().value(u"type").toString(), u"mouseReleased"_qs);
        const QList<DevToolsFrame> evaluations = peer->frames(u"Runtime.evaluate"_qs);
        // The result is asked for by reference, because DOM.setFileInputFiles needs the handle of
        // the element and not a copy of its value.
        QCOMPARE(evaluations.last().params(), (QJsonObject{{u"expression"_qs, u"window.hvUploader.fileInput(3, [\"lyric\"][0])"_qs},
                                                           {u"returnByValue"_qs, false}}));
        const QList<DevToolsFrame> set = peer->frames(u"DOM.setFileInputFiles"_qs);
        QCOMPARE(set.size(), 1);
        QCOMPARE(set[0].params(), (QJsonObject{{u"files"_qs, QJsonArray{QFileInfo(file).absoluteFilePath()}}, {u"objectId"_qs, u"handle-1"_qs}}));
        QCOMPARE(peer->frames(u"Runtime.releaseObject"_qs).size(), 1);
        QVERIFY(peer->frames(u"Page.setInterceptFileChooserDialog"_qs).isEmpty());
        QVERIFY(!QFile::exists(ChromeUploadSession::captureJsonPath()));
    }

    void refusedHandleIsReleasedAndReported()
    {
        objectId = u"error-object"_qs;
        // The handle was already obtained when this command fails, so it still has to be released,
        // and the browser's own message is passed on unchanged.
        peer->answer(u"DOM.setFileInputFiles"_qs, DevToolsReply::failed(u"Node is not a file input element"_qs));
        QCOMPARE(errorOf(await(session->attach(file, 0, u"audio"_qs, false)).error), u"Node is not a file input element"_qs);
        QCOMPARE(peer->frames(u"Runtime.releaseObject"_qs).size(), 1);
        QVERIFY(!QFile::exists(ChromeUploadSession::captureJsonPath()));
    }

    void chooserOpenedByTheControlIsCaught_data()
    {
        QTest::addColumn<bool>("onClick");
        QTest::newRow("on the click") << true;
        QTest::newRow("only after openScope") << false;
    }
    void chooserOpenedByTheControlIsCaught()
    {
        QFETCH(bool, onClick);
        chooserOnClick = onClick;
        chooserOnScope = !onClick;
        const auto outcome = await(session->attach(file, 1, u"cover"_qs, false));
        QVERIFY2(!outcome.error, qPrintable(errorOf(outcome.error)));
        const QList<DevToolsFrame> set = peer->frames(u"DOM.setFileInputFiles"_qs);
        QCOMPARE(set.size(), 1);
        QCOMPARE(set[0].params().value(u"backendNodeId").toInt(), 77);
        const QList<DevToolsFrame> intercept = peer->frames(u"Page.setInterceptFileChooserDialog"_qs);
        // One call switches interception on and one switches it off. The latter must also be the
        // last command of all, after the file has been set.
        QCOMPARE(intercept.size(), 2);
        QCOMPARE(intercept.last().params().value(u"enabled"), QJsonValue(false));
        QCOMPARE(peer->frames().last().method(), u"Page.setInterceptFileChooserDialog"_qs);
        QVERIFY(!session->chooserArmed());
        // openScope is a fallback: when the click already opened the chooser, it must not be the
        // last script evaluated.
        QCOMPARE(isExpression(peer->frames(u"Runtime.evaluate"_qs).last(), u"openScope"_qs), !onClick);
        const QList<DevToolsFrame> mouse = peer->frames(u"Input.dispatchMouseEvent"_qs);
        // Events 0 and 1 are the corner click, so index 2 is the press on the slot, at the point
        // uploadRect returned.
        QCOMPARE(mouse[2].params().value(u"x").toDouble(), 640.0);
        QCOMPARE(mouse[2].params().value(u"y").toDouble(), 212.5);
    }

    void noChooserLeavesBothCapturesAndSwitchesInterceptionOff()
    {
        // The general capture has only 18 bytes, so a write that failed to truncate would leave x
        // characters behind and break the comparison below.
        writeFile(ChromeUploadSession::captureJsonPath(), QByteArray(20000, 'x')); // an older, longer capture
        const auto outcome = await(session->attach(file, 3, u"lyric"_qs, false));
        QCOMPARE(errorOf(outcome.error), u"官网没有打开该歌曲的lyric文件选择器"_qs);
        const QList<DevToolsFrame> locate = peer->frames(u"Runtime.evaluate"_qs);
        // Within this test the iterator hides the file-level string of the same name.
        const auto locating = std::find_if(locate.cbegin(), locate.cend(), [](const DevToolsFrame &f) { return isExpression(f, u"JSON.stringify({url:"_qs); });
        QVERIFY(locating != locate.cend());
        const QString script = locating->params().value(u"expression").toString();
        QVERIFY(script.contains(u"document.elementFromPoint(640.0,212.5)"));
        QVERIFY(script.contains(u"document.getElementById('songs_3_coverImage_input')"));
        QCOMPARE(readFile(ChromeUploadSession::captureJsonPath()), general.toUtf8()); // replaced whole by the general one
        QCOMPARE(readFile(ChromeUploadSession::capturePngPath()), png);
        // For a file owned by the current user Qt reports both the owner and the user flags, so
        // mode 0600 appears as these four.
        for (const QString &path : {ChromeUploadSession::captureJsonPath(), ChromeUploadSession::capturePngPath()})
            QCOMPARE(QFile::permissions(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        QCOMPARE(peer->frames(u"Page.setInterceptFileChooserDialog"_qs).last().params().value(u"enabled"), QJsonValue(false));
        QVERIFY(!session->chooserArmed() && !session->chooserNodeID());
        // One screenshot for each of the two captures, the locating one and the general one.
        QCOMPARE(peer->frames(u"Page.captureScreenshot"_qs).size(), 2);
    }

    void noUploadAreaReportsTheScriptsProblem()
    {
        // A null rectangle means no slot to click, so attach asks the page script for its problem
        // and appends the answer to the message.
        rect = QJsonValue::Null;
        QCOMPARE(errorOf(await(session->attach(file, 0, u"lyric"_qs, false)).error),
                 u"找不到该歌曲的lyric上传区域：上传点击被遮挡：div.modal"_qs);
        QCOMPARE(readFile(ChromeUploadSession::captureJsonPath()), general.toUtf8());
        QCOMPARE(peer->frames(u"Input.dispatchMouseEvent"_qs).size(), 2); // the corner click only
    }

    void slotCallsCarryTheKindAsJson()
    {
        // The kind is written as a one-element JSON array and read back with [0], which leaves the
        // escaping to JSON: the double quote and the backslash gain a backslash, and the single
        // quote stays as it is.
        QCOMPARE(ChromeUploadSession::slotCall(u"uploadRect"_qs, 3, u"ly'ric\"\\"_qs),
                 u"window.hvUploader.uploadRect(3, [\"ly'ric\\\"\\\\\"][0])"_qs);
        // Whole numbers keep a decimal place, and 0.1 + 0.2 needs all 17 digits to read back as
        // the same double.
        QCOMPARE(ChromeUploadSession::coordinate(640), u"640.0"_qs);
        QCOMPARE(ChromeUploadSession::coordinate(212.5), u"212.5"_qs);
        QCOMPARE(ChromeUploadSession::coordinate(0.1 + 0.2), u"0.30000000000000004"_qs);
    }
};

// Runs with an event loop but without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestFileAttach)
#include "tst_fileattach.moc"
