// Waits for the page bounded as a whole on the clock: a page whose answers come late, or not at all,
// ends each wait at its bound with the step named; the batch then leaves the song for checking and
// pauses; the user's stop ends the song in flight.

#include "UploadFixture.h"
#include "release/browser/ReleaseSite.h"
#include "release/upload/UploadPageReadiness.h"

#include <QtTest>

using namespace hv;
using namespace hv::test;
using namespace std::chrono_literals;

namespace {

const QString statusCall = QStringLiteral("window.hvUploader.scopeStatus(");

// A page whose answers take their time on the test clock.
class LatePage final : public PageHandlerSession
{
public:
    using PageHandlerSession::PageHandlerSession;
    std::function<std::chrono::milliseconds(const QString &script)> delay;
    // When each script was sent.
    QList<QPair<QString, qint64>> sent;

    QCoro::Task<std::optional<QJsonValue>> evaluate(QString script, std::chrono::milliseconds timeout, CancelToken token) override
    {
        sent.append({script, hv::clock().monotonicMs()});
        if (const std::chrono::milliseconds d = delay ? delay(script) : 0ms; d > 0ms)
            co_await hv::clock().sleep(d);
        co_return co_await PageHandlerSession::evaluate(std::move(script), timeout, std::move(token));
    }
    std::optional<qint64> firstSent(const QString &fragment) const
    {
        for (const auto &[script, at] : sent)
            if (script.contains(fragment))
                return at;
        return std::nullopt;
    }
};

// An upload page that takes any song into row 1 and shows every slot as status.
std::optional<QJsonValue> uploadPage(const QString &script, const QString &status)
{
    if (script == u"location.href")
        return QJsonValue(UploadFixture::uploadPage);
    if (script.contains(QStringLiteral("点击添加歌曲")))
        return QJsonValue(true);
    if (script.contains(QStringLiteral("hvUploader.prepare(")))
        return QJsonValue(1);
    if (script.startsWith(statusCall))
        return QJsonValue(status);
    return QJsonValue(QJsonValue::Null);
}

// Awaits a task and notes the clock time at which it ended: idle time may run on after it.
template<typename T>
QCoro::Task<T> timed(QCoro::Task<T> task, qint64 &endedAt)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            endedAt = hv::clock().monotonicMs();
        } else {
            T value = co_await task;
            endedAt = hv::clock().monotonicMs();
            co_return value;
        }
    } catch (...) {
        endedAt = hv::clock().monotonicMs();
        throw;
    }
}

// The slots read empty until the first file is attached, then status.
std::shared_ptr<LatePage> latePage(UploadFixture &f, const QString &status)
{
    auto page = std::make_shared<LatePage>(UploadFixture::account, [status, &f](const QString &script) {
        return uploadPage(script, f.session->attached.isEmpty() ? QStringLiteral("empty") : status);
    });
    f.session = page;
    // The real song upload, over this page.
    f.factories.songMaterials = nullptr;
    f.restart();
    return page;
}

// Two songs in a batch started now; the clock time at which the manager stopped working, once it has.
std::shared_ptr<std::optional<qint64>> startTwoSongs(UploadFixture &f)
{
    f.seed({f.job(QStringLiteral("job-a"), QStringLiteral("rec-1"), QStringLiteral("夜空")),
            f.job(QStringLiteral("job-b"), QStringLiteral("rec-2"), QStringLiteral("晚风"))});
    auto endedAt = std::make_shared<std::optional<qint64>>();
    QObject::connect(f.manager.get(), &FanqieUploadManager::isWorkingChanged, f.manager.get(), [&f, endedAt] {
        if (!f.manager->isWorking())
            *endedAt = hv::clock().monotonicMs();
    });
    f.manager->startBatchUpload(std::nullopt, std::nullopt);
    return endedAt;
}

} // namespace

