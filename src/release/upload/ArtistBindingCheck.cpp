/*
 * Evaluates the check script in the page, saves its answer and reports a thrown bridge error or a
 * failed write as status text instead of an exception.
 */
#include "release/upload/ArtistBindingCheck.h"

#include "base/Errors.h"
#include "base/Json.h"
#include "release/upload/PageScripts.h"

#include <QDir>

namespace hv::artistcheck {

QCoro::Task<QString> run(PageBridge &bridge, QString folder)
{
    const QString failed = QStringLiteral("艺人选择核对失败：");
    std::optional<QJsonValue> snapshot;
    try {
        const QString script = pagescripts::artistBindingCheck();
        snapshot = co_await bridge.evaluate(script);
    } catch (const std::exception &error) {
        co_return failed + errorText(error);
    }
    // A missing answer, or one that is not a string, is stored as an empty object and not treated
    // as a failure.
    const QString text = snapshot && snapshot->isString() ? snapshot->toString() : QStringLiteral("{}");
    const QString error = json::writeAtomically(QDir(folder).filePath(fileName), text.toUtf8(), true);
    if (!error.isEmpty())
        co_return failed + error;
    co_return QStringLiteral("艺人选择状态已核对；词曲需为本人署名标签，歌手需绑定指定 ID。");
}

} // namespace hv::artistcheck
