#include "ModelFixture.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "base/Clock.h"
#include "base/Errors.h"

#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {
const QString batchKey = QStringLiteral("POST /v1/workflow/inspirations/task-batch");
const QString listKey = QStringLiteral("GET /v1/workflow/inspirations");
} // namespace

class TestTaskThemes : public QObject
{
    Q_OBJECT
    std::unique_ptr<ModelFixture> fx;

private slots:
    void init()
    {
        fx = std::make_unique<ModelFixture>();
        fx->makeModel();
    }
    void cleanup()
    {
        fx.reset();
    }

    // Three pending answers and then the finished one make four posts.
    void batchIsPostedAgainUntilComplete()
    {
        fx->maker.workflow.taskBatchPendingPolls = 3;
        QList<qint64> sentAt;
        // Connected before the fetch starts, so the first post is timed too. Times are read from
        // hv::clock() rather than the system clock, because the pauses need not take real time.
        connect(&fx->maker, &StandinServer::requestReceived, this, [&](const StandinRequest &r) {
            if (r.key() == batchKey)
                sentAt << hv::clock().monotonicMs();
        });
        const auto outcome = await(fx->model->fetchTaskThemes(2, QStringLiteral("情感语录"), QStringLiteral("task-themes-run-1")));
        QVERIFY2(!outcome.error, qPrintable(errorOf(outcome.error)));
        const QList<ReferenceSong> expected{{"task-themes-run-1-1", "自动主题 1", ""}, {"task-themes-run-1-2", "自动主题 2", ""}};
        QCOMPARE(*outcome.value, expected);

        const auto posts = fx->maker.received(batchKey);
        QCOMPARE(posts.size(), 4);
        // The repeated post is itself the poll; there is no separate status request. The body must
        // therefore stay identical, request_id included, or a repeat would no longer name the same
        // batch.
        for (const StandinRequest &post : posts)
            QCOMPARE(post.body, posts.first().body);
        const QJsonObject body = posts.first().json();
        QCOMPARE(body.value(u"count").toInt(), 2);
        QCOMPARE(body.value(u"category").toString(), QStringLiteral("情感语录"));
        QCOMPARE(body.value(u"request_id").toString(), QStringLiteral("task-themes-run-1"));
        // Four posts give three gaps. The bound lies a little below the three seconds that
        // cancelledWhileWaiting() advances to trigger the next post.
        for (int i = 1; i < sentAt.size(); ++i)
            QVERIFY2(sentAt[i] - sentAt[i - 1] >= 2800, qPrintable(QString::number(sentAt[i] - sentAt[i - 1])));
    }

