/*
 * Plays the maker's service from memory: sign-in, balance, prices, generation jobs and their
 * files. login hands out a token through issueToken, and the handlers for credits, prices and jobs
 * accept only tokens still in that set, until logout removes them. submitGeneration charges the
 * balance and stores a job, and generationStatus moves that job forward by counting its status
 * queries, so progress depends on polling and not on time.
 */
#include "MakerStandin.h"

#include <QJsonArray>
#include <QUuid>

namespace hv::test {

namespace {
QJsonObject detail(const QString &text) { return {{QStringLiteral("detail"), text}}; }
} // namespace

MakerStandin::MakerStandin(QObject *parent) : StandinServer(parent)
{
    route(QStringLiteral("POST /v1/auth/login"), [this](const StandinRequest &r) { return login(r); });
    route(QStringLiteral("POST /v1/auth/logout"), [this](const StandinRequest &r) {
        // Skips the 7 characters of the Bearer prefix. Removing an unknown token does nothing, so
        // logout answers ok either way.
        tokens.remove(QString::fromUtf8(r.header("authorization").mid(7)));
        return StandinReply::json(QJsonObject{{QStringLiteral("ok"), true}});
    });
    route(QStringLiteral("GET /v1/balance"), [this](const StandinRequest &r) {
        if (!authorised(r))
            return unauthorised();
        return StandinReply::json(QJsonObject{{QStringLiteral("balance"), balance}});
    });
    route(QStringLiteral("GET /v1/workflow/pricing"), [this](const StandinRequest &r) {
        if (!authorised(r))
            return unauthorised();
        return StandinReply::json(QJsonObject{{QStringLiteral("price_per_lyric"), pricePerLyric},
                                              {QStringLiteral("price_per_generation"), pricePerGeneration}});
    });
    route(QStringLiteral("POST /v1/generations"), [this](const StandinRequest &r) { return submitGeneration(r); });
    route(QStringLiteral("GET /v1/generations/*"), [this](const StandinRequest &r) { return generationStatus(r); });
    route(QStringLiteral("GET /files/*"), [](const StandinRequest &) {
        // An ID3 marker followed by 1024 zero bytes, 1027 in all, with no audio frames behind it.
        return StandinReply::raw(QByteArray("ID3") + QByteArray(1024, '\0'), 200, "audio/mpeg");
    });
    installWorkflowRoutes();
    installGenerationRoutes();
}

// Id128 gives 32 hex digits without braces or dashes. The token is stored whole, so authorised
// accepts it with or without the prefix.
QString MakerStandin::issueToken()
{
    const QString token = (issueTokensWithoutPrefix ? QString() : tokenPrefix)
                          + QUuid::createUuid().toString(QUuid::Id128);
    tokens.insert(token);
    return token;
}

bool MakerStandin::authorised(const StandinRequest &request) const
{
    const QByteArray header = request.header("authorization");
    return header.startsWith("Bearer ") && tokens.contains(QString::fromUtf8(header.mid(7)));
}

StandinReply MakerStandin::unauthorised() const { return StandinReply::json(detail(QStringLiteral("登录已过期")), 401); }

StandinReply MakerStandin::login(const StandinRequest &request)
{
    const QJsonObject body = request.json();
    const QString email = body.value(u"email").toString();
    const QString password = body.value(u"password").toString();
    // The contains check matters: value() gives an empty string for an unknown address, which
    // would equal a missing password.
    if (!accounts.contains(email) || accounts.value(email) != password)
        return StandinReply::json(detail(QStringLiteral("邮箱或密码错误")), 401);
    return StandinReply::json(QJsonObject{{QStringLiteral("access_token"), issueToken()},
                                          {QStringLiteral("balance"), balance}});
}

StandinReply MakerStandin::submitGeneration(const StandinRequest &request)
{
    if (!authorised(request))
        return unauthorised();
    const QJsonObject body = request.json();
    const QString requestID = body.value(u"request_id").toString();
    // Comes before the credit check, so a repeated request gets its first job id back without a
    // second charge, even when the balance has run out.
    if (!requestID.isEmpty() && jobByRequestID.contains(requestID)) // idempotent by request id
        return StandinReply::json(QJsonObject{{QStringLiteral("id"), jobByRequestID.value(requestID)}});
    // A balance equal to the price is enough: 120 credits at 10 each pay for 12 jobs, and the next
    // submission gets 402.
    if (balance < pricePerGeneration)
        return StandinReply::json(detail(QStringLiteral("积分不足")), 402);
    balance -= pricePerGeneration;
    Job job;
    job.id = QStringLiteral("job-") + QString::number(jobs.size() + 1);
    job.requestID = requestID;
    job.submitted = body;
    job.pendingPolls = defaultPendingPolls;
    for (int v = 1; v <= 2; ++v) {
        const QString audio = baseUrl().toString() + QStringLiteral("/files/%1-%2.mp3").arg(job.id).arg(v);
        // Covers are keyed by the full audio address, so both must be built from the same string:
        // job-1-1.mp3 leads to job-1-1.jpg.
        job.audioURLs << audio;
        job.covers.insert(audio, baseUrl().toString() + QStringLiteral("/files/%1-%2.jpg").arg(job.id).arg(v));
    }
    jobs.insert(job.id, job);
    if (!requestID.isEmpty())
        jobByRequestID.insert(requestID, job.id);
    return StandinReply::json(QJsonObject{{QStringLiteral("id"), job.id}});
}

StandinReply MakerStandin::generationStatus(const StandinRequest &request)
{
    if (!authorised(request))
        return unauthorised();
    // The path starts with a slash, so section 0 is empty and the id in /v1/generations/job-1 is
    // section 3.
    const QString id = request.path.section(u'/', 3);
    auto it = jobs.find(id);
    if (it == jobs.end())
        return StandinReply::json(detail(QStringLiteral("任务不存在")), 404);
    // A reference into the map, so the raised poll count is still there at the next query.
    Job &job = *it;
    ++job.polls;
    // With pendingPolls at 2, queries one and two answer pending and the third gives the final
    // status; with 0 the first already does.
    if (job.polls <= job.pendingPolls)
        return StandinReply::json(QJsonObject{{QStringLiteral("id"), job.id}, {QStringLiteral("status"), QStringLiteral("pending")}});
    QJsonObject answer{{QStringLiteral("id"), job.id}, {QStringLiteral("status"), job.finalStatus}};
    // Addresses go out only with a completed job, whereas error text is added for whatever final
    // status the job has.
    if (job.finalStatus == u"completed") {
        answer.insert(QStringLiteral("audio_urls"), QJsonArray::fromStringList(job.audioURLs));
        answer.insert(QStringLiteral("audio_covers"), job.covers);
    }
    if (!job.error.isEmpty())
        answer.insert(QStringLiteral("error"), job.error);
    return StandinReply::json(answer);
}

} // namespace hv::test
