// One file into one slot over a scripted page and a fast clock: what the slot's status decides, the
// stable and fast waits with their crop handling, and each wait's time-out after its full count.

#include "UploadFixture.h"
#include "base/JsonWriter.h"

#include <QJsonArray>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {

// Left open after the bracket so that it matches the call whatever row, kind and name follow;
// cropConfirm below is a whole script and is compared for equality.
const QString statusCall = QStringLiteral("window.hvUploader.scopeStatus(");
const QString cropConfirm = QStringLiteral("window.hvUploader.confirmCoverCrop()");
const QString cropProbe = QStringLiteral("/裁剪异常/.test(");
// Looked for anywhere in a script, since the query sits inside a longer one.
const QString imageReport = QStringLiteral("document.querySelectorAll('.arco-modal img, .arco-modal canvas')");

// Answers in order, the last one repeating.
template<typename T>
T next(QList<T> &queue)
{
    // Takes the queue by reference and uses it up, so a row lists the changes and lets its last
    // answer stand for the rest of the wait. The queue must hold at least one entry, because
    // first() has nothing to return from an empty list.
    return queue.size() > 1 ? queue.takeFirst() : queue.first();
}

} // namespace

// Each test builds its own UploadFixture, so scripted pages, recorded scripts and attachments do
// not carry over between rows.
class TestSlotAttachment : public QObject
{
    Q_OBJECT

private slots:
    void statusDecidesAndTheModeWaits_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("stable");
        QTest::addColumn<QJsonArray>("statuses");
        QTest::addColumn<QList<bool>>("cropNotices"); // crop-error probe answers
        QTest::addColumn<bool>("attached");
        QTest::addColumn<QString>("error");
        // Counts the read that decides whether to attach as well as those of the wait, hence the
        // "1 +" in the longer rows.
        QTest::addColumn<int>("statusReads");
        QTest::addColumn<int>("confirmations");

