// The maker stand-in's state for the demo program, kept across its restarts.
#include "MakerStandin.h"

#include <QJsonArray>

namespace hv::test {

namespace {

// Stands for scheme, host and port in saved addresses.
const QString basePlaceholder = QStringLiteral("{base}");

// File addresses carry this run's port; they are stored against a placeholder.
QString portable(QString url, const QString &base)
{
    return url.startsWith(base) ? url.replace(0, base.size(), basePlaceholder) : url;
}
QString local(QString url, const QString &base)
{
    return url.startsWith(basePlaceholder) ? url.replace(0, basePlaceholder.size(), base) : url;
}

} // namespace

// Saves tokens, balance and jobs, but not the registered file replies. After a restart the file
// route makes up audio and covers from the extension in the restored addresses. The keys here must
// match those read in restoreSavedState().
QJsonObject MakerStandin::savedState() const
{
    const QString base = baseUrl().toString();
    QJsonArray savedJobs;
    for (const Job &job : jobs) {
        QJsonArray audio;
        for (const QString &url : job.audioURLs)
            audio.append(portable(url, base));
        QJsonObject covers;
        // The key is an audio address too, so both sides are converted; otherwise covers would no
        // longer match their audio after a restart.
        for (auto it = job.covers.begin(); it != job.covers.end(); ++it)
            covers.insert(portable(it.key(), base), portable(it.value().toString(), base));
        savedJobs.append(QJsonObject{{QStringLiteral("id"), job.id},
                                     {QStringLiteral("requestID"), job.requestID},
                                     {QStringLiteral("submitted"), job.submitted},
                                     {QStringLiteral("polls"), job.polls},
                                     {QStringLiteral("pendingPolls"), job.pendingPolls},
                                     {QStringLiteral("finalStatus"), job.finalStatus},
                                     {QStringLiteral("error"), job.error},
                                     {QStringLiteral("audioURLs"), audio},
                                     {QStringLiteral("covers"), covers}});
    }
    return {{QStringLiteral("tokens"), QJsonArray::fromStringList(QStringList(tokens.cbegin(), tokens.cend()))},
            {QStringLiteral("balance"), balance},
            {QStringLiteral("jobs"), savedJobs}};
}

// Adds to what is already there: tokens are merged, and a saved job replaces one with the same id.
// The server must be listening, as the base address contains its port.
void MakerStandin::restoreSavedState(const QJsonObject &state)
{
    const QString base = baseUrl().toString();
    for (const QJsonValue &token : state.value(QStringLiteral("tokens")).toArray())
        tokens.insert(token.toString());
    // A state without a balance keeps the current one instead of setting it to 0.
    if (state.contains(QStringLiteral("balance")))
        balance = state.value(QStringLiteral("balance")).toInteger();
    for (const QJsonValue &value : state.value(QStringLiteral("jobs")).toArray()) {
        const QJsonObject o = value.toObject();
        Job job;
        job.id = o.value(QStringLiteral("id")).toString();
        job.requestID = o.value(QStringLiteral("requestID")).toString();
        job.submitted = o.value(QStringLiteral("submitted")).toObject();
        job.polls = o.value(QStringLiteral("polls")).toInt();
        job.pendingPolls = o.value(QStringLiteral("pendingPolls")).toInt();
        job.finalStatus = o.value(QStringLiteral("finalStatus")).toString();
        job.error = o.value(QStringLiteral("error")).toString();
        for (const QJsonValue &url : o.value(QStringLiteral("audioURLs")).toArray())
            job.audioURLs.append(local(url.toString(), base));
        const QJsonObject covers = o.value(QStringLiteral("covers")).toObject();
        for (auto it = covers.begin(); it != covers.end(); ++it)
            job.covers.insert(local(it.key(), base), local(it.value().toString(), base));
        // An entry that is no object reads as an empty one, has no id and is dropped here.
        if (job.id.isEmpty())
            continue;
        jobs.insert(job.id, job);
        // This index isn't saved but rebuilt from the jobs. Jobs without a request id, such as
        // those from addJob(), stay out, or they would all share the empty key.
        if (!job.requestID.isEmpty())
            jobByRequestID.insert(job.requestID, job.id);
    }
}

} // namespace hv::test
