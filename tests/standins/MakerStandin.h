#pragma once

#include "MakerStandinWorkflow.h"
#include "StandinServer.h"

#include <QColor>
#include <QSet>
#include <QSize>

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

    // The demo program's state between runs: issued tokens, credits and accepted jobs (their file
    // addresses without this run's port).
    QJsonObject savedState() const;
    void restoreSavedState(const QJsonObject &state);

    // A token the stand-in accepts, as if issued by a sign-in.
    QString issueToken();
    bool authorised(const StandinRequest &request) const;

    // ---- generation scenarios and served files (MakerStandinGeneration.cpp) ----
    // Answers of a job's status query are held back this long (a service slower than the deadline).
    QMap<QString, int> statusDelayMs; // by job id
    // Files served under /files/<name>; unknown .mp3, .m4a, .wav and .jpg names get real content.
    QMap<QString, StandinReply> files;
    // A finished job with versions of real audio in format and a cover each, answered after pendingPolls.
    Job &addJob(const QString &id, int versions = 2, const QString &format = QStringLiteral("mp3"), int pendingPolls = 0);
    QString fileURL(const QString &name) const;
    QString serveFile(const QString &name, const QByteArray &body, const QByteArray &type, int status = 200);
    // Real audio made with ffmpeg (cached per format and length).
    QString serveAudio(const QString &name, const QString &format, double seconds = 12.0);
    QString serveCover(const QString &name, QSize size = QSize(300, 200));
    QString serveErrorPage(const QString &name);
    QString serveOversizedCover(const QString &name);
    static QByteArray audioBytes(const QString &format, double seconds = 12.0);
    static QByteArray coverBytes(QSize size, QColor colour = QColor(200, 40, 40));

private:
    void installWorkflowRoutes();
    void installGenerationRoutes();
    StandinReply generationStatusOf(const StandinRequest &request);
    StandinReply unauthorised() const;
    StandinReply login(const StandinRequest &request);
    StandinReply submitGeneration(const StandinRequest &request);
    StandinReply generationStatus(const StandinRequest &request);
};

} // namespace hv::test