    void finishedBatchAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("error");           // empty: success
        QTest::addColumn<QStringList>("mids");
        // A missing or non-string id is replaced by the title, so the first two items get the mids
        // "晚风" and "星". The third has no title and is dropped, which leaves exactly the two that
        // were asked for.
        QTest::newRow("title without id") << QByteArray(R"({"status":"completed","items":[{"title":"晚风"},{"id":3,"title":"星"},{"id":"x"}]})")
                                          << 2 << "" << QStringList{"晚风", "星"};
        // The number must match exactly: a surplus is an error like a shortage, and the list is
        // not cut to size.
        QTest::newRow("one too many") << QByteArray(R"({"status":"completed","items":[{"id":"a","title":"甲"},{"id":"b","title":"乙"}]})")
                                      << 1 << "本批自动主题数量不完整" << QStringList{};
        QTest::newRow("too few") << QByteArray(R"({"status":"completed","items":[]})") << 1 << "本批自动主题数量不完整"
                                 << QStringList{};
        // Missing items read as an empty list, which is complete when zero themes were asked for.
        QTest::newRow("count zero") << QByteArray(R"({"status":"completed"})") << 0 << "" << QStringList{};
        QTest::newRow("failed with reason") << QByteArray(R"({"status":"failed","error":"积分不足"})") << 1 << "积分不足"
                                            << QStringList{};
        // An empty reason is passed on as it is; only a missing one is replaced by the default
        // text.
        QTest::newRow("failed with empty reason") << QByteArray(R"({"status":"failed","error":""})") << 1 << "" << QStringList{};
        QTest::newRow("failed without reason") << QByteArray(R"({"status":"failed"})") << 1 << "本批主题生成失败" << QStringList{};
    }
    void finishedBatchAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, count);
        QFETCH(QString, error);
        QFETCH(QStringList, mids);
        fx->maker.script(batchKey, StandinReply::raw(answer));
        const auto outcome = await(fx->model->fetchTaskThemes(count, std::nullopt, QStringLiteral("R")));
        // One post only: a finished answer ends the polling even when it reports a failure or the
        // wrong number of themes.
        QCOMPARE(fx->maker.received(batchKey).size(), 1);
        // An absent field and an empty string both read as an empty QString, so this holds for
        // either form of "no category".
        QCOMPARE(fx->maker.received(batchKey).first().json().value(u"category").toString(), QString());
        // The error column alone cannot decide: the row with the empty reason expects a failure
        // whose text is empty. The status is therefore also looked up in the answer itself.
        const bool failed = answer.contains("failed") || !error.isEmpty();
        if (failed) {
            QVERIFY(outcome.error);
            // A wrong number of themes has to raise the same exception type as a failure reported
            // by the server.
            QVERIFY_THROWS_EXCEPTION(PelloAppError, std::rethrow_exception(outcome.error));
            QCOMPARE(errorOf(outcome.error), error);
            return;
        }
        QVERIFY(!outcome.error);
        QStringList got;
        for (const ReferenceSong &s : *outcome.value)
            got << s.mid;
        QCOMPARE(got, mids);
    }

    void cancelledWhileWaiting()
    {
        // Far more pending answers than the test uses, so the batch cannot finish before it is
        // cancelled.
        fx->maker.workflow.taskBatchPendingPolls = 1000;
        fx->clock.setIdleAdvance(false); // cancelled in the pause after the second answer
        const CancelToken token = CancelToken::create();
        auto task = fx->model->fetchTaskThemes(1, std::nullopt, QStringLiteral("R"), token);
        QTRY_COMPARE(fx->maker.received(batchKey).size(), 1);
        // The clock may be advanced only once the model is sleeping. A sleep begun after the
        // advance would wait for time that never comes, as the clock no longer moves by itself.
        QTRY_VERIFY(fx->clock.pendingSleeps() > 0);
        fx->clock.advance(std::chrono::seconds(3));
        QTRY_COMPARE(fx->maker.received(batchKey).size(), 2);
        // Waiting for the second pause makes the cancellation hit a sleep and not a request under
        // way.
        QTRY_VERIFY(fx->clock.pendingSleeps() > 0);
        token.cancel();
        const auto outcome = await(std::move(task));
        QVERIFY_THROWS_EXCEPTION(CancelledError, std::rethrow_exception(outcome.error));
        // Cancelling must leave no request open, and the count after it shows that no third post
        // was sent.
        QTRY_VERIFY(fx->maker.inFlight() == 0);
        QCOMPARE(fx->maker.received(batchKey).size(), 2);
    }

    // Seven themes, one of them used, leave six; at two per page that makes three requests.
    void unusedThemesOverAllPages()
    {
        fx->maker.workflow.themePageSize = 2;
        fx->maker.workflow.addThemes(7);
        // Index 0 is "theme-1", so the result has to begin with "theme-2".
        fx->maker.workflow.themes[0].usedAt = QStringLiteral("2025-03-01T08:00:00Z");
        // An empty direction does not remove a theme; "theme-7" still arrives, with an empty last
        // field.
        fx->maker.workflow.themes[6].direction.clear();
        const auto outcome = await(fx->model->fetchDailyInspirations());
        QVERIFY2(!outcome.error, qPrintable(errorOf(outcome.error)));
        const auto pages = fx->maker.received(listKey);
        QCOMPARE(pages.size(), 3);
        // The raw query is compared, which also fixes the order of the parameters and the empty
        // category being sent.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(QString::fromUtf8(pages[i].rawTarget).section(u'?', 1),
                     QStringLiteral("page=%1&only_unused=true&category=").arg(i + 1));
        QCOMPARE(outcome.value->size(), 6);
        QCOMPARE(outcome.value->first(), (ReferenceSong{"theme-2", "主题 2", "方向 2"}));
        QCOMPARE(outcome.value->last(), (ReferenceSong{"theme-7", "主题 7", ""}));
    }

    void unusedThemesWithoutPageCount()
    {
        // Without a page count the first page is taken as the only one. Items need both id and
        // title here; unlike in a batch, the title does not stand in for a missing id.
        fx->maker.script(listKey, StandinReply::raw(R"({"items":[{"id":"a","title":"甲"},{"id":"b"},{"title":"丙"}]})"));
        const auto outcome = await(fx->model->fetchDailyInspirations(QStringLiteral("城市 夜色")));
        QVERIFY(!outcome.error);
        QCOMPARE(*outcome.value, (QList<ReferenceSong>{{"a", "甲", ""}}));
        const StandinRequest sent = fx->maker.received(listKey).first();
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("category"), QUrl::FullyDecoded), QStringLiteral("城市 夜色"));
        QCOMPARE(fx->maker.received(listKey).size(), 1);
    }

    // Two replies scripted for one key are played in order: page 1 succeeds and announces two
    // pages, then page 2 fails. The outcome is the error with the service's own detail, although
    // one theme had already been read.
    void errorOnALaterPageEndsTheCollection()
    {
        fx->maker.workflow.themePageSize = 1;
        fx->maker.workflow.addThemes(2);
        StandinReply second = StandinReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("服务繁忙")}}, 500);
        fx->maker.script(listKey, StandinReply::raw(R"({"items":[{"id":"a","title":"甲"}],"pages":2})"));
        fx->maker.script(listKey, second);
        const auto outcome = await(fx->model->fetchDailyInspirations());
        QCOMPARE(errorOf(outcome.error), QStringLiteral("服务繁忙"));
    }

    // Both fetches end with the sign-in error through their outcome, before any request is made.
    void signedOutSendsNothing()
    {
        fx->model->setIsAuthenticated(false);
        QCOMPARE(errorOf(await(fx->model->fetchTaskThemes(1, std::nullopt, QStringLiteral("R"))).error),
                 QStringLiteral("请先登录澜禾账号"));
        QCOMPARE(errorOf(await(fx->model->fetchDailyInspirations()).error), QStringLiteral("请先登录澜禾账号"));
        QVERIFY(fx->maker.requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTaskThemes)
#include "tst_taskthemes.moc"
