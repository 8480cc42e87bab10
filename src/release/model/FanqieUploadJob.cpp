/*
 * Turns jobs into JSON and back, and says which states count as released, uploadable or open to
 * naming. One table ties each stored key to the member it fills; fromJson() and the byte reader
 * both use it, so a key means the same on either path. A file is first tried from its bytes and
 * goes through a JSON document only when that gives up. Writing does not use the table, so a new
 * field needs an entry there and a line in toJson().
 */
#include "release/model/FanqieUploadJob.h"
#include "release/model/FanqieJobFields.h"
#include "base/Errors.h"
#include "base/Json.h"
#include "base/RecordStore.h"
#include "release/model/ReleaseJson.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace hv {

const QStringList &FanqieUploadJob::releasedStates()
{
    static const QStringList list{QStringLiteral("已提交"), QStringLiteral("审核中"), QStringLiteral("已上架")};
    return list;
}

bool FanqieUploadJob::isReleased() const
{
    // Either one is enough: a job with the released mark counts whatever its state says.
    return releaseMark == releasedMark || releasedStates().contains(state);
}

const QSet<QString> &FanqieUploadJob::uploadableStates()
{
    static const QSet<QString> set{QStringLiteral("待上传"), QStringLiteral("待重试"), QStringLiteral("资料不全"),
                                   QStringLiteral("预检通过")};
    return set;
}

const QSet<QString> &FanqieUploadJob::namingEligibleStates()
{
    // The uploadable states without 待重试: a job in that state may be uploaded but is not eligible
    // for naming. Both sets are spelled out, so a new state has to be considered for each.
    static const QSet<QString> set{QStringLiteral("待上传"), QStringLiteral("资料不全"), QStringLiteral("预检通过")};
    return set;
}

