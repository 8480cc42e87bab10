#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace hv {

// One song version (one version of one generation record) to be released under one release account.
// Stored as compact JSON whose keys are the field names; optional fields are absent when missing or null.
struct FanqieUploadJob
{
    QString id;
    QString recordID;
    qint64 version = 0;
    QString title;
    QString audioPath;
    QString lyrics;
    QString state;
    QString detail;
    std::optional<QString> releaseMark;

    // The states in which a job counts as released without a mark.
    static const QStringList &releasedStates();
    static inline const QString cancelledState = QStringLiteral("已取消");
    static inline const QString releasedMark = QStringLiteral("已发行");

    bool isReleased() const;

    // Throws json::DecodeError when a required key is missing or a key holds a value of the wrong type.
    static FanqieUploadJob fromJson(const QJsonObject &o);

    bool operator==(const FanqieUploadJob &) const = default;
};

using FanqieUploadJobList = QList<FanqieUploadJob>;

// Strict decoding of a whole jobs file: one bad job fails the whole array.
FanqieUploadJobList decodeFanqieUploadJobs(const QByteArray &data);

// Reads the jobs file at path. No file: nothing. A file that cannot be read or decoded throws
// PelloAppError naming the file and the reason, so callers never mistake it for "no jobs".
std::optional<FanqieUploadJobList> readFanqieUploadJobsFile(const QString &path);

} // namespace hv
