#include "ModelFixture.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "base/Errors.h"

#include <QtTest>

using namespace hv;
using namespace hv::test;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
using Opt = std::optional<QString>;
const QString genKey = QStringLiteral("POST /v1/generations");
} // namespace

class TestSubmission : public QObject
{
    Q_OBJECT
    std::unique_ptr<ModelFixture> fx;

private slots:
    void init()
    {
        fx = std::make_unique<ModelFixture>();
        fx->makeModel();
        // current values, not saved ones, are what a submission sends
        fx->model->setStyle(QStringLiteral("城市民谣"));
        fx->model->setNegativeTags(QStringLiteral("heavy metal"));
        fx->model->setVocalGender(QStringLiteral("female"));
        fx->model->setMv(QStringLiteral("chirp-goose"));
        fx->model->setModel(QStringLiteral("pello_suno"));
    }
    void cleanup() { fx.reset(); }

    void sendsExactlyTheNineMembers_data()
    {
        QTest::addColumn<QString>("lyrics");
        QTest::addColumn<Opt>("tags");
        QTest::addColumn<bool>("withPlan");
        QTest::addColumn<Opt>("planNegative");
        QTest::addColumn<Opt>("planGender");
        QTest::addColumn<Opt>("planMv");
        QTest::addColumn<Opt>("planModel");
        QTest::addColumn<QStringList>("expected"); // tags, negative_tags, vocal_gender, mv, model
        const QString lyrics = QStringLiteral("  第一句 \"引号\"\n第二句\n");
        const QStringList settings{"城市民谣", "heavy metal", "female", "chirp-goose", "pello_suno"};
        QTest::newRow("settings only") << lyrics << Opt() << false << Opt() << Opt() << Opt() << Opt() << settings;
        QTest::newRow("tags given") << lyrics << Opt("钢琴, 慢板") << false << Opt() << Opt() << Opt() << Opt()
                                    << QStringList{"钢琴, 慢板", "heavy metal", "female", "chirp-goose", "pello_suno"};
        QTest::newRow("empty tags stay empty") << lyrics << Opt("") << false << Opt() << Opt() << Opt() << Opt()
                                               << QStringList{"", "heavy metal", "female", "chirp-goose", "pello_suno"};
        QTest::newRow("plan with nothing set") << lyrics << Opt() << true << Opt() << Opt() << Opt() << Opt() << settings;
        QTest::newRow("plan mv unset, model empty")
            << lyrics << Opt() << true << Opt() << Opt() << Opt() << Opt("")
            << QStringList{"城市民谣", "heavy metal", "female", "chirp-goose", ""};
        QTest::newRow("plan sets all") << lyrics << Opt("rock") << true << Opt("") << Opt("male") << Opt("chirp-hawk")
                                       << Opt("pello_x")
                                       << QStringList{"rock", "", "male", "chirp-hawk", "pello_x"};
        QTest::newRow("empty lyrics") << QString() << Opt() << false << Opt() << Opt() << Opt() << Opt() << settings;
    }
    void sendsExactlyTheNineMembers()
    {
        QFETCH(QString, lyrics);
        QFETCH(Opt, tags);
        QFETCH(bool, withPlan);
        QFETCH(Opt, planNegative);
        QFETCH(Opt, planGender);
        QFETCH(Opt, planMv);
        QFETCH(Opt, planModel);
        QFETCH(QStringList, expected);
        std::optional<DailyMusicPlan> plan;
        if (withPlan) {
            plan = DailyMusicPlan{};
            plan->negativeTags = planNegative;
            plan->vocalGender = planGender;
            plan->mv = planMv;
            plan->model = planModel;
        }
        const QString title = QStringLiteral("-夜:色/\"雨\"");
        const auto outcome = await(fx->model->generate(title, lyrics, QStringLiteral("rec-1"), tags, plan));
        QVERIFY2(!outcome.error, qPrintable(errorOf(outcome.error)));
        QCOMPARE(*outcome.value, QStringLiteral("job-1"));

        const auto sent = fx->maker.received(genKey);
        QCOMPARE(sent.size(), 1);
        const QJsonObject want{
            {"request_id", "rec-1"},   {"title", title},
            {"prompt", lyrics},        {"tags", expected[0]},
            {"negative_tags", expected[1]}, {"vocal_gender", expected[2]},
            {"mv", expected[3]},       {"model", expected[4]},
            {"make_instrumental", false},
        };
        QCOMPARE(sent[0].json(), want);
        QCOMPARE(sent[0].header("content-type"), QByteArray("application/json"));
        QCOMPARE(sent[0].header("accept"), QByteArray("application/json"));
        QCOMPARE(sent[0].header("authorization"), "Bearer " + fx->model->apiKey().toUtf8());
    }

