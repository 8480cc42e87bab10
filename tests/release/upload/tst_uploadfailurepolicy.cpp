// The sorting of batch failures: which texts and errors retry a song, which count as passing, and
// the restart, deferral and split decisions built on them.

#include "base/Errors.h"
#include "release/browser/ChromeSession.h"
#include "release/upload/UploadFailurePolicy.h"

#include <QtTest>

// Checks how a batch failure turns into a decision, using plain values with no browser behind
// them. classify turns an exception and an after-authorization flag into a Failure with text,
// transient and interrupted, and the policy functions read that Failure together with the state of
// the batch. The first table goes through classify and retrySong, the second fills a Failure by
// hand to ask about restart and deferral, and two short tests cover the retry count and how far a
// deferral reaches. The declaration here lets std::exception_ptr be a test data column and must
// stand at global scope before that use.
Q_DECLARE_METATYPE(std::exception_ptr)

using namespace hv;
namespace policy = hv::UploadFailurePolicy;

// Qt Test finds the private slots through the meta-object and pairs a data slot with its test by
// the _data suffix. Renaming one of a pair leaves the test without its rows, and QFETCH then
// fails.
class TestUploadFailurePolicy : public QObject
{
    Q_OBJECT

private slots:
    void classification_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<bool>("after");
        QTest::addColumn<bool>("songRetry");
        QTest::addColumn<bool>("transient");
        QTest::addColumn<bool>("interrupted");

