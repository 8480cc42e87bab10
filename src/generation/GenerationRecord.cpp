/*
 * Converts generation records between memory and JSON. Reading parses the whole array and hands
 * each object to fromJson, which maps keys to fields through a static table. Writing has two
 * routes with the same keys: toJson builds a QJsonObject, while encodeGenerationRecords writes
 * text for each record and joins the pieces with a fixed framing. The key names are the stored
 * format, so renaming one makes existing data unreadable or silently incomplete.
 */
#include "generation/GenerationRecord.h"
#include "base/RecordStore.h"
#include "base/Json.h"
#include "base/JsonWriter.h"

#include <QJsonArray>
#include <QHash>
#include <QJsonDocument>

namespace hv {

using namespace json;

namespace {

// One value for each known key. A new record field needs an entry here, in the key table, in the
// switch of fromJson and in both writers. Left out of the table it is ignored on reading; left out
// of encodeGenerationRecord it is lost when the list is encoded.
enum class Field {
    id, title, status, startedAt, finishedAt, outputFolder, audioFiles, error, apiJobId, remoteAudioURLs,
    workflow, lyrics, releaseAccountID, releaseMusicianID, signingIdentity, signingCompany, fastReleaseMode,
    batchCoverPath, secondSuffixPool, dailyPlanID, dailyOutputFolder, dailyStyle, localAssetsCleared,
    deletedAudioVersions, remoteCoverURLs, generationRetries, processingStartedAt, saveFailures,
    transportFailures, networkRetryAfter, manualRecoveryID
};

// Built on the first call and shared by later decodes, so each member costs one hash lookup
// instead of a chain of string comparisons. Keys must match exactly, case included: "ID" is not
// "id".
const QHash<QString, Field> &fieldsByKey()
{
    static const QHash<QString, Field> map{
        {QStringLiteral("id"), Field::id},
        {QStringLiteral("title"), Field::title},
        {QStringLiteral("status"), Field::status},
        {QStringLiteral("startedAt"), Field::startedAt},
        {QStringLiteral("finishedAt"), Field::finishedAt},
        {QStringLiteral("outputFolder"), Field::outputFolder},
        {QStringLiteral("audioFiles"), Field::audioFiles},
        {QStringLiteral("error"), Field::error},
        {QStringLiteral("apiJobId"), Field::apiJobId},
        {QStringLiteral("remoteAudioURLs"), Field::remoteAudioURLs},
        {QStringLiteral("workflow"), Field::workflow},
        {QStringLiteral("lyrics"), Field::lyrics},
        {QStringLiteral("releaseAccountID"), Field::releaseAccountID},
        {QStringLiteral("releaseMusicianID"), Field::releaseMusicianID},
        {QStringLiteral("signingIdentity"), Field::signingIdentity},
        {QStringLiteral("signingCompany"), Field::signingCompany},
        {QStringLiteral("fastReleaseMode"), Field::fastReleaseMode},
        {QStringLiteral("batchCoverPath"), Field::batchCoverPath},
        {QStringLiteral("secondSuffixPool"), Field::secondSuffixPool},
        {QStringLiteral("dailyPlanID"), Field::dailyPlanID},
        {QStringLiteral("dailyOutputFolder"), Field::dailyOutputFolder},
        {QStringLiteral("dailyStyle"), Field::dailyStyle},
        {QStringLiteral("localAssetsCleared"), Field::localAssetsCleared},
        {QStringLiteral("deletedAudioVersions"), Field::deletedAudioVersions},
        {QStringLiteral("remoteCoverURLs"), Field::remoteCoverURLs},
        {QStringLiteral("generationRetries"), Field::generationRetries},
        {QStringLiteral("processingStartedAt"), Field::processingStartedAt},
        {QStringLiteral("saveFailures"), Field::saveFailures},
        {QStringLiteral("transportFailures"), Field::transportFailures},
        {QStringLiteral("networkRetryAfter"), Field::networkRetryAfter},
        {QStringLiteral("manualRecoveryID"), Field::manualRecoveryID},
    };
    return map;
}

} // namespace

// One pass over the object's members; unknown keys are ignored and null counts as absent.
GenerationRecord GenerationRecord::fromJson(const QJsonObject &o)
{
    GenerationRecord r;
    // These stand for the five fields a record cannot do without. They note that a key was present
    // and converted, not what it held, so an empty audioFiles list meets the check.
    bool hasID = false, hasTitle = false, hasStatus = false, hasStarted = false, hasAudio = false;
    const auto &fields = fieldsByKey();
    // Walks what the object holds rather than what a record could hold: 7 members cost at most 7
    // lookups, not 31. Fields that do not come up keep the struct's defaults.
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QJsonValue v = it.value();
        // A null for a required key leaves its flag false, so a null title fails below just as a
        // missing one does.
        if (v.isNull() || v.isUndefined())
            continue;
        // A skipped key is not remembered, so it is gone once the record is written out again.
        const auto field = fields.constFind(it.key());
        if (field == fields.constEnd())
            continue;
        const QString &k = field.key();
        // The reader called must fit the type of the field. There is no default branch, so a
        // compiler that checks enum switches can report a Field without a case.
        switch (*field) {
        case Field::id: r.id = asString(v, k); hasID = true; break;
        case Field::title: r.title = asString(v, k); hasTitle = true; break;
        case Field::status: r.status = asString(v, k); hasStatus = true; break;
        case Field::startedAt: r.startedAt = asDate(v, k); hasStarted = true; break;
        case Field::finishedAt: r.finishedAt = asDate(v, k); break;
        case Field::outputFolder: r.outputFolder = asString(v, k); break;
        case Field::audioFiles: r.audioFiles = asStringList(v, k); hasAudio = true; break;
        case Field::error: r.error = asString(v, k); break;
        case Field::apiJobId: r.apiJobId = asString(v, k); break;
        case Field::remoteAudioURLs: r.remoteAudioURLs = asStringList(v, k); break;
        case Field::workflow: r.workflow = asBool(v, k); break;
        case Field::lyrics: r.lyrics = asString(v, k); break;
        case Field::releaseAccountID: r.releaseAccountID = asString(v, k); break;
        case Field::releaseMusicianID: r.releaseMusicianID = asString(v, k); break;
        case Field::signingIdentity: r.signingIdentity = asString(v, k); break;
        case Field::signingCompany: r.signingCompany = asString(v, k); break;
        case Field::fastReleaseMode: r.fastReleaseMode = asBool(v, k); break;
        case Field::batchCoverPath: r.batchCoverPath = asString(v, k); break;
        case Field::secondSuffixPool: r.secondSuffixPool = asStringList(v, k); break;
        case Field::dailyPlanID: r.dailyPlanID = asString(v, k); break;
        case Field::dailyOutputFolder: r.dailyOutputFolder = asString(v, k); break;
        case Field::dailyStyle: r.dailyStyle = asString(v, k); break;
        case Field::localAssetsCleared: r.localAssetsCleared = asBool(v, k); break;
        case Field::deletedAudioVersions: r.deletedAudioVersions = asIntList(v, k); break;
        case Field::remoteCoverURLs: r.remoteCoverURLs = asStringMap(v, k); break;
        case Field::generationRetries: r.generationRetries = asInt(v, k); break;
        case Field::processingStartedAt: r.processingStartedAt = asDate(v, k); break;
        case Field::saveFailures: r.saveFailures = asInt(v, k); break;
        case Field::transportFailures: r.transportFailures = asInt(v, k); break;
        case Field::networkRetryAfter: r.networkRetryAfter = asDate(v, k); break;
        case Field::manualRecoveryID: r.manualRecoveryID = asString(v, k); break;
        }
    }
    // Checked after the loop because the members' order must not matter. An object with id, title,
    // status and startedAt but no audioFiles sets four flags and throws; one with just the five
    // required keys is complete.
    if (!hasID || !hasTitle || !hasStatus || !hasStarted || !hasAudio)
        throw DecodeError(QStringLiteral("生成记录缺少必填字段"));
    return r;
}