namespace jobfields {

namespace {
using J = FanqieUploadJob;
using Read = void (*)(J &, const QJsonValue &, const QString &);

// Each of the three makers sets one of text, optionalText and read and leaves the others null;
// isText(), setText() and apply() choose by that.
FieldReader text(const char *name, QString J::*member)
{
    FieldReader f;
    f.name = QString::fromLatin1(name);
    f.text = member;
    return f;
}
FieldReader optionalText(const char *name, std::optional<QString> J::*member)
{
    FieldReader f;
    f.name = QString::fromLatin1(name);
    f.optionalText = member;
    return f;
}
FieldReader other(const char *name, Read read)
{
    FieldReader f;
    f.name = QString::fromLatin1(name);
    f.read = read;
    return f;
}
} // namespace

// A text field has no read function and any other field must have one, since it is called without
// a test.
void FieldReader::apply(FanqieUploadJob &j, const QJsonValue &v) const
{
    if (isText())
        setText(j, json::asString(v, name));
    else
        read(j, v, name);
}

const QStringList &requiredKeys()
{
    // The position in this list is the key's bit in the masks: id is 1, recordID 2, version 4, up
    // to detail with 128. It also decides which missing key is reported first.
    static const QStringList keys{QStringLiteral("id"),        QStringLiteral("recordID"), QStringLiteral("version"),
                                  QStringLiteral("title"),     QStringLiteral("audioPath"), QStringLiteral("lyrics"),
                                  QStringLiteral("state"),     QStringLiteral("detail")};
    return keys;
}

// With eight keys this is 256 - 1 = 255, all eight bits set. The masks are unsigned, so with
// 32-bit integers the list must stay below 32 keys for the shift to be valid.
unsigned allRequired() { return (1u << requiredKeys().size()) - 1; }

// One reader a key, and one pass over an object's keys: a file of 20,000 jobs is read at every
// start, and a lookup per field cost more than the parse.
const QHash<QString, FieldReader> &fieldReaders()
{
    using namespace json;
    using V = const QJsonValue &;
    using K = const QString &;
    // Built once, on first use, and constant from then on. The byte reader keeps pointers to its
    // entries, so the table must not change afterwards.
    static const QHash<QString, FieldReader> readers = [] {
        // The order here gives each field its index. The forty entries use 0 to 39, too many for a
        // 32-bit mask but within the 64 bits with which the byte reader spots repeated keys.
        const QList<FieldReader> fields{
            text("id", &J::id),
            optionalText("accountID", &J::accountID),
            other("additionalSingers", [](J &j, V v, K k) { j.additionalSingers = releasejson::asMusicians(v, k); }),
            text("recordID", &J::recordID),
            other("version", [](J &j, V v, K k) { j.version = asInt(v, k); }),
            text("title", &J::title),
            text("audioPath", &J::audioPath),
            text("lyrics", &J::lyrics),
            optionalText("musicianName", &J::musicianName),
            optionalText("musicianID", &J::musicianID),
            text("state", &J::state),
            text("detail", &J::detail),
            other("releaseProfile",
                  [](J &j, V v, K k) { j.releaseProfile = FanqieMusicProfile::fromJson(releasejson::asObject(v, k)); }),
            optionalText("preparedCoverPath", &J::preparedCoverPath),
            other("automaticUploadPaused", [](J &j, V v, K k) { j.automaticUploadPaused = asBool(v, k); }),
            other("scheduledUpload", [](J &j, V v, K k) { j.scheduledUpload = asBool(v, k); }),
            other("automaticRetryAfter", [](J &j, V v, K k) { j.automaticRetryAfter = releasejson::asDate(v, k); }),
            other("automaticRetryAttempts", [](J &j, V v, K k) { j.automaticRetryAttempts = asInt(v, k); }),
            other("materialSubmissionStarted", [](J &j, V v, K k) { j.materialSubmissionStarted = asBool(v, k); }),
            optionalText("uploadBatchID", &J::uploadBatchID),
            optionalText("batchCoverPath", &J::batchCoverPath),
            optionalText("originalCoverPath", &J::originalCoverPath),
            optionalText("audioSHA256", &J::audioSHA256),
            optionalText("officialWorkID", &J::officialWorkID),
            optionalText("statusSource", &J::statusSource),
            other("statusCheckedAt", [](J &j, V v, K k) { j.statusCheckedAt = releasejson::asDate(v, k); }),
            other("createdAt", [](J &j, V v, K k) { j.createdAt = releasejson::asDate(v, k); }),
            other("submittedAt", [](J &j, V v, K k) { j.submittedAt = releasejson::asDate(v, k); }),
            other("preflightIssues", [](J &j, V v, K k) { j.preflightIssues = asStringList(v, k); }),
            other("artistBindingIDs", [](J &j, V v, K k) { j.artistBindingIDs = releasejson::asStringListMap(v, k); }),
            other("useAccountSelf", [](J &j, V v, K k) { j.useAccountSelf = asBool(v, k); }),
            optionalText("authorizationMode", &J::authorizationMode),
            optionalText("signingIdentity", &J::signingIdentity),
            optionalText("signingCompany", &J::signingCompany),
            optionalText("baseTitle", &J::baseTitle),
            optionalText("namingSuffix", &J::namingSuffix),
            other("isAIWork", [](J &j, V v, K k) { j.isAIWork = asBool(v, k); }),
            optionalText("releaseMark", &J::releaseMark),
            other("releaseMarkedAt", [](J &j, V v, K k) { j.releaseMarkedAt = releasejson::asDate(v, k); }),
            other("fastReleaseMode", [](J &j, V v, K k) { j.fastReleaseMode = asBool(v, k); }),
        };
        QHash<QString, FieldReader> out;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            FieldReader f = fields[i];
            // indexOf gives -1 for an optional key, which is the value for "no required bit". For
            // version the bit is 2 while its index is 4; the two numberings are separate. A
            // required key without an entry in this table could not set its bit, and every job
            // would be refused.
            f.requiredBit = int(requiredKeys().indexOf(f.name));
            f.index = int(i);
            out.insert(f.name, f);
        }
        return out;
    }();
    return readers;
}

} // namespace jobfields

namespace {
QString key(const char *name) { return QString::fromLatin1(name); }
} // namespace