        // Rows built with this helper share one exception type, so their text alone decides the
        // verdict.
        const auto upload = [](const char *text) { return std::make_exception_ptr(HvError(QString::fromUtf8(text))); };
        QTest::newRow("command time-out") << upload("Chrome 操作超时，当前草稿需要核对后继续") << false << true << true << false;
        // A song retry and a transient failure are separate verdicts: this wait earns the song
        // another try but gives the batch no ground for a restart.
        QTest::newRow("slot wait of 120 s") << upload("夜空.mp3 上传后 120 秒内未得到番茄完成状态，请在网页检查") << false << true << false << false;
        QTest::newRow("page not ready") << upload("网页未确认音频、歌词和封面均完成上传：waiting-for-platform-upload") << false << true << false << false;
        QTest::newRow("failed slot") << upload("夜空.txt 在番茄网页上传失败") << false << true << true << false;
        QTest::newRow("no upload area") << upload("找不到该歌曲的lyric上传区域：上传点击被遮挡：arco-modal-mask") << false << true << true << false;
        QTest::newRow("no chooser") << upload("官网没有打开该歌曲的cover文件选择器") << false << true << true << false;
        QTest::newRow("crop time-out") << upload("封面裁剪超时；请在 Chrome 中完成上传") << false << true << true << false;
        // Differs from the row above in the transient column: a crop that timed out may pass by
        // itself, a crop that reported an error is not expected to.
        QTest::newRow("crop error") << upload("封面裁剪异常；图片加载状态：[]") << false << true << false << false;
        QTest::newRow("network") << upload("网络异常") << false << true << true << false;
        // The reverse mix: the song is not retried in place, yet the failure counts as passing, so
        // a batch restart or a deferral can still take it up.
        QTest::newRow("upload page not ready") << upload("上传页未就绪") << false << false << true << false;
        QTest::newRow("marker of the page script") << upload("HV_UPLOAD_TRANSIENT") << false << false << true << false;
        QTest::newRow("request not sent") << upload("发送请求失败") << false << false << true << false;
        QTest::newRow("login expired") << upload("番茄登录已过期，请在当前账号 Chrome 中重新登录") << false << false << false << false;
        QTest::newRow("no answer at all") << std::make_exception_ptr(TransportError(99, QStringLiteral("连接被拒绝"))) << false << false << true << false;
        QTest::newRow("browser gone") << std::make_exception_ptr(ChromeSessionFailure::interrupted()) << false << false << true << true;
        // The same exception as the row above with the flag set. After authorization a lost
        // browser is neither transient nor interrupted, which keeps the batch from being restarted
        // past that point.
        QTest::newRow("browser gone after authorization") << std::make_exception_ptr(ChromeSessionFailure::interrupted()) << true << false << false << false;
        // The exception type alone does not mean an interruption: with a text of its own, the
        // session failure gets the verdict of the first row, which has the same text in an
        // HvError.
        QTest::newRow("a page failure with a text") << std::make_exception_ptr(ChromeSessionFailure::ofMessage(QStringLiteral("Chrome 操作超时，当前草稿需要核对后继续")))
                                                    << false << true << true << false;
        QTest::newRow("cancelled") << std::make_exception_ptr(CancelledError()) << false << false << false << false;
    }

    void classification()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(bool, after);
        QFETCH(bool, songRetry);
        QFETCH(bool, transient);
        QFETCH(bool, interrupted);
        const policy::Failure failure = policy::classify(error, after);
        QCOMPARE(failure.text, errorText(error));
        QCOMPARE(failure.interrupted, interrupted);
        QCOMPARE(failure.transient, transient);
        // Attempt 1 with no pause pending, so the result depends on the failure alone; the attempt
        // limit and the pause have their own test below.
        QCOMPARE(policy::retrySong(failure, 1, false), songRetry);
    }

    void songRetriesTwiceAndNotWhilePausing()
    {
        // Shorter than the time-out text in the table yet still retried, so the match must not
        // depend on the whole sentence.
        const policy::Failure timeout = policy::classify(std::make_exception_ptr(HvError(QStringLiteral("Chrome 操作超时"))), false);
        QVERIFY(policy::retrySong(timeout, 1, false));
        QVERIFY(policy::retrySong(timeout, 2, false));
        // The number is the attempt that just failed: 1 and 2 allow another, 3 does not, which
        // makes three tries in total.
        QVERIFY(!policy::retrySong(timeout, 3, false));
        QVERIFY(!policy::retrySong(timeout, 1, true));
    }

    void restartAndDeferral_data()
    {
        QTest::addColumn<bool>("transient");
        QTest::addColumn<bool>("scheduled");
        QTest::addColumn<bool>("after");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("login");
        QTest::addColumn<int>("restarts");
        QTest::addColumn<bool>("restart");
        QTest::addColumn<bool>("defer");

        QTest::newRow("manual, transient, first") << true << false << false << false << false << false << 0 << true << false;
        QTest::newRow("manual, transient, second") << true << false << false << false << false << false << 1 << true << false;
        // The count is of restarts already granted: 0 and 1 leave room for one more, 2 uses up the
        // allowance even though the failure is still transient.
        QTest::newRow("manual, transient, third") << true << false << false << false << false << false << 2 << false << false;
        QTest::newRow("manual, not transient") << false << false << false << false << false << false << 0 << false << false;
        QTest::newRow("manual, pausing") << true << false << false << true << false << false << 0 << false << false;
        QTest::newRow("manual, after authorization") << true << false << true << false << false << false << 0 << false << false;
        QTest::newRow("manual, login") << false << false << false << false << false << true << 0 << false << false;
        // A scheduled batch with the same transient failure is put off instead of restarted; no
        // row expects both outcomes.
        QTest::newRow("scheduled, transient") << true << true << false << false << false << false << 0 << false << true;
        QTest::newRow("scheduled, login") << false << true << false << false << false << true << 0 << false << true;
        QTest::newRow("scheduled, other failure") << false << true << false << false << false << false << 0 << false << false;
        // Compare the row above: the failure is just as lasting, but once authorization has been
        // reached a scheduled batch is deferred anyway.
        QTest::newRow("scheduled, after authorization") << false << true << true << false << false << false << 0 << false << true;
        QTest::newRow("scheduled, pausing") << true << true << false << true << false << false << 0 << false << false;
        // Cancelling outweighs both grounds for deferral that this row sets, the transient failure
        // and the authorization reached.
        QTest::newRow("scheduled, cancelled") << true << true << true << false << true << false << 0 << false << false;
    }

    void restartAndDeferral()
    {
        QFETCH(bool, transient);
        QFETCH(bool, scheduled);
        QFETCH(bool, after);
        QFETCH(bool, stop);
        QFETCH(bool, cancelled);
        QFETCH(bool, login);
        QFETCH(int, restarts);
        QFETCH(bool, restart);
        QFETCH(bool, defer);
        // Built by hand instead of through classify, so a change in the text matching cannot
        // disturb these rows.
        policy::Failure failure;
        failure.transient = transient;
        // grantRestart is not given the cancelled and login columns; those two bear on the
        // deferral alone.
        QCOMPARE(policy::grantRestart(failure, scheduled, after, stop, restarts), restart);
        QCOMPARE(policy::deferScheduled(failure, scheduled, after, stop, cancelled, login), defer);
    }

    void wholeBatchOrOnlyTheFailingSong()
    {
        policy::Failure passing;
        passing.transient = true;
        // A const object without an initializer relies on Failure giving its members defaults; it
        // stands for a failure that is not transient.
        const policy::Failure lasting;
        QVERIFY(policy::deferWholeBatch(lasting, false, std::nullopt)); // no song: the whole batch
        QVERIFY(policy::deferWholeBatch(passing, true, std::nullopt));
        QVERIFY(policy::deferWholeBatch(passing, true, 1));
        // With a song to blame and a passing failure, no number or 1 defers the whole batch, while
        // 2 leaves the rest of the batch out of the deferral.
        QVERIFY(!policy::deferWholeBatch(passing, true, 2));
        QVERIFY(!policy::deferWholeBatch(lasting, true, 0)); // let through by the login need
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestUploadFailurePolicy)
#include "tst_uploadfailurepolicy.moc"
