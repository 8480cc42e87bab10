/*
 * Checks how AppModel requests a lyric draft and how it holds on to the request id until that
 * draft succeeds. Each test signs in, scripts the maker server's answers and awaits the task, then
 * compares the posts received with the pending map in the settings. An id is stored per account
 * and draft, survives errors, cancellation and a restart, and is removed on success, so a repeated
 * draft goes out under the same id. Waiting is measured on the fixture's clock, which lets minutes
 * of rate limiting run within a short test.
 */
#include "ModelFixture.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "base/Clock.h"
#include "base/Errors.h"

#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {
const QString lyricsKey = QStringLiteral("POST /v1/workflow/lyrics");
const QString email = QStringLiteral("demo@halvora.test");
} // namespace

class TestLyricDrafts : public QObject
{
    Q_OBJECT
    std::unique_ptr<ModelFixture> fx;

    // Everything but the topic and the id is fixed, so two calls with the same topic describe the
    // same draft and should find the same pending id.
    QCoro::Task<QJsonObject> draft(const QString &topic, OptionalString requestID = std::nullopt)
    {
        return fx->model->requestCreativeDraft(topic, std::nullopt, QString(), QStringLiteral("original"), std::nullopt,
                                           QStringLiteral("夜色"), requestID, std::nullopt);
    }
    // Issues a new token on every call, even for the same address. A pending id found again after
    // a second sign-in therefore cannot depend on the token.
    void signIn(const QString &address)
    {
        fx->model->setLoginEmail(address);
        fx->model->setApiKey(fx->maker.issueToken());
        fx->model->setIsAuthenticated(true);
    }
    // Reads through a new Settings object, so it sees what was written out and not the model's own
    // map. A missing entry counts as empty.
    StringMap storedPending() const
    {
        return Settings().stringMap(QStringLiteral("pendingLyricDraftRequests")).value_or(StringMap{});
    }
    // Needs a non-null pointer, as rethrowing a null one is undefined. An exception of another
    // type gives -1, which matches no expected status and so fails the comparison.
    static int statusOf(const std::exception_ptr &error)
    {
        try {
            std::rethrow_exception(error);
        } catch (const APIRequestError &e) {
            return e.status();
        } catch (...) {
            return -1;
        }
    }

private slots:
    void init()
    {
        fx = std::make_unique<ModelFixture>();
        fx->makeModel();
        signIn(email);
    }
    void cleanup()
    {
        fx.reset();
    }