FanqieUploadJob FanqieUploadJob::fromJson(const QJsonObject &o)
{
    using namespace jobfields;
    FanqieUploadJob j;
    const QHash<QString, FieldReader> &readers = fieldReaders();
    unsigned present = 0;
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        const QJsonValue v = it.value();
        // A null leaves the member at its default, and for a required key it counts as missing.
        if (v.isNull() || v.isUndefined())
            continue; // absent
        const QString k = it.key();
        const auto reader = readers.constFind(k);
        // toJson() writes known fields only, so an ignored key is gone from the file after the
        // next save.
        if (reader == readers.constEnd())
            continue; // a key of no field is ignored
        // A wrong type throws from here, before missing keys are looked for.
        reader->apply(j, v);
        if (reader->requiredBit >= 0)
            present |= 1u << reader->requiredBit;
    }
    // Stops at the first gap in the order of requiredKeys(): with both title and lyrics missing,
    // the message names title.
    for (qsizetype bit = 0; bit < requiredKeys().size(); ++bit)
        if (!(present & (1u << bit)))
            throw json::DecodeError(QStringLiteral("缺少字段：") + requiredKeys()[bit]);
    return j;
}

QJsonObject FanqieUploadJob::toJson() const
{
    using json::put;
    using releasejson::putDate;
    // The eight required keys are written even when their text is empty, because fromJson()
    // refuses a job that lacks one.
    QJsonObject o{{key("id"), id},         {key("recordID"), recordID}, {key("version"), version},
                  {key("title"), title},   {key("audioPath"), audioPath}, {key("lyrics"), lyrics},
                  {key("state"), state},   {key("detail"), detail}};
    put(o, key("accountID"), accountID);
    releasejson::putMusicians(o, key("additionalSingers"), additionalSingers);
    put(o, key("musicianName"), musicianName);
    put(o, key("musicianID"), musicianID);
    // The profile is optional and is dereferenced only when set.
    if (releaseProfile)
        o.insert(key("releaseProfile"), releaseProfile->toJson());
    put(o, key("preparedCoverPath"), preparedCoverPath);
    put(o, key("automaticUploadPaused"), automaticUploadPaused);
    put(o, key("scheduledUpload"), scheduledUpload);
    putDate(o, key("automaticRetryAfter"), automaticRetryAfter);
    put(o, key("automaticRetryAttempts"), automaticRetryAttempts);
    put(o, key("materialSubmissionStarted"), materialSubmissionStarted);
    put(o, key("uploadBatchID"), uploadBatchID);
    put(o, key("batchCoverPath"), batchCoverPath);
    put(o, key("originalCoverPath"), originalCoverPath);
    put(o, key("audioSHA256"), audioSHA256);
    put(o, key("officialWorkID"), officialWorkID);
    put(o, key("statusSource"), statusSource);
    putDate(o, key("statusCheckedAt"), statusCheckedAt);
    putDate(o, key("createdAt"), createdAt);
    putDate(o, key("submittedAt"), submittedAt);
    put(o, key("preflightIssues"), preflightIssues);
    releasejson::putStringListMap(o, key("artistBindingIDs"), artistBindingIDs);
    put(o, key("useAccountSelf"), useAccountSelf);
    put(o, key("authorizationMode"), authorizationMode);
    put(o, key("signingIdentity"), signingIdentity);
    put(o, key("signingCompany"), signingCompany);
    put(o, key("baseTitle"), baseTitle);
    put(o, key("namingSuffix"), namingSuffix);
    put(o, key("isAIWork"), isAIWork);
    put(o, key("releaseMark"), releaseMark);
    putDate(o, key("releaseMarkedAt"), releaseMarkedAt);
    put(o, key("fastReleaseMode"), fastReleaseMode);
    return o;
}

QByteArray encodeFanqieUploadJob(const FanqieUploadJob &job)
{
    // Qt's reader drops a raw U+FEFF that opens a text, so a lyric or title starting with one would lose
    // it on every load; escaped, both readers keep it. Its three bytes occur only inside strings.
    QByteArray text = QJsonDocument(job.toJson()).toJson(QJsonDocument::Compact);
    // Done on the finished text, so it also covers texts inside nested lists and objects. The byte
    // reader takes the result through its escape branch, where U+FEFF is below the noncharacters
    // it refuses.
    text.replace("\xEF\xBB\xBF", "\\ufeff");
    return text;
}