// Must name the same keys as fromJson and encodeGenerationRecord. The five required fields are
// inserted unconditionally, since reading fails without them. Because fromJson treats null and
// absent alike, an optional without a value reads back as unset in either form.
QJsonObject GenerationRecord::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("title"), title);
    o.insert(QStringLiteral("status"), status);
    o.insert(QStringLiteral("startedAt"), formatIsoDate(startedAt));
    put(o, QStringLiteral("finishedAt"), finishedAt);
    put(o, QStringLiteral("outputFolder"), outputFolder);
    o.insert(QStringLiteral("audioFiles"), toArray(audioFiles));
    put(o, QStringLiteral("error"), error);
    put(o, QStringLiteral("apiJobId"), apiJobId);
    put(o, QStringLiteral("remoteAudioURLs"), remoteAudioURLs);
    put(o, QStringLiteral("workflow"), workflow);
    put(o, QStringLiteral("lyrics"), lyrics);
    put(o, QStringLiteral("releaseAccountID"), releaseAccountID);
    put(o, QStringLiteral("releaseMusicianID"), releaseMusicianID);
    put(o, QStringLiteral("signingIdentity"), signingIdentity);
    put(o, QStringLiteral("signingCompany"), signingCompany);
    put(o, QStringLiteral("fastReleaseMode"), fastReleaseMode);
    put(o, QStringLiteral("batchCoverPath"), batchCoverPath);
    put(o, QStringLiteral("secondSuffixPool"), secondSuffixPool);
    put(o, QStringLiteral("dailyPlanID"), dailyPlanID);
    put(o, QStringLiteral("dailyOutputFolder"), dailyOutputFolder);
    put(o, QStringLiteral("dailyStyle"), dailyStyle);
    put(o, QStringLiteral("localAssetsCleared"), localAssetsCleared);
    put(o, QStringLiteral("deletedAudioVersions"), deletedAudioVersions);
    put(o, QStringLiteral("remoteCoverURLs"), remoteCoverURLs);
    put(o, QStringLiteral("generationRetries"), generationRetries);
    put(o, QStringLiteral("processingStartedAt"), processingStartedAt);
    put(o, QStringLiteral("saveFailures"), saveFailures);
    put(o, QStringLiteral("transportFailures"), transportFailures);
    put(o, QStringLiteral("networkRetryAfter"), networkRetryAfter);
    put(o, QStringLiteral("manualRecoveryID"), manualRecoveryID);
    return o;
}

