/*
 * Carries a job's form data into the uploader script of the upload page and turns the answers back
 * into C++ values or UploadError texts. prepare() installs the script first, because its later
 * expressions use window.hvUploader, then sends the call through asyncExpression() and reads a
 * whole-number code from the answer. A negative code ends in an exception. Otherwise a files-only
 * pass returns at once, while a full pass also reads the binding proof. The evaluator is the one
 * thing a PageBridge holds between calls.
 */
#include "release/upload/PageBridge.h"

#include "base/JsonWriter.h"
#include "release/upload/PageScripts.h"
#include "release/model/FanqieUploadManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>

namespace hv {

using namespace std::chrono_literals;

// The page receives texts, not JSON booleans. In JavaScript the text "false" is truthy, so
// changing the type here would change what a plain truth test sees.
static QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QJsonObject UploadFormData::toJson() const
{
    return QJsonObject{
        {QStringLiteral("jobID"), jobID},
        {QStringLiteral("title"), title},
        {QStringLiteral("artist"), artist},
        {QStringLiteral("musicianID"), musicianID},
        {QStringLiteral("additionalSingersJSON"), additionalSingersJSON},
        {QStringLiteral("lyricist"), lyricist},
        {QStringLiteral("composer"), composer},
        {QStringLiteral("producer"), producer},
        {QStringLiteral("filesOnly"), boolText(filesOnly)},
        {QStringLiteral("accountName"), accountName},
        {QStringLiteral("useAccountSelf"), boolText(useAccountSelf)},
        {QStringLiteral("isAIWork"), boolText(isAIWork)},
    };
}

// Starts from the musician's ID, so the count is at least 1, also when the singers' JSON cannot be
// parsed. With musician "7" and singers [{"Id":"7"},{"id":8},{"Id":"9"}] the result is 3: the
// repeated 7 is skipped and the number 8 is compared as text. "Id" wins when both spellings are
// present.
int UploadFormData::singerIDCount() const
{
    QStringList ids{musicianID};
    const QJsonArray singers = QJsonDocument::fromJson(additionalSingersJSON.toUtf8()).array();
    for (const QJsonValue &singer : singers) {
        const QJsonObject o = singer.toObject();
        const QJsonValue id = o.contains(QStringLiteral("Id")) ? o[QStringLiteral("Id")] : o[QStringLiteral("id")];
        const QString text = id.isString() ? id.toString() : id.isDouble() ? QString::number(id.toInteger()) : QString();
        if (!text.isEmpty() && !ids.contains(text))
            ids.append(text);
    }
    return int(ids.size());
}

// For {b: 1, a: "x"} the result is (async (a,b) => {body})(...["x",1]). Names are checked because
// they become source text, while values travel as JSON. The body is inserted as it stands on the
// same line, so a body ending in a line comment would swallow the closing brace.
QString PageBridge::asyncExpression(const QString &body, const QJsonObject &arguments)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QStringList names = arguments.keys();
    std::sort(names.begin(), names.end());
    QJsonArray values;
    // Names and values are taken in one order, which is what pairs each parameter with its
    // argument in the spread.
    for (const QString &name : names) {
        if (!identifier.match(name).hasMatch())
            throw FanqieUploadManager::UploadError(QStringLiteral("页面脚本参数名无效：") + name);
        values.append(arguments.value(name));
    }
    return QStringLiteral("(async (") + names.join(u',') + QStringLiteral(") => {") + body + QStringLiteral("})(...")
        + QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact)) + u')';
}

QCoro::Task<std::optional<QJsonValue>> PageBridge::asyncJavaScript(QString body, QJsonObject arguments,
                                                                   std::chrono::milliseconds timeout)
{
    const QString expression = asyncExpression(body, arguments);
    co_return co_await m_evaluate(expression, timeout);
}

// One singer gives 85 s, which the default raises to 90 s; two give 110 s and three 135 s. A count
// below 1 is treated as 1.
std::chrono::milliseconds PageBridge::prepareTimeout(int singerIDs)
{
    return std::max<std::chrono::milliseconds>(defaultTimeout, 60s + 25s * std::max(singerIDs, 1));
}

QString PageBridge::prepareFailureText(int code, const QString &problem)
{
    switch (code) {
    case -4:
        return QStringLiteral("网页已有同名草稿，请先核对，避免覆盖另一版本或重复上传");
    case -3:
        return QStringLiteral("番茄表单的 AI 作品选项与发行设置不一致");
    case -2:
        return QStringLiteral("词曲、制作人或歌手未在番茄表单中选中；") + problem;
    default:
        return QStringLiteral("找不到番茄歌曲上传表单；请登录并打开‘上传作品’页面");
    }
}

// The proof arrives as JSON text, not as an object. One entry that is not an array, or one ID that
// is not text, rejects the whole proof. An empty object gives an empty map, which is distinct from
// nullopt.
std::optional<ArtistBindingIDs> PageBridge::decodeProof(const std::optional<QJsonValue> &value)
{
    if (!value || !value->isString())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(value->toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    ArtistBindingIDs proof;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it->isArray())
            return std::nullopt;
        QStringList ids;
        for (const QJsonValue &id : it->toArray()) {
            if (!id.isString())
                return std::nullopt;
            ids.append(id.toString());
        }
        proof.insert(it.key(), ids);
    }
    return proof;
}

// Refuses fractions such as 2.5 and magnitudes above 1e9, so the conversion to int stays in range.
static std::optional<int> wholeNumber(const std::optional<QJsonValue> &value)
{
    if (!value || !value->isDouble())
        return std::nullopt;
    const double d = value->toDouble();
    if (d != std::floor(d) || std::abs(d) > 1e9)
        return std::nullopt;
    return int(d);
}

QCoro::Task<PageBridge::Prepared> PageBridge::prepare(UploadFormData data)
{
    const QString install = pagescripts::uploader();
    co_await m_evaluate(install, defaultTimeout);
    const auto timeout = data.filesOnly ? defaultTimeout : prepareTimeout(data.singerIDCount());
    const QString body = QStringLiteral("return await window.hvUploader.prepare(metadata)");
    const QJsonObject arguments{{QStringLiteral("metadata"), data.toJson()}};
    const std::optional<QJsonValue> answer = co_await asyncJavaScript(body, arguments, timeout);
    const std::optional<int> code = wholeNumber(answer);
    if (!code)
        throw FanqieUploadManager::UploadError(QStringLiteral("番茄上传表单没有返回结果"));
    if (*code < 0) {
        QString problem;
        // Only the text for -2 uses the explanation, so other codes skip this second call to the
        // page.
        if (*code == -2) {
            try {
                const QString read = QStringLiteral("window.hvUploader.problem || ''");
                const std::optional<QJsonValue> text = co_await m_evaluate(read, defaultTimeout);
                if (text && text->isString())
                    problem = text->toString();
            } catch (...) {
                // The explanation is best effort; the failure itself is what counts.
            }
        }
        // Stands after the try block, since catch (...) would swallow it inside.
        throw FanqieUploadManager::UploadError(prepareFailureText(*code, problem));
    }
    Prepared prepared{*code, std::nullopt};
    if (data.filesOnly)
        co_return prepared;
    const QString readProof = QStringLiteral("JSON.stringify(window.hvUploader.bindingProof)");
    const std::optional<QJsonValue> proof = co_await m_evaluate(readProof, defaultTimeout);
    // An unreadable proof does not fail the call; the row is still returned, with proof left at
    // nullopt.
    prepared.proof = decodeProof(proof);
    co_return prepared;
}

} // namespace hv