// Qt's compact form of the array of the jobs.
const RowFraming &fanqieUploadJobsFraming()
{
    // Two jobs give [{…},{…}] and an empty list gives []. The store is built with this same
    // framing and the same job encoder, so its saves and encodeFanqieUploadJobs() agree on the
    // form.
    static const RowFraming framing{"[", ",", "]", "[]"};
    return framing;
}

QByteArray encodeFanqieUploadJobs(const FanqieUploadJobList &jobs)
{
    return fanqieUploadJobsFraming().encode(jobs, encodeFanqieUploadJob);
}

FanqieUploadJobList decodeFanqieUploadJobs(QByteArray data)
{
    // The plain form from the bytes at once; anything else through the document, which says what is wrong.
    if (std::optional<FanqieUploadJobList> jobs = jobfields::readJobsFromBytes(data))
        return std::move(*jobs);

    // Getting here does not mean the file is bad: a repeated key or an escaped key also makes the
    // byte reader give up, and the document may still read it.
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &parseError);
    data = QByteArray(); // a file of 20,000 jobs (17 MB) need not stay beside its parsed form
    if (parseError.error != QJsonParseError::NoError)
        throw json::DecodeError(QStringLiteral("不是有效的 JSON：") + parseError.errorString());
    // A valid document with an object at the top is refused too.
    if (!doc.isArray())
        throw json::DecodeError(QStringLiteral("不是任务数组"));
    FanqieUploadJobList jobs;
    const QJsonArray array = doc.array();
    jobs.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        // Positions in messages count from 1, so the entry at index 0 is reported as 第 1 项.
        if (!array.at(i).isObject())
            throw json::DecodeError(QStringLiteral("第 %1 项不是任务").arg(i + 1));
        try {
            jobs.append(FanqieUploadJob::fromJson(array.at(i).toObject()));
        } catch (const json::DecodeError &e) {
            // Puts the position before the field's own message: a third job without a title gives
            // 第 3 项缺少字段：title. One bad job fails the whole list, so no shortened list is returned.
            throw json::DecodeError(QStringLiteral("第 %1 项").arg(i + 1) + QString::fromUtf8(e.what()));
        }
    }
    return jobs;
}

std::optional<FanqieUploadJobList> readFanqieUploadJobsFile(const QString &path)
{
    // nullopt means there is no file, which differs from a file holding an empty list. exists()
    // follows links and is false for one with a missing target; the isSymLink() test sends that
    // case on to open(), so it is reported as unreadable instead of absent.
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    QFile file(path);
    // A directory is caught before open() is tried, so there is no system error text to add to its
    // message.
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        throw PelloAppError(QStringLiteral("发行任务文件无法读取：") + path
                            + (info.isDir() ? QString() : QStringLiteral("（") + file.errorString() + QStringLiteral("）")));
    QByteArray data = file.readAll();
    // readAll() returns what it got before an error, so without this test a cut-off file would be
    // reported as bad JSON.
    if (file.error() != QFileDevice::NoError)
        throw PelloAppError(QStringLiteral("发行任务文件无法读取：") + path + QStringLiteral("（") + file.errorString()
                            + QStringLiteral("）"));
    try {
        // Moved in, so that the decoder's early release of the bytes really frees them; a copy
        // held here would keep them alive.
        return decodeFanqieUploadJobs(std::move(data));
    } catch (const json::DecodeError &e) {
        // Callers get one error type for reading and parsing failures, with the path in the
        // message. A file of zero bytes ends here as well, since it is not valid JSON.
        throw PelloAppError(QStringLiteral("发行任务文件无法解析：") + path + QStringLiteral("（")
                            + QString::fromUtf8(e.what()) + QStringLiteral("）"));
    }
}

} // namespace hv
