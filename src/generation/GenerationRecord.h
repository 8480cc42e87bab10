#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace hv {

struct RowFraming;

// One song generation, from request through download to release binding. Stored as JSON whose
// keys are the field names; absent optional fields are left out of the object.
struct GenerationRecord
{
    QString id;
    QString title;
    QString status;
    QDateTime startedAt;
    std::optional<QDateTime> finishedAt;
    std::optional<QString> outputFolder;
    QStringList audioFiles;
    std::optional<QString> error;
    std::optional<QString> apiJobId;
    std::optional<QStringList> remoteAudioURLs;
    std::optional<bool> workflow;
    std::optional<QString> lyrics;
    std::optional<QString> releaseAccountID;
    std::optional<QString> releaseMusicianID;
    std::optional<QString> signingIdentity;
    std::optional<QString> signingCompany;
    std::optional<bool> fastReleaseMode;
    std::optional<QString> batchCoverPath;
    std::optional<QStringList> secondSuffixPool;
    std::optional<QString> dailyPlanID;
    std::optional<QString> dailyOutputFolder;
    std::optional<QString> dailyStyle;
    std::optional<bool> localAssetsCleared;
    std::optional<QList<qint64>> deletedAudioVersions;
    std::optional<QMap<QString, QString>> remoteCoverURLs;
    std::optional<qint64> generationRetries;
    std::optional<QDateTime> processingStartedAt;
    std::optional<qint64> saveFailures;
    std::optional<qint64> transportFailures;
    std::optional<QDateTime> networkRetryAfter;
    std::optional<QString> manualRecoveryID;

    bool isWorkflow() const { return workflow.value_or(false); }
    bool assetsCleared() const { return localAssetsCleared.value_or(false); }
    // Start of the current attempt: the base of the 300-second rules.
    QDateTime attemptBase() const { return processingStartedAt.value_or(startedAt); }

    // Throws json::DecodeError on a missing required key, a wrong type or a date in another form.
    static GenerationRecord fromJson(const QJsonObject &o);
    QJsonObject toJson() const;

    bool operator==(const GenerationRecord &) const = default;
};

using GenerationRecordList = QList<GenerationRecord>;

// Strict decoding of a whole records file: one bad record fails the whole array.
// Takes the bytes: they are freed once parsed, before the list is built.
GenerationRecordList decodeGenerationRecords(QByteArray data);
QByteArray encodeGenerationRecords(const GenerationRecordList &records);
// One record's text in the records file, and how the file frames them (any thread).
QByteArray encodeGenerationRecord(const GenerationRecord &record);
const RowFraming &generationRecordsFraming();

} // namespace hv
