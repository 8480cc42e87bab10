#pragma once

#include "MakerStandinWorkflow.h"
#include "StandinServer.h"

#include <QSet>

namespace hv::test {

// The maker's web service as far as this program relies on it. Accounts, tokens, credits and
// generation jobs live in memory; tests script single answers on top through script().
class MakerStandin : public StandinServer
{
    Q_OBJECT
public:
    struct Job
    {
        QString id;
        QString requestID;
        QJsonObject submitted;
        int polls = 0;
        int pendingPolls = 2;      // answers "pending" this many times, then completes
        QString finalStatus = QStringLiteral("completed");
        QString error;
        QStringList audioURLs;
        QJsonObject covers;
    };

    explicit MakerStandin(QObject *parent = nullptr);

    QString tokenPrefix = QStringLiteral("hvs_");
    bool issueTokensWithoutPrefix = false; // a service that answers with a token of another form
    qint64 balance = 120;
    qint64 pricePerLyric = 2;
    qint64 pricePerGeneration = 10;
    int defaultPendingPolls = 2;
    QMap<QString, QString> accounts{{QStringLiteral("demo@halvora.test"), QStringLiteral("demo-password")}};

    QSet<QString> tokens;
    QMap<QString, Job> jobs;       // by job id
    QMap<QString, QString> jobByRequestID;
    MakerWorkflow workflow;

    // A token the stand-in accepts, as if issued by a sign-in.
    QString issueToken();
    bool authorised(const StandinRequest &request) const;

private:
    void installWorkflowRoutes();
    StandinReply unauthorised() const;
    StandinReply login(const StandinRequest &request);
    StandinReply submitGeneration(const StandinRequest &request);
    StandinReply generationStatus(const StandinRequest &request);
};

} // namespace hv::test
