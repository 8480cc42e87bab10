#pragma once

#include "kugou/KugouTypes.h"
#include "release/model/FanqieMusician.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace hv {

// Run states, stored and compared literally.
namespace DailyRunState {
inline const QString waiting = QStringLiteral("待执行");
inline const QString running = QStringLiteral("执行中");
inline const QString submitted = QStringLiteral("已提交");
inline const QString attention = QStringLiteral("需处理");
inline const QString skipped = QStringLiteral("已跳过本批");
} // namespace DailyRunState

// A standing order to write and submit a batch of songs for one release account and musician.
// Stored as a JSON object with the field names as keys, in this order; absent optionals are left out.
struct DailyMusicPlan
{
    QString id;
    QString name;
    QString accountID;
    QString musicianID;
    QString musicianName;
    QList<ReferenceSong> references;
    QString mode;
    QString style;
    QString outputFolder;
    QString halvoraEmail;
    qint64 count = 0;
    qint64 hour = 0;
    qint64 minute = 0;
    bool enabled = false;
    bool autoUpload = false;
    std::optional<QList<FanqieMusician>> additionalSingers;
    std::optional<QList<qint64>> weekdays;
    std::optional<QString> taskLyricTemplateID;
    std::optional<bool> scheduled;
    std::optional<QString> executionDay;
    std::optional<QString> signingIdentity;
    std::optional<QString> signingCompany;
    std::optional<bool> fastReleaseMode;
    std::optional<QString> batchCoverPath;
    std::optional<QStringList> secondSuffixPool;
    std::optional<QString> vocalGender;
    std::optional<QString> mv;
    std::optional<QString> model;
    std::optional<QString> negativeTags;
    std::optional<qint64> sourceRankID;
    std::optional<QString> sourceRankName;
    std::optional<QString> customPrompt;
    std::optional<QString> themeCategory;
    std::optional<QString> titlesFile;

    // Throws json::DecodeError on a missing required field or a field of the wrong type.
    static DailyMusicPlan fromJson(const QJsonObject &o);
    // Compact JSON, keys in declaration order.
    QByteArray toJsonBytes() const;
    QJsonObject toJson() const;
    bool operator==(const DailyMusicPlan &) const = default;
};

// One batch of one plan: a fixed set of song slots with their topics, progress and retry state.
// Dates are stored as seconds (with fraction) since 2001-01-01 00:00:00 UTC.
struct DailyMusicRun
{
    QString id;
    QString planID;
    QString day;
    QStringList requestIDs;
    qint64 submitted = 0;
    QString state;
    QString detail;
    QDateTime lastAttempt;
    std::optional<QList<ReferenceSong>> references;
    std::optional<QList<ReferenceSong>> selectedTopics;
    std::optional<QStringList> failedRequestIDs;
    std::optional<QMap<QString, qint64>> replacementCounts;
    std::optional<QDateTime> retryAfter;
    std::optional<qint64> retryAttempts;

    static DailyMusicRun fromJson(const QJsonObject &o);
    QByteArray toJsonBytes() const;
    QJsonObject toJson() const;
    bool operator==(const DailyMusicRun &) const = default;
};

// Seconds since 2001-01-01 00:00:00 UTC, the stored form of the daily records' dates.
double referenceSeconds(const QDateTime &date);
QDateTime fromReferenceSeconds(double seconds);

// A stored list decoded element by element: bad elements are skipped and counted.
template<typename T>
struct DecodedList
{
    QList<T> items;
    qsizetype skipped = 0;
    bool unreadable = false; // the value as a whole was not a JSON array
};
DecodedList<DailyMusicPlan> decodeDailyPlans(const QByteArray &data);
DecodedList<DailyMusicRun> decodeDailyRuns(const QByteArray &data);
QByteArray encodeDailyPlans(const QList<DailyMusicPlan> &plans);
QByteArray encodeDailyRuns(const QList<DailyMusicRun> &runs);

} // namespace hv