    void rateLimitIsRiddenOutWithOneRequestID()
    {
        StandinReply limited = StandinReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("请求过于频繁")}}, 429);
        // Three refusals and then the server's normal answer make four posts in all.
        limited.times = 3;
        fx->maker.script(lyricsKey, limited);
        QList<qint64> sentAt;
        connect(&fx->maker, &StandinServer::requestReceived, this, [&](const StandinRequest &r) {
            if (r.key() == lyricsKey)
                sentAt << hv::clock().monotonicMs();
        });

        const auto outcome = await(draft(QStringLiteral("城市的夜")));
        QVERIFY2(!outcome.error, qPrintable(errorOf(outcome.error)));
        QCOMPARE(outcome.value->value(u"title").toString(), QStringLiteral("夜色"));

        const auto posts = fx->maker.received(lyricsKey);
        QCOMPARE(posts.size(), 4);
        for (const StandinRequest &post : posts) {
            // Equal bodies include the request id, so reading it from the first post is enough for
            // all four.
            QCOMPARE(post.body, posts.first().body);
            QCOMPARE(post.header("authorization"), posts.first().header("authorization"));
        }
        const QString id = posts.first().json().value(u"request_id").toString();
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$")).match(id).hasMatch());
        QCOMPARE(sentAt.size(), 4);
        for (int i = 1; i < 4; ++i) {
            const qint64 gap = sentAt[i] - sentAt[i - 1];
            // The pause is 5 s of clock time; the range leaves room for scheduling but still
            // catches an immediate retry or a doubled pause.
            QVERIFY2(gap >= 4700 && gap < 9000, qPrintable(QString::number(gap)));
        }
        // the answer's balance and charge reach the display; the finished draft leaves the pending map
        QCOMPARE(fx->model->balanceText(), QStringLiteral("可用积分：%1").arg(fx->maker.balance));
        QCOMPARE(fx->model->lyricPrice(), fx->maker.pricePerLyric);
        QVERIFY(fx->model->pendingLyricIDs().isEmpty());
        QVERIFY(storedPending().isEmpty());
    }

    void rateLimitBeyondTheDeadlineFails()
    {
        StandinReply limited = StandinReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("请求过于频繁")}}, 429);
        // Far more refusals than can be used up, so only the deadline ends the loop.
        limited.times = 100000;
        fx->maker.script(lyricsKey, limited);
        const qint64 start = hv::clock().monotonicMs();
        // The limit given here is 60 s, while the draft is expected to take 600 s on the fixture's
        // clock.
        const auto outcome = await(draft(QStringLiteral("长夜")), 60000);
        QVERIFY(outcome.done);
        QCOMPARE(statusOf(outcome.error), 429);
        QCOMPARE(errorOf(outcome.error), QStringLiteral("请求过于频繁"));
        QVERIFY(hv::clock().monotonicMs() - start >= 600 * 1000);
        QVERIFY(hv::clock().monotonicMs() - start < 610 * 1000);
        const qsizetype posts = fx->maker.received(lyricsKey).size();
        // one every 5 s of clock time until the deadline
        QCOMPARE(posts, 121);
        QCOMPARE(storedPending().size(), 1); // still pending for the next attempt
    }

    void failedDraftKeepsItsIDUntilSuccess()
    {
        fx->maker.script(lyricsKey, StandinReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("服务繁忙")}}, 500));
        const QString before = fx->model->balanceText();
        const auto failed = await(draft(QStringLiteral("海边")));
        QCOMPARE(statusOf(failed.error), 500);
        QCOMPARE(fx->model->balanceText(), before);
        const StringMap pending = storedPending();
        QCOMPARE(pending.size(), 1);
        // The key is the account's address, a colon and 64 more characters, so the same draft
        // under another address gets an entry of its own.
        QVERIFY(pending.firstKey().startsWith(email + u':'));
        QCOMPARE(pending.firstKey().size(), email.size() + 1 + 64);

        // A restart in between: the id comes back from the settings.
        fx->model.reset();
        fx->makeModel();
        signIn(email);
        const auto retried = await(draft(QStringLiteral("海边")));
        QVERIFY(!retried.error);
        const auto posts = fx->maker.received(lyricsKey);
        QCOMPARE(posts.size(), 2);
        QCOMPARE(posts[1].json().value(u"request_id").toString(), pending.first());
        // The whole body must match after the restart, not just the id: a repeat under an old id
        // has to ask for the same thing.
        QCOMPARE(posts[0].body, posts[1].body);
        QVERIFY(storedPending().isEmpty());
    }

    void cancelledDraftKeepsItsID()
    {
        fx->maker.script(lyricsKey, StandinReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("稍后")}}, 429));
        fx->clock.setIdleAdvance(false); // cancelled during the pause after the first answer
        const CancelToken token = CancelToken::create();
        auto task = fx->model->requestCreativeDraft(QStringLiteral("雨"), std::nullopt, QString(), std::nullopt, std::nullopt,
                                                QString(), std::nullopt, std::nullopt, token);
        // Cancels only after the first post has arrived, when the id is already stored. With the
        // clock held still the pause cannot run out, so a second post would mean the cancellation
        // was ignored.
        QTRY_COMPARE(fx->maker.received(lyricsKey).size(), 1);
        token.cancel();
        const auto outcome = await(std::move(task));
        QVERIFY_THROWS_EXCEPTION(CancelledError, std::rethrow_exception(outcome.error));
        QCOMPARE(fx->maker.received(lyricsKey).size(), 1);
        QCOMPARE(storedPending().size(), 1);
    }

    // Uses the same topic twice. The second draft succeeds under the caller's id, and that success
    // must not clear the id kept for the first, which is still unfinished.
    void callerIDLeavesThePendingMapAlone()
    {
        fx->maker.script(lyricsKey, StandinReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("服务繁忙")}}, 500));
        await(draft(QStringLiteral("山")));
        const StringMap pending = storedPending();
        QCOMPARE(pending.size(), 1);

        const auto outcome = await(draft(QStringLiteral("山"), QStringLiteral("SONG-1-lyrics")));
        QVERIFY(!outcome.error);
        QCOMPARE(fx->maker.received(lyricsKey).last().json().value(u"request_id").toString(), QStringLiteral("SONG-1-lyrics"));
        QCOMPARE(storedPending(), pending);
        QCOMPARE(fx->model->pendingLyricIDs(), pending);
    }

    void anotherAccountGetsAnotherID()
    {
        fx->maker.script(lyricsKey, StandinReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("服务繁忙")}}, 500));
        await(draft(QStringLiteral("风")));
        signIn(QStringLiteral("other@halvora.test"));
        await(draft(QStringLiteral("风")));
        const auto posts = fx->maker.received(lyricsKey);
        QCOMPARE(posts.size(), 2);
        QVERIFY(posts[0].json().value(u"request_id") != posts[1].json().value(u"request_id"));
        // The scripted error was used up by the first account, so the second one's draft succeeded
        // and removed its own entry.
        QCOMPARE(storedPending().size(), 1); // only the first account's draft is still pending
    }

    // Only the exact word "original" sends the draft title and leaves out the reference. The
    // capitalised "Original" counts as imitation and is passed on unchanged. An imitation without
    // a reference still sends the lyrics but no title.
    void bodyFollowsTheMode_data()
    {
        QTest::addColumn<QString>("mode"); // "" = none
        QTest::addColumn<bool>("withReference");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("lyrics");
        QTest::addColumn<QString>("sentMode");
        QTest::newRow("original with a reference") << "original" << true << "想要的歌名" << "" << "" << "original";
        QTest::newRow("parody without a reference") << "parody" << false << "" << "" << "参考歌词" << "parody";
        QTest::newRow("copywrite with a reference") << "copywrite" << true << "原曲" << "原唱" << "参考歌词" << "copywrite";
        QTest::newRow("unknown mode imitates") << "Original" << true << "原曲" << "原唱" << "参考歌词" << "Original";
        QTest::newRow("no mode takes the page's") << "" << true << "原曲" << "原唱" << "参考歌词" << "copywrite";
    }
    void bodyFollowsTheMode()
    {
        QFETCH(QString, mode);
        QFETCH(bool, withReference);
        QFETCH(QString, title);
        QFETCH(QString, artist);
        QFETCH(QString, lyrics);
        QFETCH(QString, sentMode);
        fx->model->setCreativeMode(QStringLiteral("copywrite"));
        fx->model->setStyle(QStringLiteral("民谣"));
        fx->model->setLyricTemplateID(QStringLiteral("mass-market"));
        OptionalReferenceSong reference;
        if (withReference)
            reference = ReferenceSong{QStringLiteral("m1"), QStringLiteral("原曲"), QStringLiteral("原唱")};
        // An empty mode column becomes an absent value, not an empty string, so the model falls
        // back to the copywrite mode set above.
        const auto outcome = await(fx->model->requestCreativeDraft(
            QStringLiteral("题材"), reference, QStringLiteral("参考歌词"), mode.isEmpty() ? OptionalString() : mode,
            std::nullopt, QStringLiteral("想要的歌名"), std::nullopt, std::nullopt));
        QVERIFY(!outcome.error);
        const QJsonObject body = fx->maker.received(lyricsKey).last().json();
        // The seven fields compared below plus request_id; an extra field would fail here.
        QCOMPARE(body.size(), 8);
        QCOMPARE(body.value(u"mode").toString(), sentMode);
        QCOMPARE(body.value(u"topic").toString(), QStringLiteral("题材"));
        QCOMPARE(body.value(u"style").toString(), QStringLiteral("民谣"));
        QCOMPARE(body.value(u"template_id").toString(), QStringLiteral("mass-market"));
        QCOMPARE(body.value(u"original_title").toString(), title);
        QCOMPARE(body.value(u"original_artist").toString(), artist);
        QCOMPARE(body.value(u"original_lyrics").toString(), lyrics);
    }

    void answerWithoutChargeKeepsThePrice()
    {
        // The charge is a string, not a number, so it is ignored and the price stays at 5. The
        // numeric balance beside it is still shown.
        fx->maker.script(lyricsKey, StandinReply::json(QJsonObject{{QStringLiteral("title"), QStringLiteral("t")},
                                                                {QStringLiteral("balance"), 37},
                                                                {QStringLiteral("charge"), QStringLiteral("2")}}));
        fx->model->setLyricPrice(5);
        QVERIFY(!await(draft(QStringLiteral("月"))).error);
        QCOMPARE(fx->model->balanceText(), QStringLiteral("可用积分：37"));
        QCOMPARE(fx->model->lyricPrice(), 5);
    }
};

QTEST_GUILESS_MAIN(TestLyricDrafts)
#include "tst_lyricdrafts.moc"