        // One false that repeats: the crop-error probe finds no notice for the whole row.
        const QList<bool> none{false};
        const QJsonValue null(QJsonValue::Null);
        QTest::newRow("done: nothing attached, nothing awaited") << "audio" << true << QJsonArray{"done"} << none << false << "" << 1 << 0;
        QTest::newRow("done in the fast cover wait too") << "cover" << false << QJsonArray{"done"} << none << false << "" << 1 << 0;
        QTest::newRow("busy: awaited, not attached again") << "lyric" << true << QJsonArray{"uploading", "done"} << none << false << "" << 2 << 0;
        // The first read only decides against attaching; the second, already in the wait, confirms
        // the crop; the third ends it. That makes three reads but one confirmation.
        QTest::newRow("crop open: awaited, not attached") << "cover" << true << QJsonArray{"crop", "crop", "done"} << none << false << "" << 3 << 1;
        QTest::newRow("failed: attached again, still failed") << "audio" << true << QJsonArray{"failed"} << none << true
                                                             << "夜空.mp3 在番茄网页上传失败" << 2 << 0;
        // null at the first read leads to the attachment, 7 in the wait counts as not finished
        // yet, and "done" ends it at the third read.
        QTest::newRow("not a string: attached, then missing until done") << "audio" << true << QJsonArray{null, 7, "done"} << none << true << "" << 3 << 0;
        // The fast mode waits for the file to be taken, not for its upload to end.
        QTest::newRow("fast audio: taken once uploading") << "audio" << false << QJsonArray{"empty", "empty", "uploading"} << none << true << "" << 3 << 0;
        QTest::newRow("fast lyric: taken when done") << "lyric" << false << QJsonArray{"empty", "done"} << none << true << "" << 2 << 0;
        QTest::newRow("fast audio: failed in its slot") << "audio" << false << QJsonArray{"empty", "failed"} << none << true
                                                        << "夜空.mp3 在番茄网页上传失败" << 2 << 0;
        // 20 s of reads 0.2 s apart.
        QTest::newRow("fast audio: a slot still empty fails the step") << "audio" << false << QJsonArray{"empty"} << none << true
                                                                       << "夜空.mp3 交给网页后 20 秒内上传槽仍为空，请在网页检查" << 1 + 100 << 0;
        // Read 1 attaches, reads 2 and 3 see an upload with no crop before it and go on, reads 4
        // and 5 each confirm the crop, and read 6 sees uploading again, which now counts as taken.
        QTest::newRow("fast cover: uploading before a crop keeps waiting") << "cover" << false
            << QJsonArray{"empty", "uploading", "uploading", "crop", "crop", "uploading"} << none << true << "" << 6 << 2;
        // A cover that needs no crop still ends the fast wait, but at "done" and not at
        // "uploading".
        QTest::newRow("fast cover: straight to done") << "cover" << false << QJsonArray{"empty", "uploading", "done"} << none << true << "" << 3 << 0;
        QTest::newRow("fast cover failed") << "cover" << false << QJsonArray{"empty", "failed"} << none << true << "封面在番茄网页上传失败" << 2 << 0;
        // Unlike the fast mode, uploading after the crop is not enough here: the fourth read goes
        // on and the fifth, "done", ends the wait.
        QTest::newRow("stable cover: crop confirmed until done") << "cover" << true << QJsonArray{"empty", "crop", "crop", "uploading", "done"}
                                                                 << none << true << "" << 5 << 2;
        // First seen at the first crop attempt; attempts come every 0.2 s; the 10 s must be exceeded.
        QTest::newRow("crop-error notice past 10 s") << "cover" << true << QJsonArray{"empty", "crop"} << QList<bool>{true} << true
                                                    << "封面裁剪异常；图片加载状态：[{\"tag\":\"IMG\"}]" << 1 + 52 << 51;
        // Gone at the 31st attempt: seen again from the 32nd (6.2 s), so failing at 16.4 s.
        QList<bool> gap(30, true);
        // Attempts 1 to 30 see the notice, attempt 31 does not, and the last true repeats from
        // attempt 32 on.
        gap << false << true;
        // Attempt 82 comes at 16.2 s, exactly 10 s after the notice came back, and is still
        // allowed; attempt 83 at 16.4 s fails before it confirms, so there is one confirmation
        // fewer than crop reads.
        QTest::newRow("a notice that goes away starts the 10 s again") << "cover" << true << QJsonArray{"empty", "crop"} << gap << true
                                                                      << "封面裁剪异常；图片加载状态：[{\"tag\":\"IMG\"}]" << 1 + 83 << 82;
        // The extra read is the one that found the slot empty before the attachment; the 60 belong
        // to the wait.
        QTest::newRow("stable audio time-out after 60 reads") << "audio" << true << QJsonArray{"empty"} << none << true
                                                             << "夜空.mp3 上传后 120 秒内未得到番茄完成状态，请在网页检查" << 1 + 60 << 0;
        QTest::newRow("stable cover time-out after 600 reads") << "cover" << true << QJsonArray{"empty", "uploading"} << none << true
                                                              << "封面裁剪超时；请在 Chrome 中完成上传" << 1 + 600 << 0;
        // Same count as the stable cover but a different text, so the row also shows which of the
        // two waits gave up.
        QTest::newRow("fast cover time-out after 600 reads") << "cover" << false << QJsonArray{"empty", "uploading"} << none << true
                                                            << "封面裁剪超时；请核对当前页面" << 1 + 600 << 0;
    }

    void statusDecidesAndTheModeWaits()
    {
        QFETCH(QString, kind);
        QFETCH(bool, stable);
        QFETCH(QJsonArray, statuses);
        QFETCH(QList<bool>, cropNotices);
        QFETCH(bool, attached);
        QFETCH(QString, error);
        QFETCH(int, statusReads);
        QFETCH(int, confirmations);

        UploadFixture f;
        QList<QJsonValue> queue(statuses.begin(), statuses.end());
        // Answers by script, not by order of calls, so the probes between two status reads do not
        // use up a status. It holds the local queues by reference, which is fine because await
        // returns before they go out of scope.
        f.page = [&](const QString &script) -> std::optional<QJsonValue> {
            if (script.startsWith(statusCall))
                return next(queue);
            if (script.startsWith(cropProbe))
                return QJsonValue(next(cropNotices));
            // The answer is itself JSON text; the crop-error message is expected to carry it
            // unchanged after its colon.
            if (script.contains(imageReport))
                return QJsonValue(QStringLiteral("[{\"tag\":\"IMG\"}]"));
            if (script == cropConfirm)
                return QJsonValue(true);
            return std::nullopt;
        };
        // Every kind but the cover uses the audio file and its name, the lyric rows included: what
        // is tested depends on the kind passed, not on the file's suffix.
        const QString file = f.songFolder + (kind == u"cover" ? QStringLiteral("/封面.jpg") : QStringLiteral("/夜空.mp3"));
        const std::optional<QString> name = kind == u"cover" ? std::nullopt : std::optional<QString>(QStringLiteral("夜空.mp3"));
        // 60000 limits the await itself; the 20 s and 120 s waits run on the fixture's fast clock.
        const auto outcome = await(f.manager->attachFile(file, kind, 1, name, stable), 60000);
        QVERIFY(outcome.done);
        QCOMPARE(errorOf(outcome.error), error);
        // The session notes kind, row, path and mode in one line, for example "audio 1 <path>
        // stable", so this checks the mode handed on as well as whether anything was attached.
        QCOMPARE(f.session->attached, attached ? QStringList{kind + QStringLiteral(" 1 ") + file + (stable ? QStringLiteral(" stable") : QStringLiteral(" fast"))} : QStringList{});
        QCOMPARE(f.session->count(statusCall), statusReads);
        QCOMPARE(f.session->count(cropConfirm), confirmations);
        // A slot that fails or times out must not be taken for a lost browser, so the connection
        // still stands in every row.
        QVERIFY(f.manager->chromeConnected());
    }

    void statusCallCarriesTheTextsAsJson()
    {
        UploadFixture f;
        // "done" at the first read means no attachment and no wait, so the status call is the one
        // script sent and the whole list can be compared.
        f.page = [](const QString &) { return QJsonValue(QStringLiteral("done")); };
        // Quotes, a backslash and a line break would each end or change a JavaScript string if
        // they were pasted in unescaped; the kind below gets an apostrophe for the same reason.
        const QString name = QStringLiteral("it's \"夜\\空\"\n.txt");
        QVERIFY(!await(f.manager->attachFile(f.songFolder + QStringLiteral("/x.txt"), QStringLiteral("ly'ric"), 3, name, true)).error);
        QCOMPARE(f.session->scripts, QStringList{QStringLiteral("window.hvUploader.scopeStatus(3, ") + json::jsString(QStringLiteral("ly'ric"))
                                                 + QStringLiteral(", ") + json::jsString(name) + u')'});
        // Without an override the file's own name is asked for.
        f.session->scripts.clear();
        QVERIFY(!await(f.manager->attachFile(f.songFolder + QStringLiteral("/封面.jpg"), QStringLiteral("cover"), 0, std::nullopt, false)).error);
        QVERIFY(f.session->scripts.first().endsWith(QStringLiteral(", \"封面.jpg\")")));
    }

    void failuresOfThePageAndTheAttachmentPassThrough()
    {
        UploadFixture f;
        f.page = [](const QString &) { return QJsonValue(QStringLiteral("empty")); };
        f.session->onAttach = [](const QString &, const QString &) { throw ChromeSessionFailure::ofMessage(QStringLiteral("官网没有打开该歌曲的audio文件选择器")); };
        auto outcome = await(f.manager->attachFile(f.songFolder + QStringLiteral("/夜空.mp3"), QStringLiteral("audio"), 0, std::nullopt, true));
        QCOMPARE(errorOf(outcome.error), QStringLiteral("官网没有打开该歌曲的audio文件选择器"));
        // One read means that the failed attachment ended the step at once, with no wait on the
        // slot afterwards.
        QCOMPARE(f.session->count(statusCall), 1);

        // In the fast wait a crop confirmation that fails ends the wait; in the stable one it does not.
        f.session->onAttach = nullptr;
        // Shared with the page below. The first "crop" already rules out an attachment, so both
        // modes go straight into their wait.
        int reads = 0;
        f.page = [&](const QString &script) -> std::optional<QJsonValue> {
            if (script == cropConfirm)
                throw ChromeSessionFailure::interrupted();
            // Reads 1 to 3 give "crop" and read 4 gives "done". The fast mode fails at the
            // confirmation after read 2; the stable one passes over the failures after reads 2 and
            // 3 and finishes at read 4.
            if (script.startsWith(statusCall))
                return QJsonValue(++reads < 4 ? QStringLiteral("crop") : QStringLiteral("done"));
            return std::nullopt;
        };
        outcome = await(f.manager->attachFile(f.songFolder + QStringLiteral("/封面.jpg"), QStringLiteral("cover"), 0, std::nullopt, false));
        QCOMPARE(errorOf(outcome.error), ChromeSessionFailure::interruptedText());
        // Starts the sequence again; otherwise the stable wait would see "done" at its first read
        // and prove nothing.
        reads = 0;
        outcome = await(f.manager->attachFile(f.songFolder + QStringLiteral("/封面.jpg"), QStringLiteral("cover"), 0, std::nullopt, true));
        QVERIFY2(!outcome.error, qPrintable(errorOf(outcome.error)));
    }

    // There is no fast audio row because the page below keeps answering "uploading", which ends
    // that wait as a success.
    void cancellationEndsAWaitInItsPause_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("stable");
        QTest::newRow("stable audio") << "audio" << true;
        QTest::newRow("stable cover") << "cover" << true;
        QTest::newRow("fast cover") << "cover" << false;
    }

    void cancellationEndsAWaitInItsPause()
    {
        QFETCH(QString, kind);
        QFETCH(bool, stable);
        UploadFixture f;
        const CancelToken token = CancelToken::create();
        int reads = 0;
        f.page = [&](const QString &script) -> std::optional<QJsonValue> {
            // Cancels from inside the third read, which still gets its answer, so the wait has to
            // notice the token in the pause that follows.
            if (script.startsWith(statusCall) && ++reads == 3)
                token.cancel();
            return QJsonValue(QStringLiteral("uploading"));
        };
        const auto outcome = await(f.manager->attachFile(f.songFolder + QStringLiteral("/夜空.mp3"), kind, 0, std::nullopt, stable, token));
        QVERIFY(outcome.done);
        QCOMPARE(errorOf(outcome.error), CancelledError().message());
        // A fourth read would mean that the pause ran out before the cancellation was seen.
        QCOMPARE(reads, 3);
    }
};

QTEST_GUILESS_MAIN(TestSlotAttachment)
#include "tst_slotattachment.moc"
