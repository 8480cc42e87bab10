/*
 * Keeps submission receipts as one flat JSON object of strings and applies them to jobs. Reading
 * reports an unusable file through a flag, while saving throws and trusts a write only after the
 * file has been read back and compared. Confirming writes the receipts before the jobs, so a stop
 * between the two still leaves a receipt from which restore() can mark the job released at the
 * next start.
 */
#include "release/model/ReleaseReceiptStore.h"
#include "base/Errors.h"
#include "base/Json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace hv::ReleaseReceiptStore {

namespace {
// One value that is not a string rejects the whole object: {"a":"pending","b":1} gives none rather
// than a map that has silently lost b. An empty object is a valid empty map.
std::optional<Receipts> decode(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    Receipts out;
    const QJsonObject o = doc.object();
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        out.insert(it.key(), it.value().toString());
    }
    return out;
}

QByteArray encode(const Receipts &receipts)
{
    QJsonObject o;
    for (auto it = receipts.begin(); it != receipts.end(); ++it)
        o.insert(it.key(), it.value());
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The error text is touched only on failure, so callers must pass in an empty string and test it
// afterwards.
QByteArray readAll(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    QByteArray data = file.readAll();
    // QFile::readAll has no failure result of its own, so a read cut short shows only in the
    // file's error state.
    if (file.error() != QFileDevice::NoError)
        *error = file.errorString();
    return data;
}

bool releasedJobWithID(const FanqieUploadJobList &jobs, const QString &id)
{
    for (const FanqieUploadJob &job : jobs)
        if (job.id == id && job.isReleased())
            return true;
    return false;
}

void write(const QString &path, const QByteArray &data)
{
    if (const QString error = json::writeAtomically(path, data); !error.isEmpty())
        throw PelloAppError(error);
}
} // namespace

// A job without a receipt gets an empty string here, matches neither branch and stays as it is.
void restore(FanqieUploadJob &job, const Receipts &receipts)
{
    const QString receipt = receipts.value(job.id);
    if (receipt == confirmed) {
        // A job already released keeps its own state and detail, but the mark below is set either
        // way.
        if (!job.isReleased()) {
            job.state = QStringLiteral("已提交");
            job.detail = QStringLiteral("已恢复持久化发行凭据，禁止重复上传");
        }
        job.releaseMark = FanqieUploadJob::releasedMark;
    } else if (receipt == pending && !job.isReleased()) {
        job.state = QStringLiteral("等待授权");
        job.detail = QStringLiteral("曾发起合同提交，请核对官网状态，禁止自动重传");
    }
}

Loaded read(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one. Such a link goes on to the failing
    // read and counts as damaged, whereas a plainly absent file means no receipts yet.
    if (!info.exists() && !info.isSymLink())
        return {};
    QString error;
    const QByteArray data = readAll(path, &error);
    const auto receipts = error.isEmpty() ? decode(data) : std::nullopt;
    if (!receipts)
        return {{}, true};
    return {*receipts, false};
}

void save(const Receipts &receipts, const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw PelloAppError(QStringLiteral("无法创建文件夹 ") + folder);
    write(path, encode(receipts));
    QString error;
    const QByteArray back = readAll(path, &error);
    if (!error.isEmpty())
        throw PelloAppError(error);
    // An undecodable file gives an empty optional, which never equals a map, so this one
    // comparison covers both broken and differing content.
    if (decode(back) != receipts)
        throw PelloAppError(writeFailedText);
}

void confirm(const QStringList &ids, const FanqieUploadJobList &jobs, Receipts &receipts, const QString &receiptsPath,
             const QString &jobsPath)
{
    if (ids.isEmpty())
        throw PelloAppError(writeFailedText);
    // All ids are checked before the first write, so one unreleased job leaves both files
    // untouched.
    for (const QString &id : ids)
        if (!releasedJobWithID(jobs, id))
            throw PelloAppError(writeFailedText);
    // Work goes on in a copy, and the caller's map changes only once the receipts file is proven.
    // If the jobs write then fails, the map and the receipts file already agree on "confirmed".
    Receipts copy = receipts;
    for (const QString &id : ids)
        copy.insert(id, confirmed);
    save(copy, receiptsPath);
    receipts = copy;
    write(jobsPath, encodeFanqieUploadJobs(jobs));
    FanqieUploadJobList back;
    // Decoding errors are turned into PelloAppError, the type callers expect; a read error is
    // thrown as that type inside the lambda.
    try {
        back = decodeFanqieUploadJobs([&] {
            QString error;
            QByteArray data = readAll(jobsPath, &error);
            if (!error.isEmpty())
                throw PelloAppError(error);
            return data;
        }());
    } catch (const json::DecodeError &e) {
        throw PelloAppError(QString::fromUtf8(e.what()));
    }
    for (const QString &id : ids)
        if (!releasedJobWithID(back, id))
            throw PelloAppError(writeFailedText);
}

} // namespace hv::ReleaseReceiptStore