    void acceptedSubmissionRefreshesTheCreditLine()
    {
        const auto outcome = await(fx->model->generate(QStringLiteral("t"), QStringLiteral("l"), QStringLiteral("rec-2")));
        QCOMPARE(outcome.value, QStringLiteral("job-1"));
        QCOMPARE(fx->model->balanceText(), QStringLiteral("可用积分：110"));
        QCOMPARE(fx->maker.received(QStringLiteral("GET /v1/balance")).size(), 1);
    }

    void answersWithoutAUsableJobID_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("apiStatus"); // -1: not an APIRequestError
        const QString noJob = QStringLiteral("澜禾API未返回任务号");
        QTest::newRow("numeric id") << 200 << QByteArray(R"({"id":17})") << noJob << -1;
        QTest::newRow("empty id") << 200 << QByteArray(R"({"id":""})") << noJob << -1;
        QTest::newRow("no id") << 200 << QByteArray(R"({"job":"x"})") << noJob << -1;
        QTest::newRow("empty object") << 200 << QByteArray("{}") << QStringLiteral("接口返回格式异常") << -1;
        QTest::newRow("refused") << 402 << QByteArray(R"({"detail":"积分不足"})") << QStringLiteral("积分不足") << 402;
    }
    void answersWithoutAUsableJobID()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QFETCH(int, apiStatus);
        fx->maker.script(genKey, StandinReply::raw(body, status));
        const auto outcome = await(fx->model->generate(QStringLiteral("t"), QStringLiteral("l"), QStringLiteral("rec-3")));
        QCOMPARE(errorOf(outcome.error), text);
        if (apiStatus >= 0) {
            try {
                std::rethrow_exception(outcome.error);
            } catch (const APIRequestError &e) {
                QCOMPARE(e.status(), apiStatus);
            } catch (...) {
                QFAIL("the service's error is not passed through unchanged");
            }
        }
        QCOMPARE(fx->model->balanceText(), QStringLiteral("尚未验证"));
        QVERIFY(fx->maker.received(QStringLiteral("GET /v1/balance")).isEmpty());
    }

    void furtherMembersAreIgnored()
    {
        fx->maker.script(genKey, StandinReply::json(QJsonObject{{"id", "job-77"}, {"status", "queued"}, {"cost", 10}}));
        const auto outcome = await(fx->model->generate(QStringLiteral("t"), QStringLiteral("l"), QStringLiteral("rec-4")));
        QCOMPARE(outcome.value, QStringLiteral("job-77"));
    }

    void failedBalanceReadStillReturnsTheJob()
    {
        fx->maker.script(QStringLiteral("GET /v1/balance"), StandinReply::json(QJsonObject{{"detail", "忙"}}, 503));
        fx->model->setBalanceText(QStringLiteral("可用积分：5"));
        const auto outcome = await(fx->model->generate(QStringLiteral("t"), QStringLiteral("l"), QStringLiteral("rec-5")));
        QVERIFY(!outcome.error);
        QCOMPARE(outcome.value, QStringLiteral("job-1"));
        QCOMPARE(fx->model->balanceText(), QStringLiteral("可用积分：5"));
    }
};

QTEST_GUILESS_MAIN(TestSubmission)
#include "tst_submission.moc"