class TestPageWaits : public QObject
{
    Q_OBJECT

private slots:
    // Each slot wait ends at its whole bound however long each answer takes; the figure in its text
    // is that bound.
    void aSlotWaitEndsAtItsBound_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("stable");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("answerSeconds");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("boundSeconds"); // from the attachment on
        QTest::newRow("stable audio, answers in 20 s") << "audio" << true << "empty" << 20
                                                       << "夜空.mp3 上传后 120 秒内未得到番茄完成状态，请在网页检查" << 120;
        QTest::newRow("stable lyric, answers in 70 s") << "lyric" << true << "uploading" << 70
                                                       << "夜空.mp3 上传后 120 秒内未得到番茄完成状态，请在网页检查" << 120;
        QTest::newRow("stable cover, answers in 60 s") << "cover" << true << "uploading" << 60
                                                       << "封面裁剪超时；请在 Chrome 中完成上传" << 120;
        QTest::newRow("fast cover, answers in 80 s") << "cover" << false << "uploading" << 80
                                                     << "封面裁剪超时；请核对当前页面" << 90;
        QTest::newRow("fast audio still empty, answers in 15 s") << "audio" << false << "empty" << 15
                                                                 << "夜空.mp3 交给网页后 20 秒内上传槽仍为空，请在网页检查" << 20;
    }

    void aSlotWaitEndsAtItsBound()
    {
        QFETCH(QString, kind);
        QFETCH(bool, stable);
        QFETCH(QString, status);
        QFETCH(int, answerSeconds);
        QFETCH(QString, error);
        QFETCH(int, boundSeconds);
        UploadFixture f;
        const std::shared_ptr<LatePage> page = latePage(f, status);
        std::optional<qint64> attachedAt;
        page->onAttach = [&](const QString &, const QString &) { attachedAt = hv::clock().monotonicMs(); };
        const QString file = f.songFolder + (kind == u"cover" ? QStringLiteral("/封面.jpg") : QStringLiteral("/夜空.mp3"));
        const std::optional<QString> name = kind == u"cover" ? std::nullopt : std::optional<QString>(QStringLiteral("夜空.mp3"));
        // The question before the attachment is answered at once; every one after it late.
        page->delay = [&](const QString &script) -> std::chrono::milliseconds {
            return script.startsWith(statusCall) && attachedAt ? std::chrono::seconds(answerSeconds) : 0s;
        };
        qint64 endedAt = 0;
        const auto outcome = await(timed(f.manager->attachFile(file, kind, 1, name, stable), endedAt), 60000);
        QVERIFY(outcome.done);
        QCOMPARE(errorOf(outcome.error), error);
        QVERIFY(attachedAt);
        QCOMPARE(endedAt - *attachedAt, qint64(boundSeconds) * 1000);
    }

    // A page that never answers the step's first question: the hand-over of the file ends at its own
    // bound, and nothing is attached.
    void aPageThatNeverAnswersEndsTheHandOver()
    {
        UploadFixture f;
        const std::shared_ptr<LatePage> page = latePage(f, QStringLiteral("empty"));
        page->delay = [](const QString &) { return std::chrono::milliseconds(10min); };
        const qint64 start = hv::clock().monotonicMs();
        qint64 endedAt = 0;
        const auto outcome = await(timed(f.manager->attachFile(f.songFolder + QStringLiteral("/夜空.mp3"), QStringLiteral("audio"), 1,
                                                               QStringLiteral("夜空.mp3"), true), endedAt), 60000);
        QVERIFY(outcome.done);
        QCOMPARE(errorOf(outcome.error), QStringLiteral("夜空.mp3 未能在 90 秒内交给番茄网页的上传槽，请在网页检查"));
        QCOMPARE(endedAt - start, 90'000);
        QVERIFY(page->attached.isEmpty());
    }

    // The upload-page check: 45 s in all, however slow each probe.
    void theUploadPageCheckEndsAtItsBound()
    {
        UploadFixture f;
        // The upload page's address, but the form never shows.
        auto page = std::make_shared<LatePage>(UploadFixture::account, [](const QString &script) {
            return script == u"location.href" ? QJsonValue(UploadFixture::uploadPage) : QJsonValue(false);
        });
        page->delay = [](const QString &) { return std::chrono::milliseconds(20s); };
        f.session = page;
        f.restart();
        const qint64 start = hv::clock().monotonicMs();
        qint64 endedAt = 0;
        const auto outcome = await(timed(uploadpage::waitUntilReady(f.manager->pageBridge(), ReleaseSite::fromSettings(), {}), endedAt),
                                   60000);
        QVERIFY(outcome.done);
        QCOMPARE(errorOf(outcome.error), QStringLiteral("Chrome 番茄上传页未就绪，请检查网络或官网状态"));
        QCOMPARE(endedAt - start, 45'000);
    }

    // The batch over a page that never answers at the audio step: that song is left for checking
    // with the step named, within the step's bound, not tried again, and the batch pauses.
    void aBatchWhosePageNeverAnswersPauses()
    {
        UploadFixture f;
        const std::shared_ptr<LatePage> page = latePage(f, QStringLiteral("empty"));
        page->delay = [](const QString &script) { return script.startsWith(statusCall) ? std::chrono::milliseconds(10min) : 0ms; };
        const auto endedAt = startTwoSongs(f);
        QTRY_VERIFY_WITH_TIMEOUT(endedAt->has_value(), 30000);

        const FanqieUploadJob a = *f.onDisk(QStringLiteral("job-a"));
        QCOMPARE(a.state, QStringLiteral("待核对"));
        QVERIFY2(a.detail.startsWith(QStringLiteral("正在上传歌曲音频失败；本批已暂停，请核对网页草稿后继续：")), qPrintable(a.detail));
        QVERIFY2(a.detail.endsWith(QStringLiteral(" 未能在 90 秒内交给番茄网页的上传槽，请在网页检查")), qPrintable(a.detail));
        QCOMPARE(a.automaticUploadPaused, true);
        QCOMPARE(f.onDisk(QStringLiteral("job-b"))->state, QStringLiteral("预检通过"));
        QVERIFY(f.manager->message().startsWith(QStringLiteral("批量上传停在当前歌曲：")));
        // One status question, cut at the step's bound: no retry, no restart.
        QCOMPARE(page->count(statusCall), 1);
        QCOMPARE(**endedAt - *page->firstSent(statusCall), 90'000);
        QVERIFY(page->attached.isEmpty());
        QCOMPARE(page->openedPages.size(), 1);
    }

    // The user's stop ends the song in flight at once: its draft is left for checking and no other
    // song is started.
    void theUsersStopEndsTheSongInFlight()
    {
        UploadFixture f;
        const std::shared_ptr<LatePage> page = latePage(f, QStringLiteral("uploading"));
        page->delay = [&](const QString &script) -> std::chrono::milliseconds {
            if (!script.startsWith(statusCall))
                return 0s;
            QTimer::singleShot(0, f.manager.get(), [&] { f.manager->stopCurrentSong(); });
            return 10min;
        };
        const auto endedAt = startTwoSongs(f);
        QTRY_VERIFY_WITH_TIMEOUT(endedAt->has_value(), 30000);
        QCOMPARE(**endedAt, *page->firstSent(statusCall));
        const FanqieUploadJob a = *f.onDisk(QStringLiteral("job-a"));
        QCOMPARE(a.state, QStringLiteral("待核对"));
        QCOMPARE(a.detail, QStringLiteral("正在上传歌曲音频失败；本批已暂停，请核对网页草稿后继续：用户已停止当前歌曲"));
        QCOMPARE(f.onDisk(QStringLiteral("job-b"))->state, QStringLiteral("预检通过"));
        QCOMPARE(f.manager->message(), QStringLiteral("批量上传停在当前歌曲：用户已停止当前歌曲"));
        f.clock.advance(20s);
        QCOMPARE(page->openedPages.size(), 1);
        QVERIFY(!f.manager->isWorking());
    }
};

QTEST_GUILESS_MAIN(TestPageWaits)
#include "tst_pagewaits.moc"
