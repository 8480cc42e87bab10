#pragma once

#include "release/model/FanqieAccount.h"
#include "release/model/FanqieMusician.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace hv {

struct RowFraming;

// One song version (one version of one generation record) to be released under one release account.
// Stored as compact JSON whose keys are the field names; optional fields are absent when missing or
// null; dates are seconds since 2001-01-01 UTC.
struct FanqieUploadJob
{
    QString id;
    std::optional<QString> accountID;
    std::optional<QList<FanqieMusician>> additionalSingers;
    QString recordID;
    qint64 version = 0;
    QString title;
    QString audioPath;
    QString lyrics;
    std::optional<QString> musicianName;
    std::optional<QString> musicianID;
    QString state;
    QString detail;
    std::optional<FanqieMusicProfile> releaseProfile;
    std::optional<QString> preparedCoverPath;
    std::optional<bool> automaticUploadPaused;
    std::optional<bool> scheduledUpload;
    std::optional<QDateTime> automaticRetryAfter;
    std::optional<qint64> automaticRetryAttempts;
    std::optional<bool> materialSubmissionStarted;
    std::optional<QString> uploadBatchID;
    std::optional<QString> batchCoverPath;
    std::optional<QString> originalCoverPath;
    std::optional<QString> audioSHA256;
    std::optional<QString> officialWorkID;
    std::optional<QString> statusSource;
    std::optional<QDateTime> statusCheckedAt;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> submittedAt;
    std::optional<QStringList> preflightIssues;
    std::optional<QMap<QString, QStringList>> artistBindingIDs;
    std::optional<bool> useAccountSelf;
    std::optional<QString> authorizationMode;
    std::optional<QString> signingIdentity;
    std::optional<QString> signingCompany;
    std::optional<QString> baseTitle;
    std::optional<QString> namingSuffix;
    std::optional<bool> isAIWork;
    std::optional<QString> releaseMark;
    std::optional<QDateTime> releaseMarkedAt;
    std::optional<bool> fastReleaseMode;

    // The states in which a job counts as released without a mark.
    static const QStringList &releasedStates();
    // The states in which a job still waits for its upload.
    static const QSet<QString> &uploadableStates();
    // The states in which a job without an official work id may receive a random suffix.
    static const QSet<QString> &namingEligibleStates();
    static inline const QString cancelledState = QStringLiteral("已取消");
    static inline const QString releasedMark = QStringLiteral("已发行");

    bool isReleased() const;

    // Names the job with a random suffix not among excluding (version 0: its own title), when it is
    // in a renamable state and has no official work id.
    void applyRandomNaming(const QSet<QString> &excluding, const QStringList &pool);
    // Names the job with the custom suffixes (version 0: no suffix, later versions: second).
    void applyNaming(const QString &first, const QString &second);
    bool isPaused() const { return automaticUploadPaused.value_or(false); }
    // A web draft not yet resolved: waiting for authorization or in progress, neither released nor paused.
    bool isUnresolvedDraft() const
    {
        return !isReleased() && !isPaused() && (state == u"等待授权" || state == u"处理中");
    }

    // Throws json::DecodeError when a required key is missing or a key holds a value of the wrong type.
    static FanqieUploadJob fromJson(const QJsonObject &o);
    QJsonObject toJson() const;

    bool operator==(const FanqieUploadJob &) const = default;
};

using FanqieUploadJobList = QList<FanqieUploadJob>;

// The jobs file's form: a compact JSON array in list order.
QByteArray encodeFanqieUploadJobs(const FanqieUploadJobList &jobs);
// One job's text in the jobs file, and how the file frames them (any thread).
QByteArray encodeFanqieUploadJob(const FanqieUploadJob &job);
const RowFraming &fanqieUploadJobsFraming();
// Strict decoding of a whole jobs file: one bad job fails the whole array.
FanqieUploadJobList decodeFanqieUploadJobs(QByteArray data);

// Reads the jobs file at path. No file: nothing. A file that cannot be read or decoded throws
// PelloAppError naming the file and the reason, so callers never mistake it for "no jobs".
std::optional<FanqieUploadJobList> readFanqieUploadJobsFile(const QString &path);

} // namespace hv
