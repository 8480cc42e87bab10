/*
 * Answers yes-or-no and delay questions about daily plans purely from the values passed in; the
 * only data kept here is a constant phrase list and a constant delay table. The scheduler asks
 * canRun before it starts a plan, supplying the day and the minute itself, so no clock is read
 * here. When a run fails, runDailyTask hands the exception to retryDelay, whose answer decides
 * between a timed restart and a stop that needs the user.
 */
#include "daily/DailyTaskPolicy.h"
#include "base/Errors.h"
#include "generation/RecordStatus.h"

#include <QDate>

namespace hv::DailyTaskPolicy {

namespace {

// Matched as substrings of the error text, so rewording a message elsewhere can change whether it
// is retried: one saying 稍后重试 is, one saying 稍后恢复任务 is not.
const QStringList &retryablePhrases()
{
    static const QStringList phrases{
        QStringLiteral("发送请求"), QStringLiteral("网络"), QStringLiteral("超时"), QStringLiteral("稍后重试"),
        QStringLiteral("暂时不可用"), QStringLiteral("429"), QStringLiteral("502"), QStringLiteral("503"),
        QStringLiteral("504"), QStringLiteral("合格主题不足")};
    return phrases;
}

// The date of a day key or batch key: only its first ten characters are read.
std::optional<QDate> dateOfDay(const QString &day)
{
    QList<int> numbers;
    // Cutting at ten characters lets a batch key with a suffix pass. A key for 30 February yields
    // three numbers but fails isValid.
    for (const QString &piece : day.left(10).split(u'-', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = piece.toInt(&ok, 10);
        if (ok)
            numbers.append(n);
    }
    if (numbers.size() != 3)
        return std::nullopt;
    const QDate date(numbers[0], numbers[1], numbers[2]);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace

bool validConfiguration(const DailyMusicPlan &plan)
{
    if (plan.accountID.isEmpty() || plan.musicianID.isEmpty() || plan.musicianName.trimmed().isEmpty()
        || plan.outputFolder.isEmpty())
        return false;
    if (plan.mode != u"original" && plan.mode != u"copywrite" && plan.mode != u"parody")
        return false;
    if (plan.count < 1 || plan.count > 200 || plan.hour < 0 || plan.hour > 23 || plan.minute < 0 || plan.minute > 59)
        return false;
    // A rank, when set, decides alone. Without one, only the original mode can do without
    // references.
    if (plan.sourceRankID)
        return *plan.sourceRankID > 0;
    return plan.mode == u"original" || !plan.references.isEmpty();
}

bool canRun(const DailyMusicPlan &plan, const QString &day, qint64 minuteOfDay, const std::optional<QString> &forceID,
            const std::optional<DailyMusicRun> &run)
{
    const bool forced = forceID && *forceID == plan.id;
    // Forced and queued plans skip the weekday test; a missing or empty weekday list allows every
    // day.
    if (!forced && plan.weekdays && !plan.weekdays->isEmpty()) {
        const auto date = dateOfDay(day);
        if (!date)
            return false;
        // Qt counts Monday as 1 to Sunday as 7, so the remainder makes Sunday 0 and leaves
        // Saturday 6.
        const qint64 weekday = date->dayOfWeek() % 7; // 0 = Sunday
        if (!plan.weekdays->contains(weekday))
            return false;
    }
    if (!plan.enabled)
        return false;
    if (forceID) {
        // Any forceID shuts out all other plans. Without one, a plan set to 8:30 is refused at
        // minute 509 and allowed from 510 to the end of the day.
        if (!forced)
            return false;
    } else if (!plan.scheduled.value_or(false) || minuteOfDay < plan.hour * 60 + plan.minute) {
        return false;
    }
    if (!run)
        return true;
    if (run->day != day)
        return false;
    // Running is accepted too, so a run still stored as running can be started again; the caller's
    // dailyWorkAllowed prevents a second start beside a live one.
    return run->state == DailyRunState::waiting || run->state == DailyRunState::running;
}

std::optional<double> retryDelay(const std::exception_ptr &error, qint64 attempts)
{
    bool transport = false;
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const CancelledError &) {
        // A cancellation is never retried, whatever its text; a transport failure is, without
        // looking at its text.
        return std::nullopt;
    } catch (const TransportError &) {
        transport = true;
    } catch (...) {
    }
    if (!transport) {
        const QString description = errorText(error);
        const bool retryable = std::any_of(retryablePhrases().begin(), retryablePhrases().end(),
                                           [&](const QString &phrase) { return description.contains(phrase); });
        if (!retryable)
            return std::nullopt;
    }
    static const double table[] = {30, 60, 120, 240, 300};
    // 0 attempts give 30 s, 1 gives 60 s, and 4 or more stay at 300 s.
    return table[std::clamp<qint64>(attempts, 0, 4)];
}

bool readyToUpload(const QSet<QString> &requestIDs, const GenerationRecordList &records)
{
    // Without this, an empty batch would fall through the loop and count as ready.
    if (requestIDs.isEmpty())
        return false;
    for (const QString &id : requestIDs) {
        const auto record = std::find_if(records.begin(), records.end(), [&](const GenerationRecord &r) { return r.id == id; });
        if (record == records.end())
            return false;
        if (record->status == RecordStatus::skipped)
            continue;
        if (record->status != RecordStatus::succeeded)
            return false;
        // Three remote URLs need three files; one URL, or none, still needs two.
        const qsizetype needed = std::max<qsizetype>(2, record->remoteAudioURLs ? record->remoteAudioURLs->size() : 2);
        if (record->audioFiles.size() < needed)
            return false;
    }
    return true;
}

bool shouldFinishUpload(const DailyMusicPlan &plan, const QString &loginEmail)
{
    return plan.autoUpload && plan.halvoraEmail == loginEmail;
}

} // namespace hv::DailyTaskPolicy