// Taken by value so that the parsed text can be released early. QByteArray shares its buffer
// between copies, so the memory is freed only if the caller has moved its array in or keeps no
// copy.
GenerationRecordList decodeGenerationRecords(QByteArray data)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &parseError);
    data = QByteArray(); // a 10 MB file need not stay beside its parsed form
    if (parseError.error != QJsonParseError::NoError)
        throw DecodeError(parseError.errorString());
    // A single record outside an array is refused too. An empty array is valid and gives an empty
    // list.
    if (!doc.isArray())
        throw DecodeError(QStringLiteral("生成记录不是数组"));
    // The result is all or nothing: if the 5th of 1000 elements is not an object or lacks a
    // required field, the exception discards the four already decoded.
    GenerationRecordList out;
    const QJsonArray array = doc.array();
    out.reserve(array.size());
    for (const QJsonValue &v : array) {
        if (!v.isObject())
            throw DecodeError(QStringLiteral("生成记录不是对象"));
        out.append(GenerationRecord::fromJson(v.toObject()));
    }
    return out;
}

// Written directly rather than through QJsonObject: building 31-key objects for thousands of
// records dominates the save. The writer sorts the keys.
QByteArray encodeGenerationRecord(const GenerationRecord &r)
{
    using L = QLatin1StringView;
    using W = ObjectWriter;
    // With sorted output the order of the calls below has no effect, so a new field can go
    // anywhere among them.
    W w({W::Order::Sorted, W::Layout::Indented, 1});
    w.string(L("id"), r.id);
    w.string(L("title"), r.title);
    w.string(L("status"), r.status);
    w.date(L("startedAt"), r.startedAt);
    // The last argument names the writer method for the value inside the optional and has to agree
    // with the field's type, such as date for a time, strings for a list or integer for a count.
    w.optional(L("finishedAt"), r.finishedAt, &W::date);
    w.optional(L("outputFolder"), r.outputFolder, &W::string);
    w.strings(L("audioFiles"), r.audioFiles);
    w.optional(L("error"), r.error, &W::string);
    w.optional(L("apiJobId"), r.apiJobId, &W::string);
    w.optional(L("remoteAudioURLs"), r.remoteAudioURLs, &W::strings);
    w.optional(L("workflow"), r.workflow, &W::boolean);
    w.optional(L("lyrics"), r.lyrics, &W::string);
    w.optional(L("releaseAccountID"), r.releaseAccountID, &W::string);
    w.optional(L("releaseMusicianID"), r.releaseMusicianID, &W::string);
    w.optional(L("signingIdentity"), r.signingIdentity, &W::string);
    w.optional(L("signingCompany"), r.signingCompany, &W::string);
    w.optional(L("fastReleaseMode"), r.fastReleaseMode, &W::boolean);
    w.optional(L("batchCoverPath"), r.batchCoverPath, &W::string);
    w.optional(L("secondSuffixPool"), r.secondSuffixPool, &W::strings);
    w.optional(L("dailyPlanID"), r.dailyPlanID, &W::string);
    w.optional(L("dailyOutputFolder"), r.dailyOutputFolder, &W::string);
    w.optional(L("dailyStyle"), r.dailyStyle, &W::string);
    w.optional(L("localAssetsCleared"), r.localAssetsCleared, &W::boolean);
    w.optional(L("deletedAudioVersions"), r.deletedAudioVersions, &W::integers);
    w.optional(L("remoteCoverURLs"), r.remoteCoverURLs, &W::stringMap);
    w.optional(L("generationRetries"), r.generationRetries, &W::integer);
    w.optional(L("processingStartedAt"), r.processingStartedAt, &W::date);
    w.optional(L("saveFailures"), r.saveFailures, &W::integer);
    w.optional(L("transportFailures"), r.transportFailures, &W::integer);
    w.optional(L("networkRetryAfter"), r.networkRetryAfter, &W::date);
    w.optional(L("manualRecoveryID"), r.manualRecoveryID, &W::string);
    return w.finish();
}

const RowFraming &generationRecordsFraming()
{
    // Opening, separator, closing and the text for an empty list. Records A and B give a line with
    // "[", a line with A and a comma, a line with B and a line with "]", both records starting two
    // spaces in.
    static const RowFraming framing{"[\n  ", ",\n  ", "\n]\n", "[]\n"};
    return framing;
}

// Records are encoded one at a time and joined by the framing, so no JSON tree of the whole list
// is built. The result is an array, as decodeGenerationRecords expects.
QByteArray encodeGenerationRecords(const GenerationRecordList &records)
{
    return generationRecordsFraming().encode(records, encodeGenerationRecord);
}

} // namespace hv
